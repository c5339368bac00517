#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are
# missing: all of them, or with --build-only the part before its [tests] line
# (what building and running the library and the tool need). As root it
# installs them; otherwise it prints the command to run.
# Does nothing when DECO_DEPS_CHECKED is 1 (a calling script has run it).
set -euo pipefail
[ "${DECO_DEPS_CHECKED:-0}" = 1 ] && exit 0
here=$(cd "$(dirname "$0")" && pwd)
case "${1:-}" in
  --build-only) part='/^\[tests\]$/q' ;;
  '') part='' ;;
  *) echo "usage: scripts/install-deps.sh [--build-only]" >&2; exit 2 ;;
esac
mapfile -t wanted < <(sed -e "$part" "$here/debian-packages.txt" | grep -v -e '^#' -e '^\[' -e '^[[:space:]]*$')
needs_i386=0
missing=()
for package in "${wanted[@]}"; do
  [[ $package == *:i386 ]] && needs_i386=1
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Install them with:" >&2
  [ $needs_i386 -eq 1 ] && echo "  sudo dpkg --add-architecture i386" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
if [ $needs_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
