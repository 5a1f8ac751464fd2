#!/usr/bin/env python3
"""Draws the brand mark: a rounded tile with a chevron cut out of it, white on
transparent, so that the app can tint it with any single colour. Run it to regenerate
vimra-mark.png beside this script."""
import math
import os
import struct
import zlib

SIZE = 128
SAMPLES = 4


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside(x, y):
    r = 0.24
    # rounded square 0.04..0.96
    lo, hi = 0.04, 0.96
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    if math.hypot(x - cx, y - cy) > r:
        return False
    # chevron cut-out with rounded ends
    w = 0.075
    d = min(seg_dist(x, y, 0.28, 0.34, 0.5, 0.66), seg_dist(x, y, 0.5, 0.66, 0.72, 0.34))
    return d > w


def main():
    rows = []
    for j in range(SIZE):
        row = bytearray([0])
        for i in range(SIZE):
            hits = 0
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    x = (i + (si + 0.5) / SAMPLES) / SIZE
                    y = (j + (sj + 0.5) / SAMPLES) / SIZE
                    hits += inside(x, y)
            a = round(255 * hits / (SAMPLES * SAMPLES))
            row += bytes([255, 255, 255, a])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vimra-mark.png")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
