#!/bin/sh
# Complete analyses of the given inputs (default: examples/*.txt), each in an
# empty working directory with the console sent to a file; prints the wall time
# and the peak memory of each run as /usr/bin/time -v measures them. The first
# row is a run refused at set-up (grid too small), so before any field exists:
# its peak is what the process needs without the fields, for comparison.
#
#   bench/full-run.sh [input.txt ...]
#   ZAPATA=build/h3/zapata OMP_NUM_THREADS=2 bench/full-run.sh examples/faja-2m-dos-estratos.txt
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
zapata=${ZAPATA:-$root/build/release/zapata}
case $zapata in /*) ;; *) zapata=$PWD/$zapata ;; esac
if [ ! -x "$zapata" ]; then
  echo "full-run.sh: no executable at $zapata (set ZAPATA)" >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  set -- "$root"/examples/*.txt
fi

printf '%-32s %6s %10s %12s\n' input status "wall s" "peak KiB"

# run LABEL INPUT: one analysis in an empty directory, one row of the table.
run() {
  work=$(mktemp -d)
  status=0
  (cd "$work" && /usr/bin/time -v -o time.txt "$zapata" <"$2" >console.txt 2>stderr.txt) ||
    status=$?
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" |
    awk -F: '{ s = 0; for (k = 1; k <= NF; k++) s = s * 60 + $k; printf "%.2f", s }')
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  printf '%-32s %6s %10s %12s\n' "$1" "$status" "$wall" "$peak"
  rm -rf "$work"
}

# 25 m by 1.2 m: 21 columns, fewer than the model needs.
refused=$(mktemp)
printf '%s\n' 2.5 3 1.2 0.4375 1800 5e7 0.3 2000 1e8 0.25 5000 10 50000 >"$refused"
run "(grid refused, no fields)" "$refused"
rm -f "$refused"

for input in "$@"; do
  case $input in /*) ;; *) input=$PWD/$input ;; esac
  run "$(basename "$input")" "$input"
done
