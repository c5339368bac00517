#!/usr/bin/env bash
# Builds both example hosts outside the source tree against an installed
# deco under PREFIX (with pkg-config, then with CMake's find_package) and runs
# them on the sample stream. Used by test-host-side.sh and test-packages.sh.
#   scripts/check-examples.sh PREFIX
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prefix=$1
jobs=${DECO_JOBS:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample="$top/samples/deco-sample.dstream"
libdir=$(dirname "$(find "$prefix" -name 'libdeco.so' -print -quit)")
# No LD_LIBRARY_PATH: the examples must find the library through their run path.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
unset LD_LIBRARY_PATH

# A picture file of the expected size: the PPM header, then 3 bytes a pixel.
check_ppm() {
  local file=$1 width=$2 height=$3
  local expected=$(( ${#width} + ${#height} + 9 + width * height * 3 ))
  if [ "$(head -c 2 "$file")" != "P6" ] || [ "$(stat -c %s "$file")" -ne "$expected" ]; then
    echo "$file is not a $width x $height PPM" >&2
    exit 1
  fi
}

# The examples' sources alone, copied where the source tree is out of reach.
cp -r "$top/examples" "$work/examples"
run_examples() {
  local bin=$1
  echo "-- minimal_host"
  timeout 120 "$bin/minimal_host" "$sample" "$work/minimal.ppm" --speed 4 | tee "$work/minimal.txt"
  check_ppm "$work/minimal.ppm" 352 288
  grep -Eq '^pictures decoded +[1-9]' "$work/minimal.txt" || { echo "minimal_host decoded nothing" >&2; exit 1; }
  grep -Eq '^pictures handed out +[1-9]' "$work/minimal.txt" || { echo "minimal_host showed nothing" >&2; exit 1; }
  echo "-- wall_host"
  timeout 120 "$bin/wall_host" "$work/wall.ppm" "$sample" --speed 4 | tee "$work/wall.txt"
  check_ppm "$work/wall.ppm" 704 576
  # Every one of the 16 channels took all the sample's units.
  units=$(awk '/^units taken/ {print $3}' "$work/minimal.txt")
  fed=$(awk '$1 ~ /^[0-9]+$/ && $2 == '"$units"' {n++} END {print n + 0}' "$work/wall.txt")
  [ "$fed" -eq 16 ] || { echo "wall_host: $fed of 16 channels took all $units units" >&2; exit 1; }
}

echo "== examples with pkg-config =="
echo "deco $(pkg-config --modversion deco) from $(pkg-config --variable=prefix deco)"
[ "$(pkg-config --modversion deco)" = "$(sed -n 's/^project(deco VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")" ]
make -s -C "$work/examples" CC=cc
run_examples "$work/examples"

echo "== examples with find_package(deco) =="
rm -f "$work/examples/minimal_host" "$work/examples/wall_host"
cmake -S "$work/examples" -B "$work/examples-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/examples-build" -j "$jobs"
run_examples "$work/examples-build"
