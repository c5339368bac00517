#!/usr/bin/env bash
# What an output path names decides how it is written. For the stream of
# import and the Y4M of decode, each target kind gets the right bytes and
# keeps its kind: regular file, missing file, symlink (also dangling), FIFO,
# a character device (made with mknod when root), "-" and a folder (refused).
#   output_targets.sh DECO WORKDIR
set -uo pipefail
deco=$1 work=$2
source "$(dirname "$0")/common.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

make_h263 176x144 0.4 in.h263
"$deco" import in.h263 --rate 25 -o reference.dstream 2>/dev/null || fail "import"
"$deco" decode reference.dstream --y4m-only -o reference.y4m || fail "decode"

kind_of() { stat -c %F "$1"; }

# Runs one output command with the target prepared as the kind names, then
# checks the bytes that arrived and that the target kept its kind.
check_target() {  # kind reference command... (the command's output is $target)
  local kind=$1 reference=$2; shift 2
  rm -rf t && mkdir t
  local target=t/out got=t/got
  case $kind in
  regular) echo old > "$target"; chmod 640 "$target" ;;
  missing) ;;
  symlink) echo old > t/real; ln -s real "$target" ;;
  dangling) ln -s real "$target" ;;
  fifo) mkfifo "$target"; cat "$target" > "$got" & ;;
  chardev)
    if [ "$(id -u)" -ne 0 ]; then echo "skip: $kind (not root)"; return; fi
    mknod "$target" c 1 3 || { echo "skip: $kind (mknod refused)"; return; }
    ;;
  stdout) target=- ;;
  folder) mkdir "$target" ;;
  esac
  local command=("${@/TARGET/$target}")
  if [ "$kind" = stdout ]; then
    "${command[@]}" > "$got" || fail "$kind: ${command[*]}"
  elif [ "$kind" = folder ]; then
    "${command[@]}" 2>/dev/null && fail "$kind: ${command[*]} succeeded"
    [ -d "$target" ] && [ -z "$(ls -A "$target")" ] || fail "$kind: the folder was changed"
    no_temp_files t "$kind"
    echo "ok: $kind refused"
    return
  else
    "${command[@]}" || fail "$kind: ${command[*]}"
  fi
  wait
  case $kind in
  regular)
    [ "$(kind_of "$target")" = "regular file" ] || fail "$kind became $(kind_of "$target")"
    [ "$(stat -c %a "$target")" = 640 ] || fail "$kind lost its permissions"
    cmp -s "$target" "$reference" || fail "$kind: wrong bytes" ;;
  missing) cmp -s "$target" "$reference" || fail "$kind: wrong bytes" ;;
  symlink | dangling)
    [ -L "$target" ] || fail "$kind was replaced by $(kind_of "$target")"
    [ "$(readlink "$target")" = real ] || fail "$kind points elsewhere"
    cmp -s t/real "$reference" || fail "$kind: wrong bytes in the link's target" ;;
  fifo)
    [ -p "$target" ] || fail "$kind was replaced by $(kind_of "$target")"
    cmp -s "$got" "$reference" || fail "$kind: the reader got the wrong bytes" ;;
  chardev) [ -c "$target" ] || fail "$kind was replaced by $(kind_of "$target")" ;;
  stdout)
    cmp -s "$got" "$reference" || fail "$kind: wrong bytes"
    [ ! -e ./- ] && [ ! -e t/- ] || fail "$kind: a file named - was written" ;;
  esac
  no_temp_files t "$kind"
  echo "ok: $kind"
}

for kind in regular missing symlink dangling fifo chardev stdout folder; do
  check_target "$kind" reference.dstream "$deco" import in.h263 --rate 25 -o TARGET
  check_target "$kind" reference.y4m "$deco" decode reference.dstream --y4m-only -o TARGET
done
# -o - alone means the Y4M on standard output.
"$deco" decode reference.dstream -o - > stdout.y4m || fail "decode -o -"
cmp -s stdout.y4m reference.y4m || fail "decode -o - differs from --y4m-only"
# -o DIR creates missing parents.
"$deco" decode reference.dstream -o a/b/c || fail "decode -o a/b/c"
for ext in y4m wav osd.jsonl png; do
  [ -s "a/b/c/reference.$ext" ] || fail "a/b/c/reference.$ext missing"
done
cmp -s a/b/c/reference.y4m reference.y4m || fail "the folder's Y4M differs"
echo "passed"
