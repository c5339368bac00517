#!/usr/bin/env bash
# deco export, its results read back with ffprobe and ffmpeg:
#   export.sh file DECO CHECK WORKDIR      two inputs joined into MP4 and Matroska: streams, timing,
#                                          cues, metadata, pictures and audio against deco decode
#   export.sh range DECO CHECK WORKDIR     the --from/--to table
#   export.sh burn DECO CHECK WORKDIR      --burn-osd, and the --at snapshot
#   export.sh full-disk DECO CHECK WORKDIR export and decode on a full filesystem (a tiny tmpfs;
#                                          skipped where none can be mounted)
#   export.sh interrupt DECO CHECK WORKDIR SIGINT while the input is still arriving
# Exit status 77 (skipped) when ffmpeg or sox is missing.
set -uo pipefail
mode=$1 deco=$2 check=$3 work=$4
source "$(dirname "$0")/common.sh"
command -v ffprobe >/dev/null || { echo "ffprobe is not installed"; exit 77; }
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# Two recordings of 2 s at 352x288 with speech-like audio and an overlay in
# lower case, the second starting where the first ends, across midnight.
make_inputs() {
  make_h263 352x288 2 a.h263
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=352x288:rate=25:duration=2" -vf hflip \
    -c:v h263 -qscale:v 5 -f h263 b.h263 || fail "ffmpeg cannot make b.h263"
  sox -n -r 8000 -c 1 -b 16 a.wav synth 2 sine 300-900 sine 1200 remix 1,2 gain -6 tremolo 4 60 || fail "sox"
  sox -n -r 8000 -c 1 -b 16 b.wav synth 2 sine 900-300 gain -6 tremolo 3 50 || fail "sox"
  "$deco" import a.h263 --wav a.wav --rate 25 --date '2026-12-22 23:59:58' --title 'cam one' \
    --text 'door open' 16 120 -o a.dstream 2>/dev/null || fail "import a"
  "$deco" import b.h263 --wav b.wav --pcm --rate 25 --date '2026-12-23 00:00:00' --title 'cam one' \
    -o b.dstream 2>/dev/null || fail "import b"
  "$deco" decode a.dstream -o dec >/dev/null 2>&1 && "$deco" decode b.dstream -o dec >/dev/null 2>&1 \
    || fail "decode"
  { cat dec/a.y4m; tail -c +$(( $(head -1 dec/b.y4m | wc -c) + 1 )) dec/b.y4m; } > dec/ab.y4m
  sox dec/a.wav dec/b.wav dec/ab.wav || fail "sox cannot join the decoded audio"
}

probe() {  # file entries
  ffprobe -v error -of default=noprint_wrappers=1 -show_entries "$2" "$1"
}

# The pictures first..last (0-based) of a Y4M, as a Y4M.
pictures() {  # in first last out
  ffmpeg -v error -y -i "$1" -vf "select=between(n\,$2\,$3)" -fps_mode passthrough -f yuv4mpegpipe "$4" \
    || fail "ffmpeg cannot select pictures $2..$3 of $1"
}

