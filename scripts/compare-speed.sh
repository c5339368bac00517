#!/usr/bin/env bash
# Times single-threaded decoding of the same H.263 bitstreams by ffmpeg and
# by deco and prints a table. Streams are made with ffmpeg, imported with the
# deco tool (no audio), and decoded PASSES times by each side; each side's
# fastest run is taken.
#   scripts/compare-speed.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-rel}
work=${2:-$build/speed}
passes=${PASSES:-5}
seconds=${SECONDS_OF_VIDEO:-10}
mkdir -p "$work"

# name  size  lavfi source  extra filter
cases=(
  "qcif      176x144 testsrc2 null"
  "cif       352x288 testsrc2 null"
  "4cif      704x576 testsrc2 null"
  "cif-noise 352x288 testsrc2 noise=alls=24:allf=t"
  "cif-mandelbrot 352x288 mandelbrot null"
)

# Pictures per second of ffmpeg's best run for the given output options.
ffmpeg_rate() {
  local input=$1 pictures=$2; shift 2
  local best=""
  for _ in $(seq "$passes"); do
    local rtime
    rtime=$(ffmpeg -hide_banner -nostats -threads 1 -benchmark -i "$input" -threads 1 "$@" 2>&1 |
            sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p' | tail -1)
    if [[ -z $best ]] || awk -v a="$rtime" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$rtime; fi
  done
  awk -v n="$pictures" -v t="$best" 'BEGIN{printf "%.0f", n/t}'
}

printf '%-15s %-8s %8s %14s %14s %12s %8s %8s\n' case size pictures "ffmpeg null/s" "ffmpeg raw/s" "deco/s" "ratio" "deco MP/s"
for line in "${cases[@]}"; do
  read -r name size source filter <<<"$line"
  h263=$work/$name.h263
  dstream=$work/$name.dstream
  if [[ ! -s $dstream ]]; then
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$source=size=$size:rate=25" -t "$seconds" \
      -vf "$filter" -c:v h263 -qscale:v 4 -f h263 "$h263"
    "$build/bin/deco" import --h263 "$h263" --size "$size" --rate 25 -o "$dstream" >/dev/null
  fi
  result=$("$build/bin/deco_decode_speed" "$dstream" "$((passes * 4))")
  pictures=$(sed -n 's/.* pictures=\([0-9]*\) .*/\1/p' <<<"$result")
  deco=$(sed -n 's/.*pictures\/s=\([0-9.]*\) .*/\1/p' <<<"$result")
  mpix=$(sed -n 's/.*megapixels\/s=\([0-9.]*\).*/\1/p' <<<"$result")
  null=$(ffmpeg_rate "$h263" "$pictures" -f null -)
  raw=$(ffmpeg_rate "$h263" "$pictures" -f rawvideo -y /dev/null)
  ratio=$(awk -v d="$deco" -v f="$null" 'BEGIN{printf "%.2f", d/f}')
  printf '%-15s %-8s %8s %14s %14s %12.0f %8s %8s\n' "$name" "$size" "$pictures" "$null" "$raw" "$deco" "$ratio" "$mpix"
done
echo "ratio: deco pictures/s over ffmpeg -f null pictures/s (above 1: deco is faster)"
