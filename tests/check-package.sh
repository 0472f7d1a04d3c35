#!/bin/sh
# The Windows package unpacked in a directory of its own, and its program run
# there on an example: the program, the README, the examples and the manual
# page are in it, every document the README and the pages of doc/ link, and
# every tool the manual page names; the run leaves its three result files. The
# run is the same when the answers are named and the files go to a directory
# of their own.
# Usage: check-package.sh ZIP VERSION WINE-COMMAND...
set -eu
zip=$1 version=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cmake -E tar xf "$zip"
top=zapata-$version-win64
for file in zapata.exe README.md zapata.txt examples/faja-2m-dos-estratos.txt \
            examples/faja-3m-malla-gruesa.txt examples/malla-minima.txt; do
  [ -f "$top/$file" ] || { echo "missing from the package: $file"; exit 1; }
done
grep -q "^NAME" "$top/zapata.txt" || { echo "zapata.txt is no manual page"; exit 1; }
for doc in "$top"/README.md "$top"/doc/*.md; do
  for link in $(grep -o '](\([^)#:]*\))' "$doc" | sed 's/^](//; s/)$//'); do
    [ -e "$(dirname "$doc")/$link" ] || {
      echo "${doc#"$top"/} links $link, which the package does not hold"; exit 1; }
  done
done
# A tool's name, not the hidden files of a result set (.zapata-commit).
for tool in $(grep -oE '(^|[^.])zapata-[a-z]+' "$top/zapata.txt" | sed 's/^[^z]*//' | sort -u); do
  [ -f "$top/tools/$tool" ] || { echo "zapata.txt names $tool, which the package does not hold"; exit 1; }
done
cd "$top"
[ "$("$@" zapata.exe --version)" = "zapata $version" ] || {
  echo "zapata.exe --version is not zapata $version"; exit 1; }
"$@" zapata.exe < examples/malla-minima.txt > console.txt
for file in asentamientosDominio.txt acelero2.txt puntosModelar.txt; do
  [ -s "$file" ] || { echo "the run left no $file"; exit 1; }
done
# The manual page's example, as PowerShell can give it: the answers named,
# the files in a directory of their own, the examples where the package has
# them.
grep -q "^ *zapata --output-dir=run --console=run/consola.txt examples/faja-3m-malla-gruesa.txt$" \
  zapata.txt || { echo "zapata.txt does not name the package's examples"; exit 1; }
mkdir run
"$@" zapata.exe --output-dir=run --console=run/consola.txt examples/malla-minima.txt > run.txt
for file in asentamientosDominio.txt acelero2.txt puntosModelar.txt; do
  cmp -s "$file" "run/$file" || { echo "run/$file is not that of the run on standard input"; exit 1; }
done
echo "package $top: complete, and its program runs"
