#!/usr/bin/env python3
"""Reads the screen of an Xvfb started with -fbdir (its Xvfb_screen0 file is
an XWD image kept current) without ImageMagick.

xwd.py crop SCREEN X Y W H OUT.png   saves that part of the screen as PNG
xwd.py ink SCREEN X Y W H            prints how many pixels differ from the
                                     most common colour in the area, and in
                                     how many distinct columns they lie
xwd.py box SCREEN X Y W H            prints the left, top, right and bottom
                                     (inclusive, relative to the area) of
                                     what is not its most common colour
xwd.py window SCREEN X Y W H OUT.png saves the smallest box of the area that
                                     holds everything not of its most common
                                     colour (a window on a plain desktop)
"""
import struct
import sys
import zlib
from collections import Counter


def load(path):
    data = open(path, "rb").read()
    # XWD header: 25 big-endian 32-bit fields, then the window name.
    h = struct.unpack_from(">25I", data, 0)
    header_size, version, width, height = h[0], h[1], h[4], h[5]
    bits_per_pixel, bytes_per_line, ncolors = h[11], h[12], h[19]
    byte_order = h[7]
    if version != 7 or bits_per_pixel != 32:
        sys.exit(f"xwd.py: want an XWD v7 screen of 32 bits per pixel, got v{version}, {bits_per_pixel} bits")
    pixels = header_size + 12 * ncolors
    return data, pixels, width, height, bytes_per_line, byte_order


def rgb_rows(path, x, y, w, h):
    data, base, width, height, stride, order = load(path)
    if x < 0 or y < 0 or x + w > width or y + h > height:
        sys.exit(f"xwd.py: area {x},{y} {w}x{h} is outside the {width}x{height} screen")
    rows = []
    for j in range(y, y + h):
        o = base + j * stride + 4 * x
        line = data[o:o + 4 * w]
        if order == 0:  # LSBFirst: B G R X
            rows.append(bytes(b for i in range(0, len(line), 4) for b in (line[i + 2], line[i + 1], line[i])))
        else:  # MSBFirst: X R G B
            rows.append(bytes(b for i in range(0, len(line), 4) for b in (line[i + 1], line[i + 2], line[i + 3])))
    return rows


def write_png(rows, w, h, out):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(out, "wb").write(png)


def main():
    cmd, screen = sys.argv[1], sys.argv[2]
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    rows = rgb_rows(screen, x, y, w, h)
    if cmd == "crop":
        write_png(rows, w, h, sys.argv[7])
    elif cmd == "ink":
        pixels = [(r[i:i + 3], i // 3) for r in rows for i in range(0, len(r), 3)]
        background = Counter(p for p, _ in pixels).most_common(1)[0][0]
        ink = [(p, col) for p, col in pixels if p != background]
        print(len(ink), len({col for _, col in ink}))
    elif cmd in ("window", "box"):
        background = Counter(r[i:i + 3] for r in rows for i in range(0, len(r), 3)).most_common(1)[0][0]
        cols = [i // 3 for r in rows for i in range(0, len(r), 3) if r[i:i + 3] != background]
        lines = [j for j, r in enumerate(rows) if any(r[i:i + 3] != background for i in range(0, len(r), 3))]
        if not cols:
            sys.exit("xwd.py: nothing but background in the area")
        left, right, top, bottom = min(cols), max(cols), min(lines), max(lines)
        if cmd == "box":
            print(left, top, right, bottom)
            return
        box = [r[3 * left:3 * (right + 1)] for r in rows[top:bottom + 1]]
        write_png(box, right - left + 1, bottom - top + 1, sys.argv[7])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
