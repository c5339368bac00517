#!/usr/bin/env bash
# Builds the Windows deco.dll with MinGW-w64, 32-bit and 64-bit, checks their
# exports and imports, and runs the host test under Wine. The same host test,
# built for Linux (64-bit and 32-bit), decodes the same stream files; the
# digests of every picture and PCM area must agree across all four.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
jobs=${DECO_JOBS:-$(nproc)}
out="$top/build-windows"
mkdir -p "$out"

expected=$(sed -n '/global:/,/local:/p' src/api/exports.map | grep -o '[A-Za-z_][A-Za-z0-9_]*;' | tr -d ';' | sort)
defined=$(sed -n '/^EXPORTS/,$p' src/api/deco.def | tail -n +2 | awk 'NF {print $1}' | sort)
if [ "$defined" != "$expected" ]; then
  echo "src/api/deco.def does not list the names of src/api/exports.map:" >&2
  diff <(echo "$expected") <(echo "$defined") >&2 || true
  exit 1
fi
system_dll='^(kernel32|winmm|user32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'

# Builds deco.dll and the host test for one MinGW-w64 target (win32, win64)
# and checks the DLL's exports and every binary's imports.
windows_build() {
  local name=$1 triple=$2
  local dir="$out/$name"
  echo "== windows: build the $name deco.dll =="
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-${triple%%-*}.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DDECO_WERROR=ON >/dev/null
  cmake --build "$dir" -j "$jobs"
  local dll="$dir/bin/deco.dll"
  echo "== windows: $name exports and imports =="
  exported=$($triple-objdump -p "$dll" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
  if [ "$exported" != "$expected" ]; then
    echo "the $name deco.dll exports other names than src/api/exports.map (< expected, > exported):" >&2
    diff <(echo "$expected") <(echo "$exported") >&2 || true
    exit 1
  fi
  echo "deco.dll ($name) exports the $(echo "$expected" | wc -l) names of src/api/exports.map, undecorated"
  # The C header test links deco.dll through the import library; the host
  # test loads it by name.
  for binary in "$dll" "$dir/bin/deco_host_test.exe" "$dir/bin/deco_c_header_test.exe"; do
    imports=$($triple-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')
    others=$(echo "$imports" | grep -viE "$system_dll" | grep -vx 'deco.dll' || true)
    if [ -n "$others" ]; then
      echo "$(basename "$binary") ($name) imports from DLLs that are not system DLLs: $others" >&2
      exit 1
    fi
    echo "$(basename "$binary") ($name) imports only from: $(echo "$imports" | tr '\n' ' ')"
  done
}
windows_build win32 i686-w64-mingw32
windows_build win64 x86_64-w64-mingw32

echo "== windows: Linux builds of the host test =="
linux_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DDECO_WERROR=ON -DDECO_BUILD_BENCH=OFF -DDECO_BUILD_TOOLS=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target deco deco_host_test make_test_streams
}
linux_build "$out/linux64"
linux_build "$out/linux32" -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_DISABLE_FIND_PACKAGE_ALSA=ON
streams="$out/streams"
rm -rf "$streams" && mkdir -p "$streams"
"$out/linux64/bin/make_test_streams" "$streams"
# And the sample: ffmpeg's inter pictures with half-pixel vectors, and ADPCM.
cp samples/deco-sample.dstream "$streams/"
stream_files=()
for file in "$streams"/*.dstream; do stream_files+=("../../streams/$(basename "$file")"); done

run_linux() {
  local dir=$1
  (cd "$dir/bin" && timeout 120 ./deco_host_test "$dir/lib/libdeco.so" "${stream_files[@]}") >"$out/digests-$(basename "$dir").txt"
}
run_linux "$out/linux64"
run_linux "$out/linux32"

# Runs the C header test and the host test of one build under Wine, with
# a Wine prefix of the build's word size.
run_wine() {
  local name=$1 arch=$2
  local dir="$out/$name"
  echo "== windows: $name host test under Wine =="
  export WINEPREFIX="$out/wineprefix-$name" WINEARCH=$arch WINEDEBUG=-all
  # No Mono or Gecko installer prompts, no display and no sound driver: every
  # waveOutOpen fails, which the library must take in its stride.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv,winecoreaudio.drv=" DISPLAY=
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 wineboot -i
    timeout 120 wineserver -w
  fi
  if ! (cd "$dir/bin" && timeout 60 wine deco_c_header_test.exe); then
    echo "the C program linked through the $name import library failed under Wine" >&2
    exit 1
  fi
  local status=0
  (cd "$dir/bin" && timeout 180 wine deco_host_test.exe deco.dll "${stream_files[@]}") \
    >"$out/digests-$name.raw" || status=$?
  timeout 60 wineserver -w || true
  tr -d '\r' <"$out/digests-$name.raw" >"$out/digests-$name.txt"
  if [ $status -ne 0 ]; then
    echo "the $name host test failed under Wine (status $status)" >&2
    exit 1
  fi
  for linux in linux64 linux32; do
    if ! diff -u "$out/digests-$linux.txt" "$out/digests-$name.txt"; then
      echo "the $name DLL and the $linux build decode the stream files differently" >&2
      exit 1
    fi
  done
}
run_wine win32 win32
run_wine win64 win64
echo "$(wc -l <"$out/digests-win64.txt") unit digests agree between Windows 32-bit and 64-bit, Linux 64-bit and 32-bit"
