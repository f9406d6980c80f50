#!/bin/sh
# Builds and runs the workbook-writing bench: our server (late-bound IDispatch) against
# libxlsxwriter on the same 1,000,000 x 4 text cells; prints cells/s, the ratio and peak memory.
# Usage: bench/excel/run.sh [BUILD_DIR] [ROWS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
rows=${2:-1000000}
"$root/tools/install-deps.sh" bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target excel_bench_ours excel_bench_xlsxwriter -j 3 >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {  # name, program
  /usr/bin/time -v "$build/bin/$2" "$out/$1.xlsx" "$rows" 2>"$out/$1.time" | tee "$out/$1.out"
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/$1.time")
  echo "$1: peak memory $((kb / 1024)) MiB, file $(($(stat -c %s "$out/$1.xlsx") / 1024 / 1024)) MiB"
}
run ours excel_bench_ours
run xlsxwriter excel_bench_xlsxwriter
ours=$(sed -n 's/.*: \([0-9]*\) cells\/s/\1/p' "$out/ours.out")
theirs=$(sed -n 's/.*: \([0-9]*\) cells\/s/\1/p' "$out/xlsxwriter.out")
echo "ratio ours/libxlsxwriter (cells/s): $(awk "BEGIN { printf \"%.2f\", $ours / $theirs }")"
