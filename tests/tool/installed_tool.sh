#!/usr/bin/env bash
# The installed tool finds the installed library through its relative run
# path: install into a temporary prefix, then run the installed deco with no
# library path set, for --version and a decode.
#   installed_tool.sh BUILD_DIR SAMPLE WORKDIR
set -uo pipefail
build=$1 sample=$2 work=$3
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log" || fail "cmake --install: $(tail -3 "$work/install.log")"
tool=$prefix/bin/deco
[ -x "$tool" ] || fail "no installed deco"
readelf -d "$tool" | grep -q 'RUNPATH.*\$ORIGIN/\.\./' || fail "no relative run path: $(readelf -d "$tool" | grep -i path)"
env -u LD_LIBRARY_PATH "$tool" --version || fail "the installed deco does not start"
env -u LD_LIBRARY_PATH ldd "$tool" | grep libdeco | grep -q "$prefix" || fail "the installed deco loads another libdeco"
env -u LD_LIBRARY_PATH "$tool" decode "$sample" --y4m-only -o "$work/sample.y4m" || fail "the installed deco cannot decode"
[ -s "$work/sample.y4m" ] || fail "no pictures from the installed deco"
echo "passed"
