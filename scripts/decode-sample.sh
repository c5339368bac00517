#!/usr/bin/env bash
# Installs the missing Debian packages that building and running the library
# and the tool need (not those of the tests), builds the library and the deco
# tool and decodes the sample stream into out/ (Y4M, WAV, overlay JSON lines,
# PNG). DECO_JOBS sets the parallel build jobs (default: the processors).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh --build-only
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDECO_BUILD_TESTS=OFF -DDECO_BUILD_BENCH=OFF >/dev/null
cmake --build build -j "${DECO_JOBS:-$(nproc)}" --target deco_tool
build/bin/deco decode samples/deco-sample.dstream -o out/
ls -l out/
