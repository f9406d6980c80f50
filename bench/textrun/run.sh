#!/bin/bash
# Builds in Release and times a whole text run (workbook included) on 100 pairs of
# 10,000-line files against GNU diff -r on the same folders and against libxlsxwriter
# writing the same cells (normal and constant_memory mode) and pigz -1 compressing the
# workbook's sheet XML, interleaved round by round; prints medians, ratios beside their goals,
# peak memory, minor page faults a pair, CPU time and the load.
# Usage: bench/textrun/run.sh [BUILD_DIR] [ROUNDS] [PAIRS] [LINES]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
rounds=${2:-5}
pairs=${3:-100}
lines=${4:-10000}
"$root/tools/install-deps.sh" bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target textrun_bench textrun_bench_xlsxwriter -j 3 >/dev/null

. "$here/../support/bench.sh"
python3 "$here/gen.py" "$work/data" "$pairs" "$lines"
echo "$pairs pairs x $lines lines, $(du -sm "$work/data/src" | cut -f1) MB a side, $rounds rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$work/data"/src/* "$work/data"/com/* >/dev/null  # warm the page cache
# pigz -1 on our workbook's sheet XML, unpacked after the first round.
pigz_sheets() { pigz -1 -c "$work"/sheets/xl/worksheets/*.xml >/dev/null; }
export -f pigz_sheets
export work

for ((i = 1; i <= rounds; ++i)); do
  rm -f "$work/ours.xlsx" "$work/xlsxwriter.xlsx" "$work/constant.xlsx"
  measure ours "$build/bin/textrun_bench" "$work/data/src" "$work/data/com" "$work/ours.xlsx"
  grep -q '^ExecuteText' "$work/ours.out" && grep -q 'Normally Terminated' "$work/ours.err" ||
    { cat "$work/ours.out" "$work/ours.err"; exit 1; }
  sed -n 's/^ExecuteText \(.*\) s$/\1/p' "$work/ours.out" >>"$work/execute"
  measure diff diff -r "$work/data/src" "$work/data/com"
  measure xlsxwriter "$build/bin/textrun_bench_xlsxwriter" "$work/data" "$work/xlsxwriter.xlsx"
  measure constant "$build/bin/textrun_bench_xlsxwriter" "$work/data" "$work/constant.xlsx" constant
  [ -d "$work/sheets" ] || python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
    "$work/ours.xlsx" "$work/sheets"
  measure pigz bash -c pigz_sheets
  read -r t kb faults cpu <<<"$(tail -1 "$work/ours")"
  echo "  round $i: ours $t s (ExecuteText $(tail -1 "$work/execute") s), peak $((kb / 1024)) MiB," \
    "$((faults / pairs)) minor faults a pair, CPU $cpu s; diff -r $(tail -1 "$work/diff" | cut -d' ' -f1) s," \
    "libxlsxwriter $(tail -1 "$work/xlsxwriter" | cut -d' ' -f1) s, constant_memory $(tail -1 "$work/constant" | cut -d' ' -f1) s," \
    "pigz -1 CPU $(tail -1 "$work/pigz" | cut -d' ' -f4) s; load $(cut -d' ' -f1 /proc/loadavg)"
done

ours=$(cut -d' ' -f1 "$work/ours" | median)
execute=$(median <"$work/execute")
diff=$(cut -d' ' -f1 "$work/diff" | median)
xlsx=$(cut -d' ' -f1 "$work/xlsxwriter" | median)
constant=$(cut -d' ' -f1 "$work/constant" | median)
echo "median wall time: ours $ours s (ExecuteText $execute s), diff -r $diff s, libxlsxwriter $xlsx s, constant_memory $constant s"
echo "peak memory: ours $(peak ours) MiB (goal: at most 60), diff -r $(peak diff) MiB, libxlsxwriter $(peak xlsxwriter) MiB, constant_memory $(peak constant) MiB"
faults=$(awk -v p="$pairs" '{ print $3 / p }' "$work/ours" | median)
echo "minor page faults a pair: ours $faults (median; goal: at most 100)$(awk "BEGIN { if ($faults > 100) print \"  MISSED\" }")"
cpu=$(cut -d' ' -f4 "$work/ours" | median)
pigz=$(cut -d' ' -f4 "$work/pigz" | median)
echo "CPU time: ours $cpu s, pigz -1 on the sheet XML ($(du -sm "$work/sheets/xl/worksheets" | cut -f1) MB) $pigz s"
echo "workbooks: ours $(($(stat -c %s "$work/ours.xlsx") / 1024)) KiB, libxlsxwriter $(($(stat -c %s "$work/xlsxwriter.xlsx") / 1024)) KiB"
# Ratios of the medians, and medians of the rounds' own ratios (steadier on a busy machine).
# Each file holds "seconds peak-KB faults cpu" a round.
paste -d' ' "$work/ours" "$work/diff" "$work/xlsxwriter" "$work/constant" >"$work/rounds"
by_diff=$(awk '{ print $1 / $5 }' "$work/rounds" | median)
by_xlsx=$(awk '{ print $1 / $9 }' "$work/rounds" | median)
by_constant=$(awk '{ print $1 / $13 }' "$work/rounds" | median)
goal() {  # label, ratio, per-round ratio, goal: at most
  awk "BEGIN { printf \"ratio ours / %s: %.2f (per round median %.2f; goal: at most %s)%s\n\", \"$1\", $2, $3, $4, ($2 <= $4 ? \"\" : \"  MISSED\") }"
}
goal "diff -r" "$ours / $diff" "$by_diff" 1.8
by_pigz=$(paste -d' ' "$work/ours" "$work/pigz" | awk '{ print $4 / $8 }' | median)
goal "libxlsxwriter" "$ours / $xlsx" "$by_xlsx" 0.15
goal "libxlsxwriter constant_memory" "$ours / $constant" "$by_constant" 0.6
goal "pigz -1 (CPU time)" "$cpu / $pigz" "$by_pigz" 2.5
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
