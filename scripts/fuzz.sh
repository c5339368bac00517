#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer; the script target also with ThreadSanitizer).
#
#   scripts/fuzz.sh                 the gate: replays every file of fuzz/corpus,
#                                   then a short fixed-seed run per target, so
#                                   the same commit always passes or fails alike
#   scripts/fuzz.sh --long SECONDS  a campaign: every target for SECONDS from
#                                   fuzz/corpus (DECO_JOBS at once, default the
#                                   processors),
#                                   then what it found merged, minimised, into
#                                   fuzz/corpus for the next gate to replay
#
# Fails on any finding; a crashing input is kept in build-fuzz/findings/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
long=0
if [ "${1:-}" = --long ]; then
  long=${2:?usage: scripts/fuzz.sh [--long SECONDS]}
fi
jobs=${DECO_JOBS:-$(nproc)}

targets=(fuzz_stream fuzz_script fuzz_stream_large fuzz_api fuzz_adpcm fuzz_lifecycle fuzz_tool_readers)
# Gate runs per target: a few seconds each.
declare -A gate_runs=([fuzz_stream]=20000 [fuzz_stream_large]=2000 [fuzz_api]=20000 [fuzz_adpcm]=50000
                      [fuzz_lifecycle]=200 [fuzz_script]=3000 [fuzz_tool_readers]=8000)

build() {  # build DIR FLAGS
  local dir=$1
  # The per-pixel and per-sample code carries no coverage counters (the
  # sanitizers still check it): its branches say nothing about the stream.
  local flags="$2 -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
  flags+=" -fsanitize-coverage-ignorelist=$top/fuzz/coverage-ignore.txt"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DDECO_BUILD_FUZZ=ON -DDECO_FUZZ_HEAP=ON \
    -DDECO_WERROR=ON -DDECO_BUILD_TESTS=OFF -DDECO_BUILD_BENCH=OFF -DDECO_BUILD_TOOLS=OFF >/dev/null
  # The build does not know the list: a changed one rebuilds everything.
  local clean=()
  cmp -s fuzz/coverage-ignore.txt "$dir/coverage-ignore.txt" || clean=(--clean-first)
  cmake --build "$dir" -j "$jobs" "${clean[@]}"
  cp fuzz/coverage-ignore.txt "$dir/coverage-ignore.txt"
}
build build-fuzz "-fsanitize=fuzzer-no-link,address,undefined"
# Under ThreadSanitizer the inline counters of fuzzer-no-link would race
# between the script target's threads and be reported: libFuzzer is guided by
# the comparisons alone (its value profile), whose callbacks it keeps itself.
build build-fuzz-tsan "-fsanitize=thread -fsanitize-coverage=trace-cmp"

# The targets ask for huge rings on purpose; AddressSanitizer refuses them
# (the library must cope with a null) and warns each time. Those warnings are
# expected and stay out of what the gate prints.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
expected_warning='AddressSanitizer failed to allocate'
show_log() {  # show_log LOG: the end of a log without the expected warnings
  grep -v "$expected_warning" "$1" | tail -n 60
}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1
mkdir -p build-fuzz/findings

# Each program with its build: the script target twice.
programs=()
for target in "${targets[@]}"; do programs+=("build-fuzz:$target"); done
programs+=("build-fuzz-tsan:fuzz_script")

# run_fuzzer DIR TARGET LOG ARGUMENTS...: libFuzzer with the common options.
# rss_limit_mb=0 lifts libFuzzer's memory cap: a huge ring request must be
# refused by the library itself, not by the fuzzer.
run_fuzzer() {
  local dir=$1 target=$2 log=$3; shift 3
  local profile=()
  [ "$dir" = build-fuzz-tsan ] && profile=(-use_value_profile=1)
  "./$dir/bin/$target" "${profile[@]}" -rss_limit_mb=0 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$(basename "$dir")-$target-" "$@" 2>"$log" || {
      tail -n 60 "$log"; echo "$dir/$target: finding, see build-fuzz/findings"; return 1; }
}

stats() {  # stats LOG: executions, speed and coverage of a run
  local log=$1
  local runs speed cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  echo "${runs:-?} inputs, ${speed:-?}/s, ${cov:-cov: ?}"
}

if [ "$long" -eq 0 ]; then
  for program in "${programs[@]}"; do
    dir=${program%%:*} target=${program#*:}
    echo "== $dir/$target: replaying fuzz/corpus/$target =="
    replay_log="$dir/replay-$target.log"
    if ! "./$dir/bin/${target}_replay" "fuzz/corpus/$target" 2>"$replay_log"; then
      show_log "$replay_log"
      input=$(sed -n 's/^input //p' "$replay_log" | tail -n 1)
      echo "$dir/$target: the replay of fuzz/corpus/$target failed on ${input:-?}, see $replay_log"
      exit 1
    fi
    refused=$(grep -c "$expected_warning" "$replay_log" || true)
    [ "$refused" -eq 0 ] || echo "$refused huge allocations refused, as expected"
    # New inputs go to a scratch folder, never into fuzz/corpus.
    scratch="$dir/gate/$target"
    rm -rf "$scratch" && mkdir -p "$scratch"
    runs=${gate_runs[$target]}
    echo "== $dir/$target: $runs inputs from seed 1 =="
    run_fuzzer "$dir" "$target" "$dir/gate-$target.log" -seed=1 -runs="$runs" "$scratch" "fuzz/corpus/$target"
    echo "$(stats "$dir/gate-$target.log")"
  done
  echo "== fuzzing: no findings =="
  exit 0
fi

parallel=$jobs
campaign() {  # campaign DIR TARGET
  local dir=$1 target=$2
  local work="$dir/campaign/$target"
  mkdir -p "$work"
  run_fuzzer "$dir" "$target" "$dir/campaign-$target.log" -max_total_time="$long" "$work" "fuzz/corpus/$target"
}
echo "== fuzzing every target for ${long}s, $parallel at once =="
failed=0
for program in "${programs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || failed=1; done
  campaign "${program%%:*}" "${program#*:}" &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
for program in "${programs[@]}"; do
  dir=${program%%:*} target=${program#*:}
  echo "$dir/$target: $(stats "$dir/campaign-$target.log")"
done
# Only inputs that add coverage join fuzz/corpus, each as small as found.
for target in "${targets[@]}"; do
  before=$(ls "fuzz/corpus/$target" | wc -l)
  found=()
  for dir in build-fuzz build-fuzz-tsan; do
    [ -d "$dir/campaign/$target" ] && found+=("$dir/campaign/$target")
  done
  "./build-fuzz/bin/$target" -merge=1 -rss_limit_mb=0 -timeout=30 "fuzz/corpus/$target" "${found[@]}" \
    2>"build-fuzz/merge-$target.log" || { tail -n 20 "build-fuzz/merge-$target.log"; failed=1; }
  echo "fuzz/corpus/$target: $before -> $(ls "fuzz/corpus/$target" | wc -l) inputs"
done
[ "$failed" -eq 0 ] || { echo "== fuzzing: findings, see build-fuzz/findings =="; exit 1; }
echo "== fuzzing: no findings =="
