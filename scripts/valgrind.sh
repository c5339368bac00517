#!/usr/bin/env bash
# Valgrind's memcheck over a decode of the sample stream: no error, no leak.
# Usage: scripts/valgrind.sh BUILD_DIR (a build with the deco tool in bin/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/valgrind.sh BUILD_DIR}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect --track-origins=yes \
  "$build/bin/deco" decode "$top/samples/deco-sample.dstream" -o "$out"
echo "valgrind: the sample decodes with no memory error and no leak"
