#!/usr/bin/env bash
# End-to-end runs of the deco tool:
#   end_to_end.sh video DECO CHECK WORKDIR WxH   ffmpeg H.263 -> import -> decode, PSNR against ffmpeg
#   end_to_end.sh audio DECO CHECK WORKDIR adpcm|pcm   WAV -> import -> decode, SNR against the WAV
#   end_to_end.sh dropped DECO CHECK WORKDIR   a unit cut inside its picture writes no picture, no audio
#   end_to_end.sh bad-input DECO CHECK WORKDIR   bad input to every subcommand
#   end_to_end.sh conventions DECO CHECK WORKDIR   version, help, pipes, size and rate from the stream, WAV conversion
# Exit status 77 (skipped) when ffmpeg or sox is missing.
set -uo pipefail
mode=$1 deco=$2 check=$3 work=$4
shift 4
source "$(dirname "$0")/common.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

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
  head -c 3000 /dev/urandom > foreign.dstream
  cp foreign.dstream foreign.h263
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
  # An odd size, which the library refuses.
  { printf 'DECOSTRM\x01\x00\x00\x00\xb1\x00\x00\x00\x90\x00\x00\x00\x19\x00\x00\x00'; tail -c +25 good.dstream; } \
    > odd-size.dstream
  for file in missing.dstream truncated-header.dstream foreign.dstream wrong-size.dstream odd-size.dstream; do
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
  expect_error 2 new.dstream "$deco" import --h263 good.h263 --rate 0 -o new.dstream
  expect_error 2 new.dstream "$deco" import --h263 good.h263 --rate 99999999999999999999 -o new.dstream
  expect_error 2 new.dstream "$deco" import --h263 good.h263 --size 100000000000x1 -o new.dstream
  expect_error 2 new.dstream "$deco" import --h263 good.h263 --size 1408x1152 -o new.dstream
  expect_error 2 new.dstream "$deco" import --h263 good.h263 --size 176x144 --text hi 99999999999 5 -o new.dstream
  expect_error 2 new.dstream "$deco" import good.h263 --h263 good.h263 -o new.dstream
  expect_error 2 new.dstream "$deco" import -o new.dstream
  expect_error 2 "" "$deco" decode
  expect_error 2 "" "$deco" frobnicate
  expect_error 2 "" "$deco" -Z
  expect_error 2 "" "$deco" help frobnicate
  expect_error 2 "" "$deco"
  # Messages name what is wrong and point at the right help.
  { "$deco" frobnicate 2>&1 || true; } | grep -q "unknown subcommand 'frobnicate'" || fail "unknown subcommand not named"
  { "$deco" decode 2>&1 || true; } | grep -q "see deco help decode" || fail "decode's error does not point at its help"
  { "$deco" import good.h263 --size 100000000000x1 -o new.dstream 2>&1 || true; } | grep -q "100000000000x1 is larger" \
    || fail "an overflowing size is not reported as given"
  for command in decode info import; do
    "$deco" "$command" --help > help.txt || fail "$command --help"
    grep -q Example help.txt || fail "$command --help has no example"
    "$deco" help "$command" > help2.txt || fail "deco help $command"
    cmp -s help.txt help2.txt || fail "deco help $command differs from deco $command --help"
  done
  "$deco" help | grep -q import || fail "deco help does not list the subcommands"
  ;;
