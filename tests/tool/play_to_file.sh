#!/usr/bin/env bash
# --play through ALSA's default device, pointed by a private ALSA
# configuration at a file: every sample of the stream is played, also the
# last partial 400 ms buffer; a missing device is reported once.
#   play_to_file.sh DECO WORKDIR
set -uo pipefail
deco=$1 work=$2
source "$(dirname "$0")/common.sh"
rm -rf "$work" && mkdir -p "$work/home" "$work/nodevice" && cd "$work" || exit 1

# 3 s: 75 frames of 40 ms, seven whole buffers of 10 frames and 5 frames more.
sox -n -r 8000 -c 1 -b 16 tone.wav synth 3 sine 440 gain -6 || fail "sox"
make_h263 176x144 3 in.h263
"$deco" import in.h263 --wav tone.wav --pcm --rate 25 -o in.dstream 2>/dev/null || fail "import"

cat > home/.asoundrc <<CONFIG
pcm.!default {
  type file
  slave.pcm "null"
  file "$work/played.raw"
  format "raw"
}
CONFIG
cat > nodevice/.asoundrc <<'CONFIG'
pcm.!default {
  type hw
  card 99
}
CONFIG

HOME=$work/nodevice "$deco" decode --play in.dstream -o quiet 2> err.txt || fail "--play without a device"
[ "$(grep -c 'no sound device' err.txt)" -eq 1 ] && [ "$(wc -l < err.txt)" -eq 1 ] \
  || fail "a missing device is not reported once: $(cat err.txt)"
[ -s quiet/in.wav ] || fail "--play without a device writes no outputs"

HOME=$work/home "$deco" decode --play in.dstream -o out 2> err.txt || fail "--play: $(cat err.txt)"
if grep -q 'no sound device' err.txt; then
  echo "ALSA's file output is not available here"
  exit 77
fi
# The tone's first and last sounding samples are 3 s (24000 samples) apart.
# Real-time playout on a busy machine may drop a 20 ms chunk or sound one
# late, which shortens or stretches the span by a few chunks; losing the
# last partial buffer loses 1600 samples.
span=$(od -An -v -td2 -w2 played.raw | awk '$1 != 0 { if (!first) first = NR; last = NR } END { print last - first + 1 }')
[ "$span" -ge 23200 ] && [ "$span" -le 24800 ] || fail "played $span samples of the tone, not 24000"
echo "passed"
