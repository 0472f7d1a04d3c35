#!/usr/bin/env bash
# Bounded fuzzing run of the answer reader. Builds the harness with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer into build/fuzz,
# runs it for SECONDS (default 60) on a copy of the seed corpus, prints the
# number of executions, and exits non-zero when the fuzzer finds a crash.
# Usage: tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
out=build/fuzz
mkdir -p "$out/corpus" "$out/artifacts"

# Only the reader is linked: it needs neither the record writer nor the set-up.
clang++ -std=c++20 -O1 -g -ffp-contract=off -fno-fast-math -Wall -Wextra \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
  -I. driver/dialogue.cpp fuzz/fuzz_answers.cpp -o "$out/fuzz_answers"

cp fuzz/corpus/* "$out/corpus/"

status=0
"$out/fuzz_answers" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus" 2>"$out/fuzz.log" || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz.log" | tail -n 1)
echo "fuzz_answers: ${executions:-unknown} executions in ${seconds} s (log: $out/fuzz.log)"
if [ "$status" -ne 0 ]; then
  echo "fuzz_answers: the fuzzer stopped with status $status; inputs in $out/artifacts/" >&2
  tail -n 40 "$out/fuzz.log" >&2
fi
exit "$status"
