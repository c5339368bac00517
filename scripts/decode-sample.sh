#!/usr/bin/env bash
# Installs missing Debian packages, builds the library and the deco tool and
# decodes the sample stream into out/ (Y4M, WAV, overlay JSON lines, PNG).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j4
build/bin/deco decode samples/deco-sample.dstream -o out/
ls -l out/
