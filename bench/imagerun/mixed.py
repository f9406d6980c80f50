#!/usr/bin/env python3
"""Writes N pairs of white PNG: DIR/src/NNN.png of SOURCE x SOURCE pixels against
DIR/com/NNN.png of COMPARE x COMPARE pixels with one black pixel (so every pair differs
and has its result bitmap written). Usage: mixed.py DIR N SOURCE COMPARE"""
import os
import struct
import sys
import zlib


def png(path, side, dot):
    rows = bytearray()
    for y in range(side):
        row = bytearray(b"\xff" * (side * 3))
        if dot and y == 1:
            row[3:6] = b"\x00\x00\x00"
        rows += b"\x00" + row
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        f.write(chunk(b"IEND", b""))


def main():
    out, count, source, compare = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    for side in ("src", "com"):
        os.makedirs(os.path.join(out, side), exist_ok=True)
    png(os.path.join(out, "src", "000.png"), source, False)
    png(os.path.join(out, "com", "000.png"), compare, True)
    for i in range(1, count):
        for side in ("src", "com"):
            os.link(os.path.join(out, side, "000.png"), os.path.join(out, side, "%03d.png" % i))


if __name__ == "__main__":
    main()
