#!/usr/bin/env bash
# Single-threaded decoding speed of deco against FFmpeg on the same H.263
# bits, then the 64-channel wall on 1, 2, 4 and 8 host threads.
#   scripts/compare-speed.sh [BUILD_DIR] [WORK_DIR]
# Streams are made with ffmpeg and imported with the deco tool. For each
# stream, ROUNDS rounds alternate one run of the in-process comparison
# (deco_vs_ffmpeg_h263: deco and libavcodec's decoder, INNER passes each,
# alternating) with one run of ffmpeg's command line; every figure printed
# is the median over the rounds, and each ratio is taken within a round
# before the median, so that the machine's drift cancels. Each round also
# measures how much of its core the run gets (deco_core_share), as the
# host's own load narrows the core at times and moves the ratios.
# Environment: ROUNDS (5), INNER (3), CLI_LOOPS (4: the command line reads
# the stream that many times over, as its timer counts milliseconds),
# SECONDS_OF_VIDEO (10), WALL_PICTURES (100 per channel), WALL_PASSES (5),
# SKIP_WALL=1, SKIP_SINGLE=1.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-rel}
work=${2:-$build/speed}
rounds=${ROUNDS:-5}
inner=${INNER:-3}
loops=${CLI_LOOPS:-4}
seconds=${SECONDS_OF_VIDEO:-10}
wall_pictures=${WALL_PICTURES:-100}
wall_passes=${WALL_PASSES:-5}
mkdir -p "$work"

for program in deco deco_decode_speed deco_vs_ffmpeg_h263 deco_core_share; do
  if [[ ! -x $build/bin/$program ]]; then
    echo "compare-speed: $build/bin/$program is missing (libavcodec-dev and libbenchmark-dev are needed)" >&2
    exit 1
  fi
done

camera="color=c=gray:s=704x576:r=25[bg];testsrc2=s=176x144:r=25[fg];[bg][fg]overlay=x='mod(t*40,528)':y=200"
# name  size  quantiser  lavfi graph
cases=(
  "qcif-q2        176x144 2  testsrc2=size=176x144:rate=25"
  "qcif-q5        176x144 5  testsrc2=size=176x144:rate=25"
  "qcif-q12       176x144 12 testsrc2=size=176x144:rate=25"
  "cif-q2         352x288 2  testsrc2=size=352x288:rate=25"
  "cif-q5         352x288 5  testsrc2=size=352x288:rate=25"
  "cif-q12        352x288 12 testsrc2=size=352x288:rate=25"
  "4cif-q2        704x576 2  testsrc2=size=704x576:rate=25"
  "4cif-q5        704x576 5  testsrc2=size=704x576:rate=25"
  "4cif-q12       704x576 12 testsrc2=size=704x576:rate=25"
  "cif-mandelbrot 352x288 5  mandelbrot=size=352x288:rate=25"
  "4cif-mandelbrot 704x576 5 mandelbrot=size=704x576:rate=25"
  "cif-noise      352x288 4  testsrc2=size=352x288:rate=25,noise=alls=24:allf=t"
  "4cif-camera    704x576 5  $camera"
  "4cif-cam-noise  704x576 4  $camera,noise=alls=6:allf=t"
  "cif-intra-noise 352x288 1 color=c=gray:s=352x288:r=25,noise=alls=100:allf=t"
  "cif-intra-only  352x288 1 color=c=gray:s=352x288:r=25,noise=alls=100:allf=t"
  "4cif-noise-q31  704x576 31 color=c=gray:s=704x576:r=25,noise=alls=40:allf=t"
  "cif-cellauto    352x288 2 cellauto=s=352x288:rate=25:rule=110"
  "cif-sierpinski  352x288 3 sierpinski=s=352x288:rate=25"
  "cif-life        352x288 5 life=s=352x288:rate=25:mold=10:ratio=0.2"
  "cif-spectrum    352x288 2 colorspectrum=size=352x288:rate=25,rotate=0.3*t"
)
# Encoder options beyond the quantiser: the camera with sensor noise has
# some 4-vector macroblocks, the intra noise short GOPs (4, and 1: every
# picture intra), the low-rate noise one intra picture in ten seconds.
declare -A encoder_options=(
  [4cif-cam-noise]="-flags +mv4"
  [cif-intra-noise]="-g 4"
  [cif-intra-only]="-g 1"
  [4cif-noise-q31]="-g 250"
)

