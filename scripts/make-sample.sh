#!/usr/bin/env bash
# Makes samples/deco-sample.dstream: 4 seconds of 352x288 moving pictures
# (ffmpeg's mandelbrot test source, H.263 at a fixed quantiser), spoken
# audio from espeak-ng as G.721 ADPCM, a date and a title overlay.
# Uses build/bin/deco (or $DECO) for the import.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
deco=${DECO:-build/bin/deco}
if [ ! -x "$deco" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "${DECO_JOBS:-$(nproc)}" --target deco_tool
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -v error -f lavfi -i "mandelbrot=size=352x288:rate=25" -t 4 \
  -c:v h263 -qscale:v 10 -g 50 -f h263 "$work/sample.h263"
espeak-ng -s 150 -w "$work/speech.wav" \
  "This is the deco sample stream. Four seconds of pictures, with speech coded as A D P C M."
sox "$work/speech.wav" -r 8000 -c 1 -b 16 "$work/speech8k.wav" trim 0 4

"$deco" import --h263 "$work/sample.h263" --wav "$work/speech8k.wav" \
  --date '2026-12-22 16:30:00' --title 'DECO SAMPLE' --text 'CHANNEL 1' 240 120 \
  --size 352x288 --rate 25 -o samples/deco-sample.dstream
ls -l samples/deco-sample.dstream
