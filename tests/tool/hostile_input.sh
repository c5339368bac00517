#!/usr/bin/env bash
# Hostile input to the tool's readers, one row each: the exit status, the
# message, and where it matters the peak memory and the time. Memory that
# grows with the input or a reader that crawls fails here. In a sanitizer
# build (SANITIZED 1) the times are ten times longer and memory says nothing
# (shadow memory, freed blocks held back): only statuses and messages count.
#   hostile_input.sh DECO CHECK WORKDIR SAMPLE SANITIZED
set -uo pipefail
deco=$1 check=$2 work=$3 sample=$4 sanitized=$5
source "$(dirname "$0")/common.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
trap 'rm -rf "$work"' EXIT

# expect STATUS PATTERN MAX_KB MAX_SECONDS COMMAND...: the status, a line of
# stderr matching the pattern, the peak memory and the time within bounds.
expect() {
  local status=$1 pattern=$2 kb=$3 seconds=$4; shift 4
  if [ "$sanitized" = 1 ]; then
    kb=100000000 seconds=$(( ${seconds%.*} * 10 + 10 ))
  fi
  "$check" measure "$kb" "$seconds" "$@" > /dev/null 2> err.txt
  local got=$?
  local figures; figures=$(grep '^measured: ' err.txt | sed 's/^measured: [^:]*: //')
  grep -v '^measured: ' err.txt > message.txt
  # measure exits 99 when a bound is passed, whatever the command's status.
  if [ "$got" -ne "$status" ] || { [ -n "$pattern" ] && ! grep -Eq -- "$pattern" message.txt; }; then
    fail "'$*': status $got (wanted $status), $figures: $(cat message.txt)"
  fi
  echo "ok ($got, $figures): $* -> $(head -c 200 message.txt | tr '\n' ' ')"
}

make_h263 176x144 0.4 clip.h263
"$deco" import clip.h263 --rate 25 -o clip.dstream 2>/dev/null || fail "import of the clip"
# A stream file's header with another rate, then the clip's units.
with_rate() {  # RATE_AS_4_ESCAPED_BYTES OUT
  { head -c 20 clip.dstream; printf "$1"; tail -c +25 clip.dstream; } > "$2"
}
with_rate '\x00\x00\x00\x00' rate-0.dstream
with_rate '\x00\x00\x00\x80' rate-2e31.dstream
with_rate '\xff\xff\xff\xff' rate-max.dstream
# 40 units of 262,140 bytes with 0 bytes everywhere but no picture start
# (no sixteen 0 bits in a row): the search's worst case.
{ printf 'DECOSTRM\x01\x00\x00\x00\x60\x01\x00\x00\x20\x01\x00\x00\x19\x00\x00\x00'
  for i in $(seq 40); do printf '\xfc\xff\x03\x00'; head -c 131070 /dev/zero | sed 's/\x00/\x00\x01/g'; done
} > no-start.dstream
[ "$(stat -c %s no-start.dstream)" -eq $(( 24 + 40 * 262144 )) ] || fail "no-start.dstream has the wrong size"
# 2,621,440 empty units: the look-ahead of the size check and the walk of
# the lengths must stay bounded and quick however many units there are.
{ head -c 24 clip.dstream; head -c 10485760 /dev/zero; } > empty-units.dstream
# A gigabyte that is not a stream file, without taking the disk.
truncate -s 1G not-a-stream.bin
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=1" -ac 1 full.wav || fail "ffmpeg wav"
head -c 8000 full.wav > cut.wav
head -c 1500 clip.h263 > cut-first.h263

mb=1024
expect 1 'byte 20: frame rate 0 is outside 1\.\.1000' $((64 * mb)) 10 "$deco" info rate-0.dstream
expect 1 'byte 20: frame rate 2147483648 is outside' $((64 * mb)) 10 "$deco" decode rate-2e31.dstream -o out
expect 1 'byte 20: frame rate 4294967295 is outside' $((64 * mb)) 10 "$deco" info rate-max.dstream
expect 0 'warning: no unit gave a picture \(40 units read\)' $((64 * mb)) 1.5 "$deco" info no-start.dstream
expect 0 'warning: no unit gave a picture \(40 units read\)' $((64 * mb)) 1.5 "$deco" decode no-start.dstream -o nostart
expect 0 'warning: no unit gave a picture \(2621440 units read\)' $((64 * mb)) 5 \
  "$deco" decode empty-units.dstream --y4m-only -o /dev/null
