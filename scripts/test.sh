#!/usr/bin/env bash
# Builds and tests every configuration, warnings being errors, one stage
# after another; `scripts/test.sh tsan windows` runs the stages named, in
# that order, and `scripts/test.sh --list` lists them. DECO_JOBS sets the
# parallel jobs of every script (default: the processors).
#
#   release64  Release 64-bit, every test
#   release32  Release 32-bit (-m32), the library's tests
#   sanitize   Debug with AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan       the tests where threads meet, under ThreadSanitizer (clang)
#   host-side  the installed library with the example hosts and the Python binding
#   packages   the Debian packages, unpacked into a throw-away root, with the examples
#   windows    the Windows DLLs (32-bit and 64-bit) under Wine
#   aarch64    the aarch64 build under qemu-user, digests against x86-64
#   valgrind   Valgrind over a decode of the sample (uses release64's build)
#   fuzz       the fuzz gate: corpus replay and fixed-seed runs
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
stages=(release64 release32 sanitize tsan host-side packages windows aarch64 valgrind fuzz)
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${stages[@]}"
  exit 0
fi
for stage in "$@"; do
  if [[ " ${stages[*]} " != *" $stage "* ]]; then
    echo "scripts/test.sh: no stage '$stage'; the stages are: ${stages[*]}" >&2
    exit 2
  fi
done
[ $# -gt 0 ] || set -- "${stages[@]}"

bash scripts/install-deps.sh
export DECO_DEPS_CHECKED=1
export DECO_JOBS=${DECO_JOBS:-$(nproc)}
jobs=$DECO_JOBS

build_config() {  # build_config NAME CMAKE_ARGUMENTS...
  local name=$1; shift
  cmake -S . -B "build-$name" -DDECO_WERROR=ON "$@" >/dev/null
  cmake --build "build-$name" -j "$jobs"
}
test_config() {  # test_config NAME [CTEST_ARGUMENTS...]
  local name=$1; shift
  ctest --test-dir "build-$name" -j "$jobs" --output-on-failure --timeout 600 "$@"
}

release64_args=(-DCMAKE_BUILD_TYPE=Release)
stage_release64() {
  build_config release64 "${release64_args[@]}"
  test_config release64
}
stage_release32() {
  build_config release32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 \
    -DDECO_BUILD_BENCH=OFF -DDECO_BUILD_TOOLS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_ALSA=ON
  test_config release32
}
stage_sanitize() {
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  build_config sanitize -DCMAKE_BUILD_TYPE=Debug -DDECO_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags"
  test_config sanitize
}
stage_tsan() {
  local flags="-fsanitize=thread -fno-omit-frame-pointer"
  build_config tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DDECO_BUILD_BENCH=OFF -DDECO_BUILD_TOOLS=OFF "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags"
  test_config tsan -R '^(Audio|Alsa\.|Threads\.)'
}
stage_host_side() { bash scripts/test-host-side.sh; }
stage_packages() { bash scripts/test-packages.sh; }
stage_windows() { bash scripts/test-windows.sh; }
stage_aarch64() { bash scripts/test-aarch64.sh build-release64; }
stage_valgrind() {
  build_config release64 "${release64_args[@]}"
  bash scripts/valgrind.sh build-release64
}
stage_fuzz() { bash scripts/fuzz.sh; }

for stage in "$@"; do
  echo "== $stage =="
  "stage_${stage//-/_}"
done
echo "== passed: $* =="
