#!/bin/sh
# Renders assets/tools.svg at the sizes Explorer and the taskbar ask for and
# packs them into src/word2html.ico (PNG images inside an .ico, read by
# Windows Vista and later), which src/word2html.rc puts into word2html.exe.
# Needs rsvg-convert (librsvg2-bin) and python3. Run again after changing
# the SVG; the same SVG gives the same bytes.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
svg="$root/assets/tools.svg"
out="$root/src/word2html.ico"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sizes="16 20 24 32 40 48 64 256"
for s in $sizes; do
  rsvg-convert -w "$s" -h "$s" -f png -o "$work/$s.png" "$svg"
done

python3 - "$out" "$work" $sizes <<'EOF'
import struct, sys
out, work, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
images = [open(f"{work}/{s}.png", "rb").read() for s in sizes]
for s, png in zip(sizes, images):
    w, h = struct.unpack(">II", png[16:24])
    if png[:8] != b"\x89PNG\r\n\x1a\n" or (w, h) != (s, s):
        sys.exit(f"make-ico.sh: {s}.png is not a {s}x{s} PNG")
# ICONDIR, then one ICONDIRENTRY per image (256 is written as 0), then the images.
data = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for s, png in zip(sizes, images):
    data += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
data += b"".join(images)
open(out, "wb").write(data)
print(f"wrote {out} ({len(data)} bytes, sizes {' '.join(map(str, sizes))})")
EOF
