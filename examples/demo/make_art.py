#!/usr/bin/env python3
"""Draws the demo's art and writes it as PNG files.

    python3 examples/demo/make_art.py examples/demo/art

Everything is drawn here, pixel by pixel, and written with zlib and struct
only, so the demo carries no image from anywhere else.  The drawing is
deterministic: the same files come out on every run.  The files in
examples/demo/art are this script's output, committed so that building the
demo needs no Python; run it again after changing a drawing.
"""
import math
import os
import struct
import sys
import zlib


class Canvas:
    """An RGBA image; colours are (r, g, b, a) tuples."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [list(fill) for _ in range(width * height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = list(colour)

    def get(self, x, y):
        return tuple(self.pixels[y * self.width + x])

    def disc(self, cx, cy, r, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        if rx <= 0 or ry <= 0:
            return
        for y in range(self.height):
            for x in range(self.width):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                    self.put(x, y, colour)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.put(x, y, colour)

    def polygon(self, points, colour):
        """Fills a polygon by the even-odd rule at pixel centres."""
        for y in range(self.height):
            for x in range(self.width):
                px, py = x + 0.5, y + 0.5
                inside = False
                j = len(points) - 1
                for i in range(len(points)):
                    xi, yi = points[i]
                    xj, yj = points[j]
                    if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                        inside = not inside
                    j = i
                if inside:
                    self.put(x, y, colour)

    def outline(self, colour):
        """Darkens the transparent pixels next to opaque ones (a 1-pixel rim)."""
        rim = []
        for y in range(self.height):
            for x in range(self.width):
                if self.get(x, y)[3] != 0:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < self.width and 0 <= ny < self.height and self.get(nx, ny)[3] == 255:
                        rim.append((x, y))
                        break
        for x, y in rim:
            self.put(x, y, colour)

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)  # filter: none
            for x in range(self.width):
                raw.extend(self.pixels[y * self.width + x])

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


def noise(x, y, seed):
    """A fixed hash of a cell, 0..1, for scattering details."""
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


# ---- The player: a round hedgehog-like critter, two frames (feet step) ------
def player_frame(step):
    c = Canvas(32, 32)
    body = (120, 80, 200, 255)
    belly = (235, 215, 255, 255)
    for i in range(9):  # spines round the back
        a = math.pi * (0.75 + i * 0.19)
        c.polygon([(16 + 9 * math.cos(a - 0.3), 17 + 9 * math.sin(a - 0.3)),
                   (16 + 15 * math.cos(a), 17 + 15 * math.sin(a)),
                   (16 + 9 * math.cos(a + 0.3), 17 + 9 * math.sin(a + 0.3))], (80, 50, 150, 255))
    c.disc(16, 17, 11, body)
    c.ellipse(17, 20, 7, 6, belly)
    c.disc(13, 14, 3, (255, 255, 255, 255))
    c.disc(20, 14, 3, (255, 255, 255, 255))
    c.disc(13.5, 14.5, 1.5, (20, 20, 40, 255))
    c.disc(20.5, 14.5, 1.5, (20, 20, 40, 255))
    c.disc(17, 19, 1.3, (240, 90, 120, 255))
    feet = (9, 21) if step == 0 else (11, 19)
    c.ellipse(feet[0], 28.5, 3.5, 2, (70, 40, 120, 255))
    c.ellipse(feet[1] + 2, 28.5, 3.5, 2, (70, 40, 120, 255))
    c.outline((30, 20, 50, 255))
    return c


# ---- A coin: a golden star that turns (four frames, 24 x 24) -------------------
def coin_frame(i):
    c = Canvas(24, 24)
    squash = [1.0, 0.88, 0.75, 0.88][i]
    points = []
    for k in range(10):
        r = 11 if k % 2 == 0 else 5
        a = -math.pi / 2 + k * math.pi / 5
        points.append((12 + r * math.cos(a) * squash, 12.5 + r * math.sin(a)))
    c.polygon(points, (250, 200, 40, 255))
    inner = [(12 + (x - 12) * 0.55, 12.5 + (y - 12.5) * 0.55) for x, y in points]
    c.polygon(inner, (255, 240, 140, 255))
    c.outline((150, 90, 10, 255))
    if i == 0:  # a glint on the face-on frame
        for d in range(-2, 3):
            c.put(9 + d, 9, (255, 255, 255, 255))
            c.put(9, 9 + d, (255, 255, 255, 255))
    return c


# ---- An enemy: a buzzing beetle with wings up or down (two frames) -----------
def enemy_frame(wing):
    c = Canvas(32, 32)
    wing_y = 8 if wing == 0 else 12
    c.ellipse(9, wing_y, 6, 4, (200, 230, 255, 200))
    c.ellipse(23, wing_y, 6, 4, (200, 230, 255, 200))
    c.disc(16, 18, 10, (210, 40, 50, 255))
    c.rect(15, 8, 17, 28, (60, 10, 20, 255))
    for cx, cy in ((11, 15), (21, 15), (12, 23), (20, 23)):
        c.disc(cx, cy, 2, (40, 10, 20, 255))
    c.disc(16, 8, 5, (40, 20, 30, 255))
    c.disc(14, 7, 1.4, (255, 240, 80, 255))
    c.disc(18, 7, 1.4, (255, 240, 80, 255))
    c.outline((40, 5, 10, 255))
    return c


# ---- A heart for the lives display ----------------------------------------------
def heart():
    c = Canvas(16, 16)
    c.disc(5, 6, 4, (230, 50, 80, 255))
    c.disc(11, 6, 4, (230, 50, 80, 255))
    c.polygon([(1.2, 7.5), (14.8, 7.5), (8, 15)], (230, 50, 80, 255))
    c.disc(5, 5, 1.3, (255, 190, 200, 255))
    c.outline((90, 10, 30, 255))
    return c


# ---- Backgrounds: a meadow tile and a night-sky tile ----------------------------
def grass_tile():
    c = Canvas(64, 64)
    for y in range(64):
        for x in range(64):
            n = noise(x // 2, y // 2, 1)
            g = 140 + int(20 * n)
            c.put(x, y, (60 + int(10 * n), g, 70, 255))
    for k in range(18):  # blades
        x = int(noise(k, 0, 2) * 64)
        y = int(noise(k, 1, 2) * 64)
        for d in range(4):
            c.put((x + d // 2) % 64, (y - d) % 64, (40, 110, 50, 255))
    for k in range(2):  # small flowers
        x = int(noise(k, 5, 3) * 60) + 2
        y = int(noise(k, 6, 3) * 60) + 2
        petal = [(255, 255, 255, 255), (255, 220, 90, 255), (240, 150, 200, 255), (180, 200, 255, 255)][k]
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            c.put(x + dx, y + dy, petal)
        c.put(x, y, (250, 200, 40, 255))
    return c


def sky_tile():
    c = Canvas(64, 64)
    for y in range(64):
        for x in range(64):
            c.put(x, y, (18, 22, 52, 255))
    for k in range(9):
        x = int(noise(k, 0, 7) * 62) + 1
        y = int(noise(k, 1, 7) * 62) + 1
        bright = 150 + int(noise(k, 2, 7) * 105)
        c.put(x, y, (bright, bright, 255, 255))
        if k % 3 == 0:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                c.put(x + dx, y + dy, (bright // 2, bright // 2, 140, 255))
    return c


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_art.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    images = {
        "player_0.png": player_frame(0), "player_1.png": player_frame(1),
        "enemy_0.png": enemy_frame(0), "enemy_1.png": enemy_frame(1),
        "heart.png": heart(), "grass.png": grass_tile(), "sky.png": sky_tile(),
    }
    for i in range(4):
        images["coin_%d.png" % i] = coin_frame(i)
    for name, canvas in images.items():
        data = canvas.png()
        path = os.path.join(out, name)
        # Unchanged files are left alone so that the build does not redo the game.
        if os.path.exists(path):
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
