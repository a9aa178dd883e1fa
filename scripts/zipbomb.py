#!/usr/bin/env python3
"""Writes a zip-bomb .docx for measuring how the converter refuses it.

The package is valid apart from its size: [Content_Types].xml, _rels/.rels
and a word/document.xml whose central directory (zip64) declares DECLARED
bytes (default 10 GiB) uncompressed. Its deflate data is real: an XML
prologue followed by spaces inside one w:t, ACTUAL bytes in all (default:
the declared size), which deflates about 1000:1.

    scripts/zipbomb.py [--declared BYTES] [--actual BYTES] [OUT.docx]

Without OUT the file goes to a new temp folder; its path is printed.
"""
import argparse
import os
import struct
import sys
import tempfile
import time
import zlib

CONTENT_TYPES = (
    b'<?xml version="1.0" encoding="UTF-8"?>'
    b'<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    b'<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    b'<Default Extension="xml" ContentType="application/xml"/>'
    b'<Override PartName="/word/document.xml" '
    b'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
ROOT_RELS = (
    b'<?xml version="1.0" encoding="UTF-8"?>'
    b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    b'<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    b'officeDocument" Target="word/document.xml"/></Relationships>')
PROLOGUE = (
    b'<?xml version="1.0" encoding="UTF-8"?><w:document '
    b'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r>'
    b'<w:t xml:space="preserve">')
EPILOGUE = b'</w:t></w:r></w:p></w:body></w:document>'

DEFLATE, STORE = 8, 0
ZIP64_MARK = 0xFFFFFFFF


def parse_size(text):
    units = {"k": 1 << 10, "m": 1 << 20, "g": 1 << 30}
    text = text.strip().lower().rstrip("ib")
    if text and text[-1] in units:
        return int(float(text[:-1]) * units[text[-1]])
    return int(text)


def deflated_document(actual):
    """Raw deflate data and CRC of PROLOGUE + spaces + EPILOGUE, `actual` bytes in all."""
    spaces = actual - len(PROLOGUE) - len(EPILOGUE)
    if spaces < 0:
        raise SystemExit("zipbomb.py: --actual is smaller than the XML around the spaces")
    comp = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    out = [comp.compress(PROLOGUE)]
    crc = zlib.crc32(PROLOGUE)
    chunk = b" " * (64 << 20)
    left = spaces
    while left:
        piece = chunk if left >= len(chunk) else chunk[:left]
        out.append(comp.compress(piece))
        crc = zlib.crc32(piece, crc)
        left -= len(piece)
    out.append(comp.compress(EPILOGUE))
    crc = zlib.crc32(EPILOGUE, crc)
    out.append(comp.flush())
    return b"".join(out), crc & 0xFFFFFFFF


def write_zip(path, entries):
    """entries: (name, method, data, crc, declared_size). Sizes past 4 GiB use zip64 extras."""
    blob = bytearray()
    central = bytearray()
    for name, method, data, crc, declared in entries:
        name = name.encode()
        offset = len(blob)
        big = declared >= ZIP64_MARK or len(data) >= ZIP64_MARK
        version = 45 if big else 20
        extra = struct.pack("<HHQQ", 1, 16, declared, len(data)) if big else b""
        usize = ZIP64_MARK if big else declared
        csize = ZIP64_MARK if big else len(data)
        blob += struct.pack("<IHHHHHIIIHH", 0x04034B50, version, 0, method, 0, 0x21, crc, csize, usize,
                            len(name), len(extra)) + name + extra + data
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, version, version, 0, method, 0, 0x21, crc, csize,
                               usize, len(name), len(extra), 0, 0, 0, 0, offset) + name + extra
    cd_offset = len(blob)
    blob += central
    blob += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), cd_offset, 0)
    with open(path, "wb") as f:
        f.write(blob)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--declared", default="10GiB", help="uncompressed size the central directory declares")
    ap.add_argument("--actual", default=None, help="bytes the deflate data really inflates to (default: declared)")
    ap.add_argument("out", nargs="?", help="output .docx (default: a new temp folder)")
    args = ap.parse_args()
    declared = parse_size(args.declared)
    actual = parse_size(args.actual) if args.actual else declared
    out = args.out or os.path.join(tempfile.mkdtemp(prefix="zipbomb-"), "bomb.docx")

    t0 = time.time()
    data, crc = deflated_document(actual)
    write_zip(out, [
        ("[Content_Types].xml", STORE, CONTENT_TYPES, zlib.crc32(CONTENT_TYPES), len(CONTENT_TYPES)),
        ("_rels/.rels", STORE, ROOT_RELS, zlib.crc32(ROOT_RELS), len(ROOT_RELS)),
        ("word/document.xml", DEFLATE, data, crc, declared),
    ])
    print(out)
    print("zipbomb.py: %d bytes on disk; document.xml declares %d, inflates to %d (%.1fs to make)"
          % (os.path.getsize(out), declared, actual, time.time() - t0), file=sys.stderr)


if __name__ == "__main__":
    main()