case $mode in
file)
  make_inputs
  for container in mp4:mov_text mkv:subrip; do
    ext=${container%:*} subtitles=${container#*:}
    "$deco" export a.dstream b.dstream -o out.$ext 2> err.txt || fail "export to .$ext: $(cat err.txt)"
    [ ! -s err.txt ] || fail "export to .$ext printed $(cat err.txt)"
    [ "$(probe out.$ext stream=codec_name | tr '\n' ' ')" = "codec_name=h264 codec_name=aac codec_name=$subtitles " ] \
      || fail ".$ext streams: $(probe out.$ext stream=codec_name)"
    # Read whole before grep -q, which would end ffprobe early (pipefail).
    streams=$(probe out.$ext stream=sample_rate,channels,pix_fmt,r_frame_rate)
    for want in sample_rate=8000 channels=1 pix_fmt=yuv420p r_frame_rate=25/1; do
      grep -qx "$want" <<< "$streams" || fail ".$ext: no $want in $streams"
    done
    tags=$(probe out.$ext format_tags=creation_time,title)
    grep -q 'creation_time=2026-12-22T23:59:58' <<< "$tags" || fail ".$ext creation_time: $tags"
    grep -q 'title=cam one' <<< "$tags" || fail ".$ext title: $tags"
    # The cues, relative to the first picture (Matroska shifts every stream by the AAC encoder's delay).
    start=$(probe out.$ext stream=start_time | head -1 | cut -d= -f2)
    ffprobe -v error -select_streams s -of csv=p=0 -show_entries packet=pts_time out.$ext > cue-times.txt
    awk -v s="$start" '{ printf "%.2f\n", $1 - s }' cue-times.txt | grep -v '^$' > cues.txt
    ffmpeg -v error -y -i out.$ext -map 0:s -f srt - | sed 's/<[^>]*>//g' > cues.srt || fail ".$ext cues unreadable"
    for second in 0 1 2 3; do grep -qx "$second.00" cues.txt || fail ".$ext: no cue at ${second}s: $(cat cues.txt)"; done
    grep -q '^2026-12-22 23:59:58' cues.srt && grep -q '^2026-12-23 00:00:01' cues.srt || fail ".$ext cue dates"
    grep -q 'cam one' cues.srt || fail ".$ext cue title"
    [ "$(grep -c 'door open' cues.srt)" -eq 2 ] || fail ".$ext: the second text belongs to the first input's 2 cues"
    [ "$(grep -c ' --> ' cues.srt)" -eq 4 ] || fail ".$ext: one cue a second: $(cat cues.srt)"
    # The pictures and the audio against deco decode.
    ffmpeg -v error -y -i out.$ext -fps_mode passthrough -f yuv4mpegpipe back.y4m || fail ".$ext video unreadable"
    "$check" psnr back.y4m dec/ab.y4m 40 36 || fail ".$ext pictures below 40 dB against deco decode"
    ffmpeg -v error -y -i out.$ext -map 0:a -ar 8000 -ac 1 back.wav || fail ".$ext audio unreadable"
    "$check" correlation back.wav dec/ab.wav 0.9 || fail ".$ext audio does not follow deco decode's"
    # 100 pictures at 25/s (the PSNR check above counts the decoded ones): 4 s from the first
    # picture, within one picture.
    duration=$(probe out.$ext format=duration | cut -d= -f2)
    awk -v d="$duration" -v s="$start" 'BEGIN { exit !(d - s > 3.96 && d - s < 4.04) }' \
      || fail ".$ext lasts $duration s from $start s, not 4 s"
    [ "$(probe out.$ext stream=nb_frames | sed -n 1p)" = nb_frames=100 ] || [ "$ext" = mkv ] \
      || fail ".$ext holds $(probe out.$ext stream=nb_frames | sed -n 1p) pictures, not 100"
  done
  # At 30 pictures a second some units carry no audio frame by design: no silence is added for them.
  "$deco" import a.h263 --wav a.wav --rate 30 -o rate30.dstream 2>/dev/null || fail "import at 30/s"
  "$deco" export rate30.dstream -o rate30.mp4 || fail "export at 30/s"
  video=$(probe rate30.mp4 stream=duration | sed -n 1p | cut -d= -f2)
  audio=$(probe rate30.mp4 stream=duration | sed -n 2p | cut -d= -f2)
  awk -v v="$video" -v a="$audio" 'BEGIN { exit !(a - v < 0.15 && v - a < 0.15) }' \
    || fail "at 30/s the audio lasts $audio s, the pictures $video s"
  "$deco" export a.dstream --no-subtitles -o plain.mp4 || fail "--no-subtitles"
  [ "$(probe plain.mp4 stream=codec_name | tr '\n' ' ')" = "codec_name=h264 codec_name=aac " ] \
    || fail "--no-subtitles keeps a subtitle track"
  no_temp_files . "export"
  ;;
range)
  make_inputs
  # name | --from | --to | exit status | pictures | first picture (index in dec/ab.y4m) or message
  while IFS='|' read -r -u 3 name from to status count first; do
    args=()
    [ -n "$from" ] && args+=(--from "$from")
    [ -n "$to" ] && args+=(--to "$to")
    rm -f range.mp4
    "$deco" export a.dstream b.dstream "${args[@]}" -o range.mp4 2> err.txt
    got=$?
    [ "$got" -eq "$status" ] || fail "$name: exit status $got, not $status: $(cat err.txt)"
    if [ "$status" -ne 0 ]; then
      [ ! -e range.mp4 ] || fail "$name: an output is left"
      grep -q -- "$first" err.txt || fail "$name: the message does not say '$first': $(cat err.txt)"
      continue
    fi
    frames=$(probe range.mp4 stream=nb_frames | head -1 | cut -d= -f2)
    [ "$frames" -eq "$count" ] || fail "$name: $frames pictures, not $count"
    ffmpeg -v error -y -i range.mp4 -f yuv4mpegpipe back.y4m || fail "$name: unreadable"
    pictures dec/ab.y4m "$first" $(( first + count - 1 )) ref.y4m
    "$check" psnr back.y4m ref.y4m 40 36 > /dev/null || fail "$name: not the pictures $first.. of the inputs"
  done 3<<'TABLE'
inside one file, from an inter picture|2026-12-22 23:59:59|2026-12-23 00:00:00|0|25|25
across the two files|2026-12-22 23:59:59|2026-12-23 00:00:01|0|50|25
from before the first unit|2026-12-22 12:00:00|2026-12-22 23:59:59|0|25|0
to after the last unit|2026-12-23 00:00:01||0|25|75
after the last unit|2026-12-23 00:00:05||1|0|the inputs hold 2026-12-22 23:59:58 to 2026-12-23 00:00:01
before the first unit|2026-12-22 10:00:00|2026-12-22 11:00:00|1|0|the inputs hold 2026-12-22 23:59:58 to 2026-12-23 00:00:01
empty|2026-12-23 00:00:00|2026-12-23 00:00:00|2|0|the range is empty
not a time|2026-12-23 25:00:00||2|0|is not 'YYYY-MM-DD hh:mm:ss'
TABLE
  no_temp_files . "export"
  ;;
