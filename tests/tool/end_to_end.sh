#!/usr/bin/env bash
# End-to-end runs of the deco tool:
#   end_to_end.sh video DECO CHECK WORKDIR WxH   ffmpeg H.263 -> import -> decode, PSNR against ffmpeg
#   end_to_end.sh audio DECO CHECK WORKDIR adpcm|pcm   WAV -> import -> decode, SNR against the WAV
#   end_to_end.sh dropped DECO CHECK WORKDIR   a unit cut inside its picture writes no picture, no audio
#   end_to_end.sh bad-input DECO CHECK WORKDIR   bad input to every subcommand
# Exit status 77 (skipped) when ffmpeg or sox is missing.
set -uo pipefail
mode=$1 deco=$2 check=$3 work=$4
shift 4
for program in ffmpeg sox; do
  command -v "$program" >/dev/null || { echo "$program is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

fail() { echo "FAIL: $*"; exit 1; }

make_h263() {  # size seconds out
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$1:rate=25:duration=$2" \
    -c:v h263 -qscale:v 5 -f h263 "$3" || fail "ffmpeg cannot make $3"
}

case $mode in
video)
  size=$1
  make_h263 "$size" 2 in.h263
  "$deco" import --h263 in.h263 --size "$size" --rate 25 --date '2026-12-22 16:00:00' --title 'CAM 1' \
    -o in.dstream || fail "import"
  "$deco" decode in.dstream -o out || fail "decode"
  ffmpeg -v error -y -i in.h263 -fps_mode passthrough -f yuv4mpegpipe ref.y4m || fail "ffmpeg decode"
  "$check" psnr out/in.y4m ref.y4m 55 50 || fail "PSNR below 55 dB average or 50 dB for a picture"
  for file in out/in.wav out/in.osd.jsonl out/in.png; do [ -s "$file" ] || fail "$file missing"; done
  [ "$(wc -l < out/in.osd.jsonl)" -eq "$(grep -c FRAME ref.y4m)" ] || fail "one JSON line per unit"
  grep -q '"title":"CAM 1"' out/in.osd.jsonl || fail "title not in the overlay records"
  "$deco" decode --burn-osd in.dstream -o burnt || fail "decode --burn-osd"
  ! cmp -s out/in.y4m burnt/in.y4m || fail "--burn-osd drew nothing into the pictures"
  "$deco" info in.dstream > info.txt || fail "info"
  "$deco" info --json in.dstream > info.json || fail "info --json"
  [ "$(grep -c '"overlayBlock": true' info.json)" -eq 50 ] || fail "info does not see the overlay of every unit"
  [ "$(grep -c '"delivered": true' info.json)" -eq 50 ] || fail "info does not see every picture delivered"
  grep -q '"pictures": 50' info.json || fail "info summary"
  ;;
audio)
  kind=$1
  sox -n -r 8000 -c 1 -b 16 speechlike.wav synth 3 sine 300-900 sine 1200 remix 1,2 gain -6 tremolo 4 60 \
    || fail "sox cannot make the test audio"
  if command -v espeak-ng >/dev/null; then
    espeak-ng -w spoken.wav "the quick brown fox jumps over the lazy dog" 2>/dev/null &&
      sox spoken.wav -r 8000 -c 1 -b 16 speech.wav && mv speech.wav speechlike.wav
  fi
  seconds=$(soxi -D speechlike.wav)
  make_h263 176x144 "$seconds" in.h263
  flag=()
  [ "$kind" = pcm ] && flag=(--pcm)
  "$deco" import --h263 in.h263 --wav speechlike.wav "${flag[@]}" --size 176x144 --rate 25 -o in.dstream \
    || fail "import"
  "$deco" decode in.dstream -o out || fail "decode"
  if [ "$kind" = pcm ]; then
    "$check" same-audio out/in.wav speechlike.wav || fail "PCM audio does not come back unchanged"
  else
    "$check" snr out/in.wav speechlike.wav 18 || fail "ADPCM audio below G.721's SNR"
  fi
  ;;
dropped)
  make_h263 176x144 1 in.h263
  sox -n -r 8000 -c 1 -b 16 tone.wav synth 1 sine 440 gain -10 || fail "sox cannot make the test audio"
  "$deco" import --h263 in.h263 --wav tone.wav --pcm --size 176x144 --rate 25 -o full.dstream || fail "import"
  "$check" cut-unit full.dstream cut.dstream 3 200 || fail "cannot cut unit 3"
  "$deco" decode full.dstream -o full || fail "decode of the full stream"
  "$deco" decode cut.dstream -o cut || fail "decode of the cut stream"
  [ "$(grep -c FRAME full/full.y4m)" -eq 25 ] || fail "the full stream gives 25 pictures"
  [ "$(grep -c FRAME cut/cut.y4m)" -eq 24 ] || fail "the cut stream gives 24 pictures"
  sed -n 4p cut/cut.osd.jsonl | grep -q '"delivered":false' || fail "unit 3 is not reported dropped"
  [ "$(grep -c '"delivered":true' cut/cut.osd.jsonl)" -eq 24 ] || fail "other units reported dropped"
  [ $(( $(stat -c %s full/full.wav) - $(stat -c %s cut/cut.wav) )) -eq 640 ] || fail "the dropped unit's audio is written"
  ;;
