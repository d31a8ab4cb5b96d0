#!/usr/bin/env python3
"""Draws the benchmark's bunny (26 x 37 pixels) and writes it as bunny.png.

    make_bunny.py OUTPUT_FOLDER

It uses the demo's own drawing code (examples/demo/make_art.py), so the
image is made here like all our art.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "demo"))
import make_art  # noqa: E402


def bunny():
    c = make_art.Canvas(26, 37)
    fur = (245, 245, 250, 255)
    inner = (250, 180, 200, 255)
    c.ellipse(8, 9, 3.5, 9, fur)    # ears
    c.ellipse(18, 9, 3.5, 9, fur)
    c.ellipse(8, 10, 1.5, 6, inner)
    c.ellipse(18, 10, 1.5, 6, inner)
    c.ellipse(13, 27, 10, 9, fur)   # body
    c.disc(13, 19, 7, fur)          # head
    c.disc(10, 18, 1.5, (30, 30, 40, 255))
    c.disc(16, 18, 1.5, (30, 30, 40, 255))
    c.disc(13, 21.5, 1.2, (240, 110, 140, 255))
    c.outline((90, 90, 110, 255))
    return c


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_bunny.py OUTPUT_FOLDER")
    os.makedirs(sys.argv[1], exist_ok=True)
    with open(os.path.join(sys.argv[1], "bunny.png"), "wb") as f:
        f.write(bunny().png())


if __name__ == "__main__":
    main()