burn)
  make_inputs
  "$deco" export a.dstream -o plain.mp4 || fail "export"
  "$deco" export a.dstream --burn-osd -o burnt.mp4 || fail "export --burn-osd"
  # The title sits in the bottom row of eight at the left: there the pictures differ, above the row they do not.
  for region in "160:24:0:252:title" "160:24:0:160:middle"; do
    IFS=: read -r w h x y where <<< "$region"
    for f in plain burnt; do
      ffmpeg -v error -y -i $f.mp4 -vf "crop=$w:$h:$x:$y" -f yuv4mpegpipe $f-$where.y4m || fail "crop $f"
    done
    "$check" psnr burnt-$where.y4m plain-$where.y4m 35 30 > psnr-$where.txt
    echo "$where: $(cat psnr-$where.txt)"
  done
  awk '/average/ { exit !($5 + 0 < 25) }' psnr-title.txt || fail "--burn-osd drew no title: $(cat psnr-title.txt)"
  awk '/average/ { exit !($5 + 0 > 40) }' psnr-middle.txt || fail "--burn-osd drew outside the overlay: $(cat psnr-middle.txt)"
  # The snapshot: picture 25 (the first of 23:59:59), the same as deco decode's.
  "$deco" export a.dstream --at '2026-12-22 23:59:59' -o shot.png || fail "--at"
  [ "$(probe shot.png stream=width,height | tr '\n' ' ')" = "width=352 height=288 " ] || fail "snapshot size"
  ffmpeg -v error -y -i shot.png -pix_fmt yuv420p -f yuv4mpegpipe shot.y4m || fail "snapshot unreadable"
  best=""
  for n in 24 25 26; do
    pictures dec/ab.y4m $n $n ref-$n.y4m
    "$check" psnr shot.y4m ref-$n.y4m 0 0 | awk -v n=$n '{ print $5, n }' >> shot-psnr.txt
  done
  best=$(sort -rn shot-psnr.txt | head -1 | cut -d' ' -f2)
  [ "$best" = 25 ] || fail "the snapshot is not picture 25: $(cat shot-psnr.txt)"
  "$deco" export a.dstream --at '2026-12-22 23:59:59' --burn-osd -o shot-burnt.png || fail "--at --burn-osd"
  ! cmp -s shot.png shot-burnt.png || fail "--at --burn-osd drew nothing"
  "$deco" export a.dstream --at '2026-12-23 00:00:00' -o late.png 2> err.txt && fail "--at after the last unit"
  grep -q "after the inputs' last time 2026-12-22 23:59:59" err.txt || fail "--at message: $(cat err.txt)"
  [ ! -e late.png ] || fail "--at after the end left a file"
  "$deco" export a.dstream --at '2026-12-22 23:59:59' -o shot.mp4 2> /dev/null
  [ $? -eq 2 ] || fail "--at with a video output is not a usage error"
  no_temp_files . "export"
  ;;
full-disk)
  mkdir tiny
  mount -t tmpfs -o size=64k tmpfs tiny 2> mount.txt || { echo "skipped: cannot mount a tmpfs: $(cat mount.txt)"; exit 77; }
  trap 'umount tiny' EXIT
  make_inputs
  for command in "export a.dstream b.dstream -o tiny/full.mp4" "decode a.dstream -o tiny/decoded" \
                 "decode a.dstream --y4m-only -o tiny/full.y4m"; do
    # shellcheck disable=SC2086
    "$deco" $command 2> err.txt
    status=$?
    [ "$status" -eq 1 ] || fail "$command on a full filesystem: exit status $status, not 1"
    grep -q 'No space left on device' err.txt || fail "$command: the message lacks the reason: $(cat err.txt)"
    [ -z "$(find tiny -type f)" ] || fail "$command on a full filesystem left $(find tiny -type f)"
  done
  ;;
interrupt)
  make_h263 176x144 1 in.h263
  "$deco" import in.h263 --rate 25 -o in.dstream 2>/dev/null || fail "import"
  mkfifo in.fifo
  "$deco" export in.fifo -o out.mp4 2>/dev/null &
  pid=$!
  # The first bytes arrive, the rest never does: the export waits on its input.
  exec 3> in.fifo
  head -c 4000 in.dstream >&3
  for _ in $(seq 100); do
    [ -n "$(find . -name '.*.part*')" ] && break
    sleep 0.05
  done
  [ -n "$(find . -name '.*.part*')" ] || fail "no temporary file to clean up"
  kill -INT "$pid"
  wait "$pid"
  status=$?
  exec 3>&-
  [ "$status" -eq 130 ] || fail "SIGINT: exit status $status, not 130"
  [ ! -e out.mp4 ] || fail "SIGINT left out.mp4"
  no_temp_files . "SIGINT"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "passed"
