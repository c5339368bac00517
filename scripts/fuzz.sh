#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), runs each for FUZZ_SECONDS (default 180) from
# the seed corpus in fuzz/corpus, then replays every corpus file. Fails on
# any finding. Crashes are kept in build-fuzz/findings/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${FUZZ_SECONDS:-180}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DDECO_BUILD_FUZZ=ON -DDECO_BUILD_TESTS=OFF \
  -DDECO_BUILD_BENCH=OFF -DDECO_BUILD_TOOLS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build-fuzz/findings
for target in fuzz_stream fuzz_api fuzz_adpcm fuzz_lifecycle; do
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  cp -n fuzz/corpus/$target/* "$work"/ 2>/dev/null || true
  echo "== $target: fuzzing for ${seconds}s =="
  # rss_limit_mb=0 lifts libFuzzer's memory cap: a huge ring request must be
  # refused by the library itself, not by the fuzzer.
  ./build-fuzz/bin/$target "$work" -max_total_time="$seconds" -rss_limit_mb=0 -timeout=30 \
    -artifact_prefix=build-fuzz/findings/$target- -print_final_stats=1 2>build-fuzz/$target.log || {
      tail -n 60 build-fuzz/$target.log; echo "$target: finding, see build-fuzz/findings"; exit 1; }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' build-fuzz/$target.log || true
  echo "corpus: $(ls "$work" | wc -l) inputs"
  echo "== $target: replaying fuzz/corpus =="
  ./build-fuzz/bin/${target}_replay fuzz/corpus/$target
done
echo "== fuzzing: no findings =="
