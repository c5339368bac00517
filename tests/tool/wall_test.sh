#!/usr/bin/env bash
# deco play under Xvfb: 4 channels of the sample, a screenshot checked
# against the decoded pictures, played silently with a warning when there
# is no sound device; and the one-line refusal without a display.
#   wall_test.sh DECO CHECK SAMPLE WORKDIR
# Exit status 77 (skipped) when Xvfb is missing.
set -uo pipefail
deco=$1 check=$2 sample=$3 work=$4
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

"$deco" decode "$sample" -o decoded || fail "decode"
stem=decoded/$(basename "$sample" .dstream)

# Options that cannot make a wall are refused before any window opens.
while read -r want args; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY "$deco" play $args >/dev/null 2>&1
  got=$?
  [ $got -eq "$want" ] || fail "deco play $args: exit $got, not $want"
done <<CASES
2 $sample --grid 2x2 --channels 5
2 $sample --grid 3
2 $sample --channels 65
2 $sample --delay 7 --slots 8
2 $sample --delay 0
2 $sample --slots 1
2 $sample --channels 4 --audio 4
2 --seconds 1
1 $work/missing.dstream
1 $deco
CASES

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$deco" play "$sample" --seconds 1 2>&1)
status=$?
[ $status -eq 1 ] || fail "without a display: exit $status, not 1"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "without a display, more than one line: $out"
printf '%s\n' "$out" | grep -q 'no display' || fail "without a display: $out"

# A screen smaller than the wall, so that the tiles are scaled down.
exec 3> displayfd
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >xvfb.log 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s displayfd ] && break; sleep 0.1; done
display=$(head -n 1 displayfd)
[ -n "$display" ] || fail "Xvfb did not start: $(cat xvfb.log)"

# An ALSA configuration without a default device: no sound device.
: > no-sound.conf
DISPLAY=:$display ALSA_CONFIG_PATH=$PWD/no-sound.conf "$deco" play "$sample" --channels 4 --loop --seconds 3 \
  --screenshot wall.png 2>play.log || fail "play: $(cat play.log)"
cat play.log
grep -q 'warning: no sound device' play.log || fail "no warning without a sound device"
grep -q 'refused' play.log && ! grep -q '(0 refused)' play.log && fail "units refused"
"$check" wall.png "$stem.y4m" "$stem.osd.jsonl" 4 2x2 || fail "the screenshot does not show the stream"