bad-input)
  make_h263 176x144 1 good.h263
  "$deco" import --h263 good.h263 --size 176x144 --rate 25 -o good.dstream || fail "import of a good stream"
  head -c 10 good.dstream > truncated-header.dstream
  head -c $(( $(stat -c %s good.dstream) - 5 )) good.dstream > truncated-unit.dstream
  head -c 3000 /dev/urandom > foreign.dstream
  cp foreign.dstream foreign.h263
  # A unit of 262,141 bytes, one over the limit.
  { head -c 24 good.dstream; printf '\xfd\xff\x03\x00'; head -c 262141 /dev/zero; } > over-limit.dstream
  # A header whose picture size the library refuses.
  { printf 'DECOSTRM\x01\x00\x00\x00\x00\x08\x00\x00\x00\x08\x00\x00\x19\x00\x00\x00'; tail -c +25 good.dstream; } \
    > wrong-size.dstream
  expect_error() {  # status-wanted output-to-check command...
    local wanted=$1 output=$2; shift 2
    "$@" > /dev/null 2> err.txt
    local status=$?
    local lines; lines=$(wc -l < err.txt)
    [ "$status" -ne 0 ] || fail "'$*' succeeded"
    [ "$wanted" = any ] || [ "$status" -eq "$wanted" ] || fail "'$*' exited with $status, not $wanted"
    [ "$status" -lt 128 ] || fail "'$*' crashed (status $status)"
    [ "$lines" -eq 1 ] || fail "'$*' wrote $lines lines to stderr: $(cat err.txt)"
    echo "ok ($status): $* -> $(cat err.txt)"
    if [ -n "$output" ]; then
      [ ! -e "$output" ] || [ -z "$(ls -A "$output" 2>/dev/null)" ] || fail "'$*' left $(ls -A "$output")"
      ls -A . | grep -q '\.part' && fail "'$*' left a temporary file"
    fi
    return 0
  }
  for file in missing.dstream truncated-header.dstream truncated-unit.dstream foreign.dstream \
              over-limit.dstream wrong-size.dstream; do
    expect_error 1 out "$deco" decode "$file" -o out
    expect_error 1 "" "$deco" info "$file"
  done
  expect_error 1 new.dstream "$deco" import --h263 missing.h263 --size 176x144 --rate 25 -o new.dstream
  expect_error 1 new.dstream "$deco" import --h263 foreign.h263 --size 176x144 --rate 25 -o new.dstream
  expect_error 1 new.dstream "$deco" import --h263 good.h263 --size 352x288 --rate 25 -o new.dstream
  expect_error 1 new.dstream "$deco" import --h263 good.h263 --wav foreign.h263 --size 176x144 --rate 25 -o new.dstream
  expect_error 2 new.dstream "$deco" import --h263 good.h263 --size 176 --rate 25 -o new.dstream
  expect_error 2 new.dstream "$deco" import --h263 good.h263 --size 176x144 --rate 25 --date yesterday -o new.dstream
  expect_error 2 new.dstream "$deco" import --h263 good.h263 --size 176x144 --rate 25 \
    --title 'a title that is much longer than forty-four characters' -o new.dstream
  expect_error 2 new.dstream "$deco" import --h263 good.h263 --size 176x144 --rate 25 --text hi 500 5 -o new.dstream
  expect_error 2 new.dstream "$deco" import --h263 good.h263 --size 176x144 -o new.dstream
  expect_error 2 "" "$deco" decode
  expect_error 2 "" "$deco" frobnicate
  expect_error 2 "" "$deco"
  for command in decode info import; do
    "$deco" "$command" --help > help.txt || fail "$command --help"
    [ -s help.txt ] || fail "$command --help printed nothing"
  done
  # A sound container with foreign units: every picture is dropped, nothing breaks.
  { head -c 24 good.dstream; for i in 1 2 3; do printf '\xb8\x0b\x00\x00'; head -c 3000 /dev/urandom; done; } \
    > foreign-units.dstream
  "$deco" decode foreign-units.dstream -o foreign-out > /dev/null || fail "decode of foreign units"
  "$deco" info foreign-units.dstream > /dev/null || fail "info of foreign units"
  # Truncated H.263: the last picture is cut inside its macroblocks.
  head -c $(( $(stat -c %s good.h263) - 200 )) good.h263 > cut.h263
  expect_error 1 new.dstream "$deco" import --h263 cut.h263 --size 176x144 --rate 25 -o new.dstream
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "passed"
