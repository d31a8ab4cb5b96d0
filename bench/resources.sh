#!/usr/bin/env bash
# Resource loading at run time: loads per second of an N x N PNG as a sprite
# (sprite_add, then sprite_delete) together with DejaVu Sans 16 as a font
# with characters 32-127 rendered (font_add, then font_delete), run by our
# runtime (bench/resources/resources.json, packed by quillpack) and by LÖVE
# 11.4 (newImage and newFont with every glyph drawn once), for N = 64, 256
# and 1024.  Prints both figures and ours divided by LÖVE's (1.0 or more: we
# are at least as fast).  The images are made here by Python's zlib.
#
# Usage: bench/resources.sh [build directory]   (default: build-bunnymark, a
# Release build shared with the other benchmarks).  RUNS=3 takes the best of
# three runs of each (default 1).
set -euo pipefail
scene=resources unit=lps label="image side" counts="64 256 1024"
make_project() { project_with_constant IMAGE_SIDE "$1"; }
prepare() {
  cp "$(fc-match -f '%{file}' 'DejaVu Sans')" "$work/font.ttf"
  python3 - "$work" $counts <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
for side in map(int, sys.argv[2:]):
    rows = b"".join(b"\0" + bytes(v for x in range(side) for v in (x & 255, y & 255, (x + y) & 255, 255))
                    for y in range(side))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    open(f"{sys.argv[1]}/image_{side}.png", "wb").write(png)
PY
}
source "$(dirname "$0")/love_compare.sh" "$@"
