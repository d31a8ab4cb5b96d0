#!/usr/bin/env python3
"""Copies the texture pages of a game file out as page0.png, page1.png, ...
(each exactly the image bytes of its TXTR entry), so that the reference
loads the very images the runtime loads.

Usage: extract_pages.py GAME_FILE OUTPUT_FOLDER
"""
import os
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    folder = sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    position = 8
    while position + 8 <= len(data):
        kind = data[position:position + 4]
        size = struct.unpack_from("<I", data, position + 4)[0]
        start = position + 8
        if kind == b"TXTR":
            count = struct.unpack_from("<I", data, start)[0]
            entries = struct.unpack_from("<%dI" % count, data, start + 4)
            images = [struct.unpack_from("<I", data, entry + 4)[0] for entry in entries]
            ends = sorted(images) + [start + size]
            for i, image in enumerate(images):
                end = min(e for e in ends if e > image)
                with open(os.path.join(folder, "page%d.png" % i), "wb") as f:
                    f.write(data[image:end])
            print(count)
            return
        position = start + size
    print(0)


main()
