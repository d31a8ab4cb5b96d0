#!/usr/bin/env bash
# Resource loading at run time: milliseconds per sprite_add of a 256 x 256
# PNG and per font_add of DejaVu Sans 16 (characters 32-127 rendered), in our
# runtime (bench/resources/resources.json, packed by quillpack) and in LÖVE
# 11.4 (bench/resources/love: newImage and newFont with every glyph drawn
# once).  Prints both times and LÖVE's divided by ours (1.0 or more: we are
# at least as fast).  The image is made here by Python's zlib.
#
# Usage: bench/resources.sh [build directory]   (default: build-bunnymark, a
# Release build shared with the other benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build=${1:-build-bunnymark}

missing=()
command -v love >/dev/null || missing+=(love)
command -v xvfb-run >/dev/null || missing+=(xvfb)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
qm_install_missing
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target quillmark quillpack >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp bench/resources/love/main.lua bench/resources/love/conf.lua "$work/"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null XDG_DATA_HOME="$work/data"
font=$(fc-match -f '%{file}' "DejaVu Sans")

# A 256 x 256 RGBA PNG of a colour gradient.
python3 - "$work/image.png" <<'PY'
import struct, sys, zlib
w = h = 256
rows = b"".join(b"\0" + bytes(v for x in range(w) for v in (x, y, (x + y) & 255, 255)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

value_of() { sed -n "s/^$1 ms \([0-9.]*\).*/\1/p" | tail -1; }

"$build/tools/quillpack" bench/resources/resources.json -o "$work/resources.win" >/dev/null
ours=$(cd "$work" && "$OLDPWD/$build/quillmark" -game "$work/resources.win" 2>&1)
theirs=$(love "$work" "$work/image.png" "$font" 2>&1 || true)
if [ -z "$(echo "$theirs" | value_of sprite_add)" ]; then
  theirs=$(SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 800x600x24" love "$work" "$work/image.png" "$font" 2>&1 || true)
fi

printf '%12s %12s %12s %8s\n' "load" "ours (ms)" "LÖVE (ms)" ratio
for what in sprite_add font_add; do
  a=$(echo "$ours" | value_of "$what")
  b=$(echo "$theirs" | value_of "$what")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { if (a == "" || b == "" || a == 0) print "-"; else printf "%.2f", b / a }')
  printf '%12s %12s %12s %8s\n' "$what" "${a:--}" "${b:--}" "$ratio"
done
