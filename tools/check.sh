#!/usr/bin/env bash
# Builds zapata and runs every test: the optimised build, the Windows build
# (its package, and the process tests run on it through Wine), the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the threads
# (the identity tables, the team and the record writer) under clang's
# ThreadSanitizer, and a bounded fuzzing run of the answer reader. Usage: tools/check.sh [--quick]  (--quick: optimised build only)
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/install-deps.sh

cmake --preset release
cmake --build --preset release
ctest --preset release

if [ "${1:-}" = "--quick" ]; then
  exit 0
fi

cmake --preset windows-release
cmake --build --preset windows-release
cpack --preset windows
ctest --preset windows

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan

if [ -x tools/fuzz.sh ]; then
  tools/fuzz.sh "${ZAPATA_FUZZ_SECONDS:-60}"
fi
