#!/bin/bash
# Builds in Release and times a whole text run (workbook included) on 100 pairs of
# 10,000-line files against GNU diff -r on the same folders and against libxlsxwriter
# writing the same cells, over several rounds; prints medians, ratios and peak memory.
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
echo "$pairs pairs x $lines lines, $(du -sm "$work/data/src" | cut -f1) MB a side, $rounds rounds"
cat "$work/data"/src/* "$work/data"/com/* >/dev/null  # warm the page cache

for ((i = 1; i <= rounds; ++i)); do
  rm -f "$work/ours.xlsx" "$work/xlsxwriter.xlsx"
  measure ours "$build/bin/textrun_bench" "$work/data/src" "$work/data/com" "$work/ours.xlsx"
  grep -q '^ExecuteText' "$work/ours.out" && grep -q 'Normally Terminated' "$work/ours.err" ||
    { cat "$work/ours.out" "$work/ours.err"; exit 1; }
  sed -n 's/^ExecuteText \(.*\) s$/\1/p' "$work/ours.out" >>"$work/execute"
  measure diff diff -r "$work/data/src" "$work/data/com"
  measure xlsxwriter "$build/bin/textrun_bench_xlsxwriter" "$work/data" "$work/xlsxwriter.xlsx"
  echo "  round $i: ours $(tail -1 "$work/ours" | cut -d' ' -f1) s (ExecuteText $(tail -1 "$work/execute") s)," \
    "diff -r $(tail -1 "$work/diff" | cut -d' ' -f1) s, libxlsxwriter $(tail -1 "$work/xlsxwriter" | cut -d' ' -f1) s"
done

ours=$(cut -d' ' -f1 "$work/ours" | median)
execute=$(median <"$work/execute")
diff=$(cut -d' ' -f1 "$work/diff" | median)
xlsx=$(cut -d' ' -f1 "$work/xlsxwriter" | median)
echo "median wall time: ours $ours s (ExecuteText $execute s), diff -r $diff s, libxlsxwriter $xlsx s"
echo "peak memory: ours $(peak ours) MiB, diff -r $(peak diff) MiB, libxlsxwriter $(peak xlsxwriter) MiB"
echo "workbooks: ours $(($(stat -c %s "$work/ours.xlsx") / 1024)) KiB, libxlsxwriter $(($(stat -c %s "$work/xlsxwriter.xlsx") / 1024)) KiB"
# Ratios of the medians, and medians of the rounds' own ratios (steadier on a busy machine).
paste -d' ' "$work/ours" "$work/diff" "$work/xlsxwriter" >"$work/rounds"
by_diff=$(awk '{ print $1 / $3 }' "$work/rounds" | median)
by_xlsx=$(awk '{ print $1 / $5 }' "$work/rounds" | median)
awk "BEGIN { r = $ours / $diff; printf \"ratio ours / diff -r: %.2f (per round median %.2f; goal: at most 3)%s\n\", r, $by_diff, r <= 3 ? \"\" : \"  MISSED\";
             printf \"ratio ours / libxlsxwriter: %.2f (per round median %.2f)\n\", $ours / $xlsx, $by_xlsx }"
