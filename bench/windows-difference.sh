#!/usr/bin/env bash
# How far the Windows build's results lie from this build's: each shipped
# example and the expected complete run of the tests, run by build/release/zapata
# and by build/windows-release/zapata.exe through Wine, compared file by file
# with platform-difference.py. Usage: bench/windows-difference.sh [WORKDIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d)}
export WINEPREFIX=${WINEPREFIX:-$here/build/release/wineprefix} WINEDEBUG=-all
for input in "$here"/examples/*.txt "$here"/tests/fixtures/golden/complete-run/input.txt; do
  name=$(basename "$(dirname "$input")")-$(basename "$input" .txt)
  mkdir -p "$work/$name/linux" "$work/$name/windows"
  (cd "$work/$name/linux" && "$here/build/release/zapata" < "$input" > stdout.txt)
  (cd "$work/$name/windows" && wine "$here/build/windows-release/zapata.exe" < "$input" > stdout.txt)
  echo "== ${input#"$here"/}"
  /usr/bin/python3 "$here/bench/platform-difference.py" "$work/$name/linux" "$work/$name/windows"
done
