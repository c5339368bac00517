#!/usr/bin/env bash
# Builds the Debian packages (libdeco0, libdeco-dev, deco-tools) with CPack
# from a build for the prefix /usr, checks that apt can satisfy their
# dependencies on this machine, unpacks them into a throw-away root (the
# machine's own /usr is left alone: other builds share it), builds and runs
# both example hosts against the unpacked packages, and runs the unpacked
# deco tool: its version and a decode of the sample stream, which must equal
# the build tree's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
jobs=${DECO_JOBS:-4}
build="$top/build-packages"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(deco VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

echo "== packages: build and cpack =="
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DDECO_WERROR=ON \
  -DDECO_BUILD_TESTS=OFF -DDECO_BUILD_BENCH=OFF >/dev/null
rm -f "$build"/*.deb
cmake --build "$build" -j "$jobs" --target package
arch=$(dpkg --print-architecture)
debs=()
for package in libdeco0 libdeco-dev deco-tools; do
  deb="$build/${package}_${version}_${arch}.deb"
  [ -f "$deb" ] || { echo "cpack made no $(basename "$deb")" >&2; exit 1; }
  debs+=("$deb")
  echo "-- $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print "   " $6 ($7 ? " " $7 " " $8 : "")}'
done
# What a package must depend on: libdeco0 of the same version, or (from
# dpkg-shlibdeps) the C library.
expect_depends() {
  local deb=$1 wanted=$2
  dpkg-deb -f "$deb" Depends | grep -qF "$wanted" || { echo "$(basename "$deb") does not depend on $wanted" >&2; exit 1; }
}
expect_depends "${debs[0]}" "libc6 ("
expect_depends "${debs[1]}" "libdeco0 (= $version)"
expect_depends "${debs[2]}" "libdeco0 (= $version)"

echo "== packages: dependencies =="
# A dry run: apt resolves every dependency from the machine's package sources.
apt-get install --simulate -q "${debs[@]}" | grep -E '^(Inst|Conf) ' | grep -v 'deco' || true
apt-get install --simulate -qq "${debs[@]}" >/dev/null

echo "== packages: unpack into a throw-away root =="
root="$work/root"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
bash scripts/check-examples.sh "$root/usr"

echo "== packages: the deco tool =="
tool="$root/usr/bin/deco"
# The tool's run path finds the unpacked library, not another one.
loaded=$(ldd "$tool" | awk '$1 == "libdeco.so.0" {print $3}')
[ "$(readlink -f "$loaded")" = "$(readlink -f "$root/usr/lib/"*/libdeco.so.0)" ] ||
  { echo "the unpacked deco loads ${loaded:-no libdeco}, not the unpacked one" >&2; exit 1; }
"$tool" --version | tee "$work/version.txt"
grep -q "$version" "$work/version.txt" || { echo "deco --version does not say $version" >&2; exit 1; }
"$tool" decode samples/deco-sample.dstream -o "$work/decoded" >/dev/null
"$build/bin/deco" decode samples/deco-sample.dstream -o "$work/expected" >/dev/null
for file in "$work/expected"/*; do
  cmp "$file" "$work/decoded/$(basename "$file")" || { echo "the unpacked deco decodes differently" >&2; exit 1; }
done
echo "== packages passed: $(ls "$work/decoded" | tr '\n' ' ')=="
