#!/usr/bin/env bash
# The host's side: installs the library into a temporary prefix, builds both
# example hosts outside the source tree against that install (with
# pkg-config and with CMake's find_package, scripts/check-examples.sh), runs
# them on the sample stream, installs the Python binding into a virtual
# environment as python/README.md says and runs its tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
jobs=${DECO_JOBS:-$(nproc)}
build="$top/build-host-side"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

echo "== host side: build and install into a temporary prefix =="
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDECO_WERROR=ON -DDECO_BUILD_TESTS=OFF -DDECO_BUILD_BENCH=OFF \
  -DDECO_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target deco
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libdeco.so' -print -quit)")

bash scripts/check-examples.sh "$prefix"

echo "== host side: Python binding =="
# The steps of python/README.md: a virtual environment over Debian's Python,
# which sees Debian's numpy, pytest and setuptools, and pip without a package
# index or build isolation; in a copy, so that the source tree stays clean.
cp -r "$top/python" "$work/python"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
python="$work/venv/bin/python"
"$python" -m pip install --quiet --no-index --no-build-isolation --cache-dir "$work/pip-cache" "$work/python"
status=0
(cd "$work" && DECO_LIBRARY="$libdir/libdeco.so" DECO_INCLUDE_DIR="$prefix/include" \
  timeout 300 "$python" -m pytest -q -p no:cacheprovider "$top/python/tests") || status=$?
if [ "$status" -eq 5 ]; then
  echo "pytest collected no tests from python/tests" >&2
  exit 1
fi
[ "$status" -eq 0 ] || exit "$status"
echo "== host side passed =="
