#!/usr/bin/env python3
"""Writes a project of IMAGES sprites of 1000 x 1000 pixels (one texture page each) (half noise,
half flat colour: about as hard to decode as detailed art) for measuring how
long a game with many texture pages takes to pack and to load.

Usage: make_pages.py OUTPUT_FOLDER [IMAGES]   (default 80)
"""
import json
import os
import random
import struct
import sys
import zlib

SIDE = 1000


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")


def image(seed):
    rng = random.Random(seed)
    flat = bytes([rng.randrange(256), rng.randrange(256), rng.randrange(256), 255]) * (SIDE // 2)
    # Noise of 32 levels: Huffman codes but few repeats, like detailed art.
    levels = bytes((b & 0x1F) * 8 for b in range(256))
    rows = []
    for _ in range(SIDE):
        rows.append(rng.randbytes(SIDE * 2).translate(levels) + flat)
    return png(SIDE, SIDE, rows)


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    os.makedirs(folder, exist_ok=True)
    sprites = []
    for i in range(count):
        name = "page%d.png" % i
        with open(os.path.join(folder, name), "wb") as f:
            f.write(image(i))
        sprites.append({"name": "spr_%d" % i, "frames": [name]})
    project = {
        "name": "bigtextures",
        "sprites": sprites,
        "objects": [{"name": "obj_end", "events": [{"type": "step", "code": "game_end();"}]}],
        "rooms": [{"name": "rm_main", "width": 320, "height": 240,
                   "instances": [{"object": "obj_end", "x": 0, "y": 0}]}],
    }
    with open(os.path.join(folder, "bigtextures.json"), "w") as f:
        json.dump(project, f)


main()
