#!/usr/bin/env python3
"""Draws the 3-D example's textures and writes them as PNG files.

    python3 examples/courtyard/make_art.py examples/courtyard/art

Every texture is computed here, pixel by pixel, and written with zlib and
struct only, so the example carries no image from anywhere else.  The output
is deterministic; the files in examples/courtyard/art are this script's
output, committed so that building needs no Python.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 64


def noise(x, y, seed):
    """A repeatable hash of a pixel, 0..1."""
    n = (x * 374761393 + y * 668265263 + seed * 982451653) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def clamp(v):
    return max(0, min(255, int(v)))


def png(width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def crate(x, y):
    """Wooden planks inside a dark frame with a diagonal brace."""
    border = x < 6 or y < 6 or x >= SIZE - 6 or y >= SIZE - 6
    brace = abs(x - y) < 5
    grain = 0.75 + 0.25 * math.sin((x * 0.9 + 3 * noise(x // 8, y, 7)) * 0.8)
    plank_gap = (y % 13) == 0
    if border or brace:
        shade = 0.55 + 0.1 * noise(x, y, 3)
        return (clamp(150 * shade), clamp(95 * shade), clamp(45 * shade), 255)
    if plank_gap:
        return (70, 42, 20, 255)
    shade = grain * (0.9 + 0.1 * noise(x, y, 5))
    return (clamp(205 * shade), clamp(145 * shade), clamp(80 * shade), 255)


def grass(x, y):
    """Flag stones between strips of grass."""
    cell_x, cell_y = x % 32, y % 32
    joint = cell_x < 2 or cell_y < 2
    if joint:
        g = 0.7 + 0.3 * noise(x, y, 11)
        return (clamp(70 * g), clamp(140 * g), clamp(50 * g), 255)
    tone = 0.8 + 0.15 * noise(x // 32, y // 32, 13) + 0.08 * noise(x, y, 17)
    return (clamp(175 * tone), clamp(168 * tone), clamp(150 * tone), 255)


def stone(x, y):
    """Courses of pale stone blocks for the pillars."""
    row = y // 16
    offset = 16 if row % 2 else 0
    mortar = y % 16 == 0 or (x + offset) % 32 == 0
    if mortar:
        return (120, 110, 100, 255)
    tone = 0.85 + 0.1 * noise((x + offset) // 32, row, 19) + 0.06 * noise(x, y, 23)
    return (clamp(225 * tone), clamp(215 * tone), clamp(190 * tone), 255)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "art")
    os.makedirs(out, exist_ok=True)
    for name, pixel in (("crate", crate), ("grass", grass), ("stone", stone)):
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(SIZE, SIZE, pixel))


if __name__ == "__main__":
    main()
