#!/usr/bin/env bash
# What the tool says when a user gets something wrong, or when the result may
# surprise: one line that names the path once and the reason, nothing that
# sounds like success before a failure, and the exit status.
#   messages.sh DECO WORKDIR
set -uo pipefail
deco=$1 work=$2
source "$(dirname "$0")/common.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

make_h263 176x144 0.4 clip.h263
"$deco" import clip.h263 --rate 25 -o silent.dstream 2>/dev/null || fail "import"
ffmpeg -v error -f lavfi -i testsrc2=size=176x144:rate=25 -frames:v 5 -c:v h263 -f h263 five.h263 || fail "ffmpeg"
touch afile
echo "not a sound file" > bad.wav
# A stream file whose only unit holds no picture.
printf 'DECOSTRM\1\0\0\0\260\0\0\0\220\0\0\0\31\0\0\0\4\0\0\0abcd' > nopicture.dstream

# status | the whole of standard error, as an extended regular expression | command
cases=(
  "1|deco decode: afile: not a folder|decode silent.dstream -o afile"
  "1|deco decode: afile/sub: Not a directory|decode silent.dstream -o afile/sub"
  "2|deco decode: -o out\.y4m would make a folder named like a \.y4m file; .*--y4m-only -o out\.y4m.*|decode silent.dstream -o out.y4m"
  "1|deco decode: /dev/full: cannot write: No space left on device|decode silent.dstream --y4m-only -o /dev/full"
  "1|deco import: /dev/full: cannot write: No space left on device|import clip.h263 --size 176x144 --rate 25 -o /dev/full"
  "1|deco import: bad\.wav: cannot read the audio: .*|import clip.h263 --wav bad.wav -o x.dstream"
  "1|deco import: missing\.wav: No such file or directory|import clip.h263 --wav missing.wav -o x.dstream"
  "0|deco decode: silent\.dstream: no unit carries audio; quiet/silent\.wav holds no samples \(a WAV header only\)|decode silent.dstream -o quiet"
  "1|deco decode: nopicture\.dstream: no unit gave a picture \(1 unit read\)|decode --strict nopicture.dstream -o made/inner"
)
for case in "${cases[@]}"; do
  IFS='|' read -r wanted pattern command <<< "$case"
  read -ra arguments <<< "$command"
  "$deco" "${arguments[@]}" > /dev/null 2> err.txt
  status=$?
  [ "$status" -eq "$wanted" ] || fail "deco $command: exit status $status, not $wanted: $(cat err.txt)"
  [ "$(wc -l < err.txt)" -eq 1 ] && grep -Eqx "$pattern" err.txt || fail "deco $command said: $(cat err.txt)"
  echo "ok: deco $command"
done
[ ! -e out.y4m ] || fail "a refused -o out.y4m made it"
[ ! -e made ] || fail "a failed decode left the folders it made"
[ "$(stat -c %s quiet/silent.wav)" -eq 44 ] || fail "the WAV of a stream without audio"

# The rate of a short clip: the one that explains its temporal references,
# and the others that would too.
"$deco" import five.h263 -o five.dstream 2> err.txt || fail "import of five pictures"
grep -q "176x144 at 25 pictures/s, from the H.263 stream" err.txt || fail "rate of five pictures: $(cat err.txt)"
grep -q "29.97, 30 and 24 pictures/s fit its 5 pictures as well" err.txt || fail "other rates: $(cat err.txt)"

# Two clips end to end: the references jump, no steady rate explains them.
cat five.h263 clip.h263 > joined.h263
"$deco" import joined.h263 -o joined.dstream 2> err.txt || fail "import of joined clips"
grep -q "warning: no steady picture rate explains the temporal references" err.txt || fail "joined clips: $(cat err.txt)"

"$deco" --help | grep -q -- "-V,--version" || fail "deco --help does not list --version"
echo "passed"