conventions)
  # The pipe of the documentation, without --size or --rate.
  ffmpeg -v error -f lavfi -i testsrc2=size=352x288:rate=25 -t 4 -c:v h263 -f h263 - |
    "$deco" import - -o x.dstream 2> import.txt || fail "import from standard input"
  grep -q "352x288 at 25 pictures/s" import.txt || fail "import does not report the size and rate it found: $(cat import.txt)"
  "$deco" decode x.dstream -o - | ffmpeg -v error -i - -f null - 2> ffmpeg.txt || fail "decode to standard output"
  [ ! -s ffmpeg.txt ] || fail "ffmpeg complains about the Y4M: $(cat ffmpeg.txt)"
  [ ! -e ./- ] || fail "decode -o - wrote a file named -"
  "$deco" info - < x.dstream > info.txt || fail "info from standard input"
  grep -q "^100 units, 100 pictures delivered, 352x288 at 25/s" info.txt || fail "info summary: $(tail -1 info.txt)"
  "$deco" decode - -o from-stdin < x.dstream || fail "decode from standard input"
  [ -s from-stdin/stream.y4m ] || fail "decode from standard input names its outputs 'stream'"
  # The progress line, on a terminal only.
  if command -v script > /dev/null; then
    script -qec "'$deco' decode x.dstream -o tty" /dev/null | tr '\r' '\n' > progress.txt || fail "decode on a terminal"
    grep -Eq '^\[#+\] 100/100 units, [0-9]+ pictures/s, 0:00 left' progress.txt || fail "progress: $(tail -2 progress.txt)"
    # At most ten redraws a second, not one per unit.
    [ "$(grep -c ' units, ' progress.txt)" -lt 50 ] || fail "progress redrawn $(grep -c ' units, ' progress.txt) times for 100 units"
    "$deco" decode x.dstream -o no-tty 2> err.txt || fail "decode"
    ! grep -q ' units, ' err.txt || fail "progress shown without a terminal: $(cat err.txt)"
    script -qec "'$deco' decode x.dstream -o -" /dev/null > tty.txt
    grep -q "standard output is a terminal" tty.txt || fail "pictures written to a terminal: $(head -c 200 tty.txt)"
  fi
  # Plural forms.
  make_h263 176x144 0.04 one.h263
  "$deco" import one.h263 --rate 25 -o one.dstream 2>/dev/null || fail "import of one picture"
  "$deco" info one.dstream | grep -q "^1 unit, 1 picture delivered" || fail "singular forms: $("$deco" info one.dstream | tail -1)"
  # Version.
  "$deco" --version > version.txt || fail "--version"
  grep -Eq '^deco [0-9]+\.[0-9]+\.[0-9]+$' version.txt && grep -Eq '^libdeco [0-9]+\.[0-9]+\.[0-9]+ ' version.txt \
    || fail "--version: $(cat version.txt)"
  # A stream that changes size is refused, naming the picture.
  make_h263 176x144 0.2 a.h263
  make_h263 352x288 0.2 b.h263
  cat a.h263 b.h263 > changing.h263
  "$deco" import changing.h263 -o changing.dstream 2> err.txt && fail "import of a stream that changes size"
  grep -q "picture 5 .*352x288 differs from the first picture's 176x144" err.txt || fail "size change: $(cat err.txt)"
  [ ! -e changing.dstream ] || fail "a refused import wrote its output"
  # WAV of another rate and channel count: converted, reported, and it sounds like the source.
  sox -n -r 44100 -c 2 -b 16 stereo.wav synth 1 sine 440 gain -6 || fail "sox"
  sox stereo.wav -r 8000 -c 1 -b 16 reference.wav || fail "sox"
  make_h263 176x144 1 tone.h263
  "$deco" import tone.h263 --wav stereo.wav --pcm -o tone.dstream 2> import.txt || fail "import of a 44.1 kHz stereo WAV"
  grep -q "44100 Hz stereo converted to 8000 Hz mono" import.txt || fail "conversion not reported: $(cat import.txt)"
  "$deco" decode tone.dstream -o tone || fail "decode of the converted audio"
  "$check" snr tone/tone.wav reference.wav 20 || fail "converted audio differs from sox's conversion"
  # Header size and units disagree: both tools say so, the same way.
  { printf 'DECOSTRM\x01\x00\x00\x00\xb0\x00\x00\x00\x90\x00\x00\x00\x19\x00\x00\x00'; tail -c +25 x.dstream; } \
    > wrong.dstream
  "$deco" info wrong.dstream > /dev/null 2> info-err.txt || fail "info of a wrong size"
  "$deco" decode wrong.dstream -o wrong 2> decode-err.txt || fail "decode of a wrong size"
  grep -q "176x144 fits 0 of the first 64 units that carry a picture; they read as 352x288" info-err.txt \
    || fail "info: $(cat info-err.txt)"
  [ "$(sed 's/^deco [a-z]*: //' info-err.txt)" = "$(sed 's/^deco [a-z]*: //' decode-err.txt)" ] \
    || fail "info and decode disagree: $(cat info-err.txt) / $(cat decode-err.txt)"
  "$deco" decode --strict wrong.dstream -o wrong-strict 2>/dev/null && fail "--strict accepts a wrong size"
  [ ! -e wrong-strict ] || fail "--strict left outputs"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "passed"
