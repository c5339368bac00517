# Shared by the tool's test scripts: sourced after the arguments are read.
# Exit status 77 (skipped) when ffmpeg or sox is missing.
for program in ffmpeg sox; do
  command -v "$program" >/dev/null || { echo "$program is not installed"; exit 77; }
done

fail() { echo "FAIL: $*"; exit 1; }

make_h263() {  # size seconds out
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$1:rate=25:duration=$2" \
    -c:v h263 -qscale:v 5 -f h263 "$3" || fail "ffmpeg cannot make $3"
}

# Fails when a temporary output file is left anywhere under the folder.
no_temp_files() {  # folder what
  local left; left=$(find "$1" -name '.*.part*' | head -1)
  [ -z "$left" ] || fail "$2 left the temporary file $left"
}