expect 1 'byte 0: not a stream file' $((64 * mb)) 0.5 "$deco" info not-a-stream.bin
expect 1 'byte 0: not a stream file' $((64 * mb)) 0.5 "$deco" decode not-a-stream.bin -o out
expect 0 'warning: byte 8000: the audio data ends there, [0-9]+ bytes short' $((64 * mb)) 10 \
  "$deco" import clip.h263 --wav cut.wav -o cut-wav.dstream
expect 1 'cut.wav: byte 8000: the audio data ends there' $((64 * mb)) 10 \
  "$deco" import clip.h263 --wav cut.wav --strict -o strict.dstream
[ ! -e strict.dstream ] || fail "--strict import of a cut WAV wrote its output"
expect 1 'byte 0: picture 0 is cut \(macroblock [0-9]+: .*picture data ends early\); 0 pictures before it' \
  $((64 * mb)) 10 "$deco" import cut-first.h263 -o cut-first.dstream
for date in '2026-02-30 00:00:00' '2025-02-29 12:00:00' '2100-02-29 00:00:00' '2026-04-31 08:00:00'; do
  expect 2 "--date '$date' is not a date" $((64 * mb)) 10 "$deco" import clip.h263 --date "$date" -o d.dstream
done
expect 2 "unit 1 would be dated after 2255-12-31 23:59:59" $((64 * mb)) 10 \
  "$deco" import clip.h263 --rate 1 --date '2255-12-31 23:59:59' -o d.dstream
expect 0 "" $((64 * mb)) 10 "$deco" import clip.h263 --rate 25 --date '2255-12-31 23:59:59' -o d.dstream
expect 2 "--title is 60 bytes long; a unit carries at most 44 bytes" $((64 * mb)) 10 \
  "$deco" import clip.h263 --title "$(printf 'é%.0s' $(seq 30))" -o t.dstream
expect 2 "99999x99999 is larger than the library decodes" $((64 * mb)) 10 \
  "$deco" import clip.h263 --size 99999x99999 -o s.dstream
expect 0 "from the H.263 stream's source format" $((64 * mb)) 10 "$deco" import clip.h263 --rate 25 -o r.dstream
echo "ok: the table of hostile inputs"

# A WAV streamed from a pipe, its sizes unknown (0xFFFFFFFF): read to its
# end in bounded memory, only the pictures' share kept, and no warning.
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=60" -ac 2 -f wav - |
  expect 0 "44100 Hz stereo converted to 8000 Hz mono" $((64 * mb)) 30 \
    "$deco" import clip.h263 --wav - -o streamed.dstream || exit 1
grep -q warning message.txt && fail "a streamed WAV warns: $(cat message.txt)"

# Memory that does not grow with the stream: the sample's units 8 and 96
# times over (3 and 37 MB), listed and decoded. Not in a sanitizer build,
# whose memory says nothing.
if [ "$sanitized" = 1 ]; then
  echo "passed (memory not measured in a sanitizer build)"
  exit 0
fi
repeat_sample() {  # COPIES OUT
  { head -c 24 "$sample"; for i in $(seq "$1"); do tail -c +25 "$sample"; done; } > "$2"
}
peak() { sed -n 's/.*peak \([0-9]*\) kB.*/\1/p' err.txt; }
repeat_sample 8 small.dstream
repeat_sample 96 large.dstream
for command in info decode; do
  output=(); [ "$command" = decode ] && output=(-o -)
  expect 0 "" $((64 * mb)) 60 "$deco" "$command" small.dstream "${output[@]}"
  small=$(peak)
  expect 0 "" $((64 * mb)) 60 "$deco" "$command" large.dstream "${output[@]}"
  large=$(peak)
  [ $(( large - small )) -lt $((8 * mb)) ] || fail "$command: $small kB for 3 MB, $large kB for 37 MB"
done
rm -f small.dstream large.dstream
echo "passed"
