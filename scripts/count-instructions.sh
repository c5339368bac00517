#!/usr/bin/env bash
# Counts the aarch64 instructions a decode runs per picture, with the C
# references (CPU mask 0) and with the NEON kernels (all flags), under
# qemu-user: qemu logs every translated block with its instructions and
# every block it runs (chaining off, so none is run unlogged), and the
# instructions of the blocks run are summed. A run without units is taken
# off, so that start-up and shut-down do not count. These are counts, not
# times: how fast real Arm processors run them is not measured here.
#   scripts/count-instructions.sh [STREAM.dstream ...]
# Without streams: the sample stream and a 704 x 576 one made here with
# ffmpeg's H.263 encoder and the x86-64 build's deco tool (build-release64).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${DECO_JOBS:-8}
arm=build-aarch64
emulate=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$arm" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DDECO_WERROR=ON -DDECO_BUILD_BENCH=OFF -DDECO_BUILD_TOOLS=OFF >/dev/null
cmake --build "$arm" -j "$jobs" --target decode_with_cpu_mask

streams=("$@")
if [ ${#streams[@]} -eq 0 ]; then
  if [ ! -x build-release64/bin/deco ]; then
    cmake -S . -B build-release64 -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-release64 -j "$jobs" --target deco_tool
  fi
  ffmpeg -v error -f lavfi -i "mandelbrot=size=704x576:rate=25" -t 2 \
    -c:v h263 -qscale:v 10 -g 50 -f h263 "$work/d1.h263"
  build-release64/bin/deco import --h263 "$work/d1.h263" --size 704x576 --rate 25 \
    -o "$work/mandelbrot-704x576.dstream" >/dev/null
  streams=(samples/deco-sample.dstream "$work/mandelbrot-704x576.dstream")
fi

# The instructions of one run: block sizes from the translation log
# (IN: then one line an instruction), summed over the blocks' runs (Trace
# lines, the block's address second in the brackets).
count() {
  "${emulate[@]}" -d in_asm,exec,nochain "$arm/bin/decode_with_cpu_mask" "$@" 2>&1 >/dev/null | awk '
    /^IN:/ { open = 1; first = ""; n = 0; next }
    open && /^0x[0-9a-f]+:/ { if (first == "") first = substr($1, 3, length($1) - 3); n++; next }
    open { if (first != "") size[first] = n; open = 0 }
    /^Trace/ { split($4, f, "/"); pc = f[2]; sub(/^0+/, "", pc); total += size[pc] }
    END { printf "%.0f\n", total }'
}

printf '%-28s %8s %16s %16s %8s\n' stream pictures "C per picture" "NEON per picture" "C/NEON"
for stream in "${streams[@]}"; do
  units=1000000  # all of them
  pictures=$("${emulate[@]}" "$arm/bin/decode_with_cpu_mask" -1 "$stream" "$units" | awk '{print $2}')
  per_picture=()
  for mask in 0 -1; do
    base=$(count "$mask" "$stream" 0)
    all=$(count "$mask" "$stream" "$units")
    per_picture+=($(( (all - base) / pictures )))
  done
  printf '%-28s %8d %16d %16d %8s\n' "$(basename "$stream")" "$pictures" "${per_picture[0]}" "${per_picture[1]}" \
    "$(awk -v c="${per_picture[0]}" -v n="${per_picture[1]}" 'BEGIN {printf "%.2f", c / n}')"
done
