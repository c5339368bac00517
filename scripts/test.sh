#!/usr/bin/env bash
# Builds and tests every configuration, warnings being errors: Release 64-bit,
# Release 32-bit and Debug with AddressSanitizer and UndefinedBehaviorSanitizer;
# then the tests where threads meet under ThreadSanitizer (clang), the
# installed library with the example hosts and the Python binding, the
# Debian packages, the Windows DLLs (32-bit and 64-bit) under Wine, the
# aarch64 build under qemu-user, a Valgrind run of the sample decode, and the
# fuzz gate (corpus replay and fixed-seed runs).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
export DECO_DEPS_CHECKED=1
jobs=$(nproc)

# Tests to run, as a ctest regular expression; all when empty.
only=""
run_config() {
  local name=$1; shift
  echo "== $name =="
  cmake -S . -B "build-$name" -DDECO_WERROR=ON "$@" >/dev/null
  cmake --build "build-$name" -j "$jobs"
  ctest --test-dir "build-$name" -j "$jobs" --output-on-failure --timeout 600 ${only:+-R "$only"}
}

run_config release64 -DCMAKE_BUILD_TYPE=Release
run_config release32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 \
  -DDECO_BUILD_BENCH=OFF -DDECO_BUILD_TOOLS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_ALSA=ON
run_config sanitize -DCMAKE_BUILD_TYPE=Debug -DDECO_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
only='^(Audio|Alsa\.|Threads\.)'
run_config tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDECO_BUILD_BENCH=OFF -DDECO_BUILD_TOOLS=OFF \
  "-DCMAKE_C_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer"
only=""
echo "== host side =="
bash scripts/test-host-side.sh
echo "== packages =="
bash scripts/test-packages.sh
echo "== windows =="
bash scripts/test-windows.sh
echo "== aarch64 =="
bash scripts/test-aarch64.sh build-release64
echo "== valgrind =="
bash scripts/valgrind.sh build-release64
echo "== fuzzing =="
bash scripts/fuzz.sh
echo "== all configurations passed =="