median() { sort -g | awk '{v[NR]=$1} END{if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
field() { sed -n "s|.* $1=\([0-9.]*\).*|\1|p" <<<"$2"; }

# The 8000 Hz test signal for the streams with audio: a gliding tone with a little noise.
wav=$work/speech.wav
if [[ ! -s $wav ]]; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "aevalsrc='0.4*sin(2*PI*(300+200*sin(PI*t))*t)+0.05*(random(0)-0.5)':s=8000:d=$seconds" -ac 1 "$wav"
fi

# make_stream NAME SIZE QUANTISER GRAPH: NAME.h263, NAME.dstream and NAME-audio.dstream.
make_stream() {
  local name=$1 size=$2 q=$3 graph=$4
  if [[ ! -s $work/$name-audio.dstream ]]; then
    local options
    read -r -a options <<<"${encoder_options[$name]:-}"
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$graph" -t "$seconds" \
      -c:v h263 -qscale:v "$q" "${options[@]}" -f h263 "$work/$name.h263"
    "$build/bin/deco" import --h263 "$work/$name.h263" --size "$size" --rate 25 -o "$work/$name.dstream" >/dev/null
    "$build/bin/deco" import --h263 "$work/$name.h263" --wav "$wav" --size "$size" --rate 25 \
      -o "$work/$name-audio.dstream" >/dev/null
  fi
}

# Pictures per second of one run of ffmpeg's command line, decoding to nothing.
ffmpeg_cli_rate() {
  local out frames rtime
  out=$(ffmpeg -hide_banner -nostats -threads 1 -benchmark -stream_loop "$((loops - 1))" -i "$1" \
          -threads 1 -f null - 2>&1)
  frames=$(sed -n 's/^frame= *\([0-9]*\).*/\1/p' <<<"$out" | tail -1)
  rtime=$(sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p' <<<"$out" | tail -1)
  awk -v n="$frames" -v t="$rtime" 'BEGIN{printf "%.1f", n/t}'
}

if [[ ${SKIP_SINGLE:-0} != 1 ]]; then
  echo "One thread; pictures/s, medians of $rounds alternating rounds (load average $(cut -d' ' -f1 /proc/loadavg))"
  printf '%-16s %-8s %3s %6s %10s %10s %8s %10s %8s %5s\n' stream size q pics deco/s lib/s "vs lib" cli/s "vs cli" core
  for line in "${cases[@]}"; do
    read -r name size q graph <<<"$line"
    make_stream "$name" "$size" "$q" "$graph"
    decos=() libs=() libratios=() clis=() cliratios=() cores=()
    for _ in $(seq "$rounds"); do
      cores+=("$(field 'adds/cycle' " $("$build/bin/deco_core_share" 50)")")
      result=$("$build/bin/deco_vs_ffmpeg_h263" "$work/$name.h263" "$work/$name.dstream" "$inner")
      deco=$(field 'deco/s' "$result")
      cli=$(ffmpeg_cli_rate "$work/$name.h263")
      decos+=("$deco")
      libs+=("$(field 'ffmpeg/s' "$result")")
      libratios+=("$(field ratio "$result")")
      clis+=("$cli")
      cliratios+=("$(awk -v d="$deco" -v c="$cli" 'BEGIN{print d/c}')")
    done
    pictures=$(field pictures "$result")
    printf '%-16s %-8s %3s %6s %10.0f %10.0f %8.2f %10.0f %8.2f %5.2f\n' "$name" "$size" "$q" "$pictures" \
      "$(printf '%s\n' "${decos[@]}" | median)" "$(printf '%s\n' "${libs[@]}" | median)" \
      "$(printf '%s\n' "${libratios[@]}" | median)" "$(printf '%s\n' "${clis[@]}" | median)" \
      "$(printf '%s\n' "${cliratios[@]}" | median)" "$(printf '%s\n' "${cores[@]}" | median)"
  done
  echo "vs lib: deco over libavcodec's decoder in the same process; vs cli: over ffmpeg -f null (above 1: deco is faster)"
  echo "core: independent adds a cycle the run's thread got (deco_core_share, median of the rounds); where it"
  echo "falls, the host has narrowed the core and deco, which keeps more instructions in flight, loses more"
  if [[ -x $build/bin/deco_vs_ffmpeg_adpcm ]]; then
    echo
    echo "ADPCM, 32 kbit/s, one thread; samples/s, medians"
    "$build/bin/deco_vs_ffmpeg_adpcm" "$((rounds * inner))"
  fi
fi

if [[ ${SKIP_WALL:-0} != 1 ]]; then
  echo
  echo "Wall: 64 channels, $wall_pictures pictures each, 10-slot rings; medians of $wall_passes passes"
  # Other work on the machine takes cores from the wide runs: say how much there was.
  echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
  printf '%-8s %-6s %7s %12s %8s %14s %6s\n' size audio threads pictures/s speedup "cpu us/picture" cores
  for name in cif-q5 4cif-q5; do
    for stream in "$name" "$name-audio"; do
      "$build/bin/deco_decode_speed" "$work/$stream.dstream" --channels 64 --threads 1,2,4,8 \
        --pictures "$wall_pictures" --passes "$wall_passes" |
        while read -r line; do
          printf '%-8s %-6s %7s %12.0f %8.2f %14.2f %6.2f\n' "$(awk '{print $2}' <<<"$line")" \
            "$(sed -n 's/.* audio=\([a-z]*\).*/\1/p' <<<"$line")" "$(field threads "$line")" \
            "$(field 'pictures/s' "$line")" "$(field speedup "$line")" "$(field 'cpu_us/picture' "$line")" \
            "$(field cores "$line")"
        done
    done
  done
  echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "speedup: over one thread, within each pass; cpu us/picture: the process's CPU time (all threads);"
  echo "cores: CPU time over wall time, the processors the run had"
fi
