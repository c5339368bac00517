#!/usr/bin/env bash
# Damaged input to every subcommand: a stream file cut after every unit
# boundary and inside every unit decodes and lists the whole units before
# the cut with one warning naming the offset; --strict makes it an error;
# a cut H.263 stream imports the pictures before the cut.
#   damaged_input.sh DECO WORKDIR
set -uo pipefail
deco=$1 work=$2
source "$(dirname "$0")/common.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

make_h263 176x144 0.4 in.h263
"$deco" import in.h263 --rate 25 -o full.dstream 2>/dev/null || fail "import"
picture_bytes=$(( 6 + 176 * 144 * 3 / 2 ))
y4m_header=$(head -1 <("$deco" decode full.dstream -o -) | wc -c)

# Unit offsets from the lengths in the file itself.
size=$(stat -c %s full.dstream)
offsets=() lengths=()
at=24
while [ "$at" -lt "$size" ]; do
  length=$(od -An -tu4 -j "$at" -N4 full.dstream | tr -d ' ')
  offsets+=("$at") lengths+=("$length")
  at=$(( at + 4 + length ))
done
[ "${#offsets[@]}" -eq 10 ] || fail "expected 10 units, found ${#offsets[@]}"

pictures_in() { echo $(( ($(stat -c %s "$1") - y4m_header) / picture_bytes )); }

for k in "${!offsets[@]}"; do
  boundary=${offsets[$k]}
  # Inside the length field, after it, and inside the unit's data.
  for cut in $(( boundary + 2 )) $(( boundary + 4 )) $(( boundary + 4 + ${lengths[$k]} / 2 )); do
    head -c "$cut" full.dstream > cut.dstream
    rm -rf out
    "$deco" decode cut.dstream --y4m-only -o out.y4m 2> err.txt || fail "decode of a file cut at $cut: $(cat err.txt)"
    [ "$(pictures_in out.y4m)" -eq "$k" ] || fail "cut at $cut: $(pictures_in out.y4m) pictures, not $k"
    [ "$(wc -l < err.txt)" -eq "$(( k == 0 ? 2 : 1 ))" ] || fail "cut at $cut: $(cat err.txt)"
    grep -q "warning: byte $boundary: .*; $k whole unit" err.txt || fail "cut at $cut: $(cat err.txt)"
    "$deco" info cut.dstream > info.txt 2> err.txt || fail "info of a file cut at $cut"
    grep -q "warning: byte $boundary: " err.txt || fail "info, cut at $cut: $(cat err.txt)"
    [ "$(grep -c ' yes$' info.txt)" -eq "$k" ] || fail "info, cut at $cut: not $k pictures delivered"
    "$deco" decode --strict cut.dstream -o strict 2> err.txt && fail "--strict decode of a file cut at $cut"
    [ ! -e strict ] || fail "--strict decode left outputs"
    "$deco" info --strict cut.dstream > /dev/null 2>&1 && fail "--strict info of a file cut at $cut"
  done
  # A cut exactly at the boundary leaves a sound file of k units.
  head -c "$boundary" full.dstream > whole.dstream
  "$deco" decode whole.dstream --y4m-only -o whole.y4m 2> err.txt || fail "decode of $k whole units"
  [ "$(pictures_in whole.y4m)" -eq "$k" ] || fail "$k whole units give $(pictures_in whole.y4m) pictures"
  if [ "$k" -gt 0 ]; then
    [ ! -s err.txt ] || fail "$k whole units warn: $(cat err.txt)"
  else
    grep -q "warning: no unit gave a picture" err.txt || fail "no units: $(cat err.txt)"
  fi
done
echo "ok: stream file cut at every unit boundary and inside every unit"

# A unit length over the limit ends the readable part as a cut does.
{ head -c "${offsets[3]}" full.dstream; printf '\xfd\xff\x03\x00'; head -c 262141 /dev/zero; } > over.dstream
"$deco" decode over.dstream --y4m-only -o over.y4m 2> err.txt || fail "decode of a unit over the limit"
grep -q "byte ${offsets[3]}: unit of 262141 bytes exceeds the limit" err.txt || fail "over the limit: $(cat err.txt)"
[ "$(pictures_in over.y4m)" -eq 3 ] || fail "over the limit: not 3 pictures"

# Foreign units (no start code in them): no picture, one warning, exit 0
# (1 with --strict).
{ head -c 24 full.dstream; for i in 1 2 3; do printf '\xb8\x0b\x00\x00'; head -c 3000 /dev/zero | tr '\0' '\252'; done; } \
  > foreign-units.dstream
"$deco" decode foreign-units.dstream -o foreign 2> err.txt || fail "decode of foreign units"
grep -q "warning: no unit gave a picture (3 units read)" err.txt || fail "foreign units: $(cat err.txt)"
"$deco" info foreign-units.dstream > /dev/null 2> err.txt || fail "info of foreign units"
grep -q "warning: no unit gave a picture" err.txt || fail "info of foreign units: $(cat err.txt)"
"$deco" decode --strict foreign-units.dstream -o foreign-strict 2>/dev/null && fail "--strict decode of foreign units"
no_temp_files . "decode --strict of foreign units"

# H.263 cut inside its last picture: the pictures before it are imported.
pictures=$("$deco" info full.dstream | grep -c ' yes$')
head -c $(( $(stat -c %s in.h263) - 200 )) in.h263 > cut.h263
"$deco" import cut.h263 --rate 25 -o cut-import.dstream 2> err.txt || fail "import of a cut H.263 stream"
grep -q "warning: byte [0-9]*: picture $(( pictures - 1 )) is cut" err.txt || fail "cut H.263: $(cat err.txt)"
[ "$("$deco" info cut-import.dstream | grep -c ' yes$')" -eq $(( pictures - 1 )) ] || fail "cut H.263: picture count"
"$deco" import --strict cut.h263 --rate 25 -o strict.dstream 2>/dev/null && fail "--strict import of a cut stream"
[ ! -e strict.dstream ] || fail "--strict import wrote its output"
echo "passed"
