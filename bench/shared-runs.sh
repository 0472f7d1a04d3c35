#!/bin/sh
# Analyses sharing the machine, each in an empty working directory with the
# console sent to a file; prints the wall time of each run in seconds
# (/usr/bin/time). The example input unless another is given.
#
#   bench/shared-runs.sh pair    two at once on CPUs 0 and 1, after one alone there
#   bench/shared-runs.sh three   three default runs at once, after one alone
#   bench/shared-runs.sh busy    a default run beside a busy loop on every CPU,
#                                then one on one thread beside the same
#
#   ZAPATA=build/release/zapata bench/shared-runs.sh three [input.txt]
#   ZAPATA_ARGS=--boundary=pml bench/shared-runs.sh pair   (options for every run)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
zapata=${ZAPATA:-$root/build/release/zapata}
case $zapata in /*) ;; *) zapata=$PWD/$zapata ;; esac
if [ ! -x "$zapata" ]; then
  echo "shared-runs.sh: no executable at $zapata (set ZAPATA)" >&2
  exit 1
fi
what=${1:-three}
input=${2:-$root/examples/faja-2m-dos-estratos.txt}
case $input in /*) ;; *) input=$PWD/$input ;; esac

# once [COMMAND PREFIX ...]: one analysis, bounded at 300 s; prints its wall time.
once() {
  work=$(mktemp -d)
  (cd "$work" && timeout 300 /usr/bin/time -f %e -o time.txt "$@" "$zapata" ${ZAPATA_ARGS:-} <"$input" >console.txt 2>/dev/null) || true
  tail -n 1 "$work/time.txt"
  rm -rf "$work"
}

# together N [COMMAND PREFIX ...]: N analyses started at once; their wall times.
together() {
  n=$1
  shift
  out=$(mktemp -d)
  k=0
  while [ $k -lt "$n" ]; do
    once "$@" >"$out/$k" &
    k=$((k + 1))
  done
  wait
  cat "$out"/* | tr '\n' ' '
  echo
  rm -rf "$out"
}

case $what in
pair)
  echo "alone on CPUs 0,1: $(once taskset -c 0,1)"
  echo "two at once there: $(together 2 taskset -c 0,1)"
  ;;
three)
  echo "alone: $(once env)"
  echo "three at once: $(together 3 env)"
  ;;
busy)
  pids=""
  k=0
  while [ $k -lt "$(nproc)" ]; do
    (while :; do :; done) &
    pids="$pids $!"
    k=$((k + 1))
  done
  trap 'kill $pids 2>/dev/null' EXIT
  sleep 0.5
  echo "default beside the loops: $(once env)"
  echo "one thread beside the loops: $(once env OMP_NUM_THREADS=1)"
  ;;
*)
  echo "shared-runs.sh: pair, three or busy" >&2
  exit 2
  ;;
esac
