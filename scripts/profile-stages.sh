#!/usr/bin/env bash
# Where the decoding goes, stage by stage, in instructions counted by
# callgrind (the machines here have no processor counters for perf), and
# the instructions per picture of deco and of libavcodec's decoder on the
# same bits. Only the instructions inside Deco_PutStreamData, and inside
# avcodec_send_packet and avcodec_receive_frame, are counted.
#   scripts/profile-stages.sh BUILD_DIR WORK_DIR NAME...
# BUILD_DIR: a Release build with debug information, for the file names:
#   cmake -S . -B build-prof -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g
# WORK_DIR and NAME: the streams compare-speed.sh made (NAME.h263 and
# NAME.dstream, or NAME-audio.dstream for the stage shares with audio).
set -euo pipefail
if [[ $# -lt 3 ]]; then
  echo "usage: scripts/profile-stages.sh BUILD_DIR WORK_DIR NAME..." >&2
  exit 2
fi
build=$1 work=$2
shift 2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions counted in a callgrind output file.
total() { callgrind_annotate "$1" 2>/dev/null | sed -n 's/^\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,; }

for name in "$@"; do
  h263=$work/${name%-audio}.h263
  dstream=$work/$name.dstream
  result=$(valgrind --tool=callgrind --callgrind-out-file="$out/deco" --toggle-collect='Deco_PutStreamData' \
    "$build/bin/deco_decode_speed" "$dstream" --passes 1 2>/dev/null)
  pictures=$(sed -n 's/.* pictures=\([0-9]*\) .*/\1/p' <<<"$result")
  decoded=$((2 * pictures))  # the program's warm-up pass and one timed pass
  echo "== $name: $pictures pictures"
  printf 'deco instructions/picture: %.2f M\n' "$(awk -v t="$(total "$out/deco")" -v n="$decoded" 'BEGIN{print t/n/1e6}')"
  if [[ -x $build/bin/deco_vs_ffmpeg_h263 && -s $h263 && $name != *-audio ]]; then
    valgrind --tool=callgrind --callgrind-out-file="$out/ffmpeg" --toggle-collect='avcodec_send_packet' \
      --toggle-collect='avcodec_receive_frame' "$build/bin/deco_vs_ffmpeg_h263" "$h263" "$dstream" 1 >/dev/null 2>&1
    printf 'libavcodec instructions/picture: %.2f M\n' \
      "$(awk -v t="$(total "$out/ffmpeg")" -v n="$decoded" 'BEGIN{print t/n/1e6}')"
  fi
  # Each function's own instructions (with what was inlined into it),
  # gathered into stages by the function's name.
  callgrind_annotate --auto=no --threshold=100 "$out/deco" 2>/dev/null | sed -n '/file:function/,$p' |
    awk -v grand="$(total "$out/deco")" '
      /^ *[0-9,]+ / {
        n = $1; gsub(",", "", n)
        f = $0; sub(/^[^)]*\) +/, "", f); sub(/^[^:]*:/, "", f); sub(/ \[.*$/, "", f); sub(/\([^()]*\)( const)?$/, "", f)
        stage = "other"
        if (f ~ /adpcm|wave_put/) stage = "audio"
        else if (f ~ /decode_block_coefs|decode_macroblock_coefs|decode_blocks|read_escape|clear_blocks|tcoef/) stage = "coefficients (TCOEF, INTRADC, dequantisation, clears)"
        else if (f ~ /idct|transform_/) stage = "transform (with the fused store or add)"
        else if (f ~ /reconstruct_/) stage = "reconstruction (add, clamp, store)"
        else if (f ~ /predict_macroblock|predict_chroma|predict_luma|same_pixels|rec[a-z0-9]*_(sse2|avx2|c)$|chroma_[a-z0-9]*_sse2$|(mc|chroma)_sse2<|chroma_reference|mc_reference/) stage = "motion compensation"
        else if (f ~ /macroblock|mcbpc|cbpy|mvd|vector|guard|picture_header|find_/) stage = "macroblock headers, vectors"
        else if (f ~ /mem(cpy|move)|picture_copy/) stage = "copies (ring slot, input buffer)"
        else if (f ~ /memset/) stage = "fills"
        share[stage] += n
      }
      END { for (s in share) printf "  %5.1f %%  %s\n", 100 * share[s] / grand, s }' | sort -rn
done
