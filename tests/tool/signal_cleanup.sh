#!/usr/bin/env bash
# SIGINT and SIGTERM during a decode: exit 130 and 143, no temporary file
# left, no output half written, and the folders the tool made are gone while
# one that was there stays.
#   signal_cleanup.sh DECO WORKDIR
set -uo pipefail
deco=$1 work=$2
source "$(dirname "$0")/common.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

make_h263 176x144 4 in.h263
"$deco" import in.h263 --rate 25 -o in.dstream 2>/dev/null || fail "import"
for case in INT:130:made TERM:143:made INT:130:there; do
  IFS=: read -r signal wanted folder <<< "$case"
  rm -rf out top
  out=out
  # "made": the tool makes top/out; "there": out exists already.
  [ "$folder" = there ] && mkdir out || out=top/out
  # --play keeps the pace of the stream, so the decode is still running.
  "$deco" decode --play in.dstream -o "$out" 2>/dev/null &
  pid=$!
  for _ in $(seq 100); do
    [ -n "$(find "$out" -name '.*.part*' 2>/dev/null)" ] && break
    sleep 0.05
  done
  [ -n "$(find "$out" -name '.*.part*' 2>/dev/null)" ] || fail "SIG$signal: no temporary file to clean up"
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq "$wanted" ] || fail "SIG$signal: exit status $status, not $wanted"
  if [ "$folder" = there ]; then
    [ -d out ] && [ -z "$(ls -A out)" ] || fail "SIG$signal: the folder that was there: $(ls -A out 2>&1)"
  else
    [ ! -e top ] || fail "SIG$signal left the folders it made: $(find top)"
  fi
  echo "ok: SIG$signal -> $status, nothing left ($folder folder)"
done
echo "passed"
