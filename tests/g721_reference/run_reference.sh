#!/usr/bin/env bash
# Encodes test signals with ffmpeg's G.726 32 kbit/s encoder, decodes the same
# bytes with SoX's G.721 decoder and with ours, and compares the samples.
# Exits 77 (skipped) when ffmpeg or sox is missing; speech is added when
# espeak-ng is there. DECO_EMULATOR, when set, runs the tool (a cross build).
set -euo pipefail
tool=$1
work=$2
for program in ffmpeg sox; do
  if ! command -v "$program" >/dev/null; then
    echo "$program not installed: G.721 reference comparison skipped"
    exit 77
  fi
done
rm -rf "$work"
mkdir -p "$work"

sources=(
  "sine=frequency=440:sample_rate=8000:duration=3"
  "aevalsrc=0.98*sin(2*PI*(200+600*t)*t):sample_rate=8000:duration=4"
  "anoisesrc=color=pink:amplitude=0.5:sample_rate=8000:duration=3:seed=721"
  "anoisesrc=color=white:amplitude=0.3:sample_rate=8000:duration=3:seed=1988"
  "anoisesrc=color=white:amplitude=1:sample_rate=8000:duration=2:seed=1988"
)
if command -v espeak-ng >/dev/null; then
  espeak-ng -w "$work/speech.wav" "Channel seven. Recording started at nine thirty, on the fourteenth of March." >/dev/null 2>&1 || true
fi

encode() {  # encode NAME FFMPEG-INPUT-ARGUMENTS...
  local name=$1; shift
  ffmpeg -nostdin -hide_banner -loglevel error -y "$@" -ac 1 -ar 8000 \
    -c:a adpcm_g726le -code_size 4 -f g726le "$work/$name.g721"
}

names=()
for i in "${!sources[@]}"; do
  encode "signal$i" -f lavfi -i "${sources[$i]}"
  names+=("signal$i")
done
if [[ -s "$work/speech.wav" ]]; then
  encode speech -i "$work/speech.wav"
  names+=(speech)
else
  echo "espeak-ng not available: no speech signal"
fi

for name in "${names[@]}"; do
  ${DECO_EMULATOR:-} "$tool" wrap "$work/$name.g721" "$work/$name.au"
  sox "$work/$name.au" -t raw -e signed-integer -b 16 -L "$work/$name.s16"
  ${DECO_EMULATOR:-} "$tool" compare "$work/$name.g721" "$work/$name.s16"
done
