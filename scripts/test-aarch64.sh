#!/usr/bin/env bash
# Builds the library and its tests for 64-bit Arm with clang and Debian's
# cross libraries (the portable kernels and transforms), runs the tests under
# qemu-user, and checks that the host test's digests of the test streams
# equal those of the x86-64 build in X86_BUILD (default build-release64,
# configured and built here when it lacks the host test).
#   scripts/test-aarch64.sh [X86_BUILD]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${DECO_JOBS:-$(nproc)}
x86=${1:-build-release64}
arm=build-aarch64
emulate=(qemu-aarch64 -L /usr/aarch64-linux-gnu)

echo "== aarch64: build =="
cmake -S . -B "$arm" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DDECO_WERROR=ON -DDECO_BUILD_BENCH=OFF -DDECO_BUILD_TOOLS=OFF >/dev/null
cmake --build "$arm" -j "$jobs"

echo "== aarch64: tests under qemu-user =="
# The soak run's resident-memory check measures the emulator, not the
# library, so it stays with the native builds.
ctest --test-dir "$arm" -j "$jobs" --output-on-failure --timeout 600 -E '^soak_brief$'

echo "== aarch64: digests against x86-64 =="
if [ ! -x "$x86/bin/deco_host_test" ] || [ ! -x "$x86/bin/make_test_streams" ]; then
  cmake -S . -B "$x86" -DCMAKE_BUILD_TYPE=Release -DDECO_WERROR=ON >/dev/null
  cmake --build "$x86" -j "$jobs" --target deco deco_host_test make_test_streams
fi
streams="$arm/digest-streams"
rm -rf "$streams" && mkdir -p "$streams"
"$x86/bin/make_test_streams" "$streams"
# The sample too: ffmpeg's inter pictures with half-pixel vectors, and ADPCM.
"$x86/bin/deco_host_test" "$x86/lib/libdeco.so" "$streams"/*.dstream samples/deco-sample.dstream \
  >"$arm/digests-x86_64.txt"
"${emulate[@]}" "$arm/bin/deco_host_test" "$arm/lib/libdeco.so" "$streams"/*.dstream samples/deco-sample.dstream \
  >"$arm/digests-aarch64.txt"
if ! diff -u "$arm/digests-x86_64.txt" "$arm/digests-aarch64.txt"; then
  echo "the aarch64 build decodes the test streams differently from x86-64" >&2
  exit 1
fi
echo "$(wc -l <"$arm/digests-aarch64.txt") unit digests agree between aarch64 and x86-64"
