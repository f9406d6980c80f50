#!/bin/bash
# Builds and runs the workbook-writing bench: our server (late-bound IDispatch) against
# libxlsxwriter, normal and constant_memory, on the same 1,000,000 x 4 text cells, the three
# interleaved round by round; prints the median cells/s of each, the ratios, peak memory and load.
# Usage: bench/excel/run.sh [BUILD_DIR] [ROWS] [ROUNDS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
rows=${2:-1000000}
rounds=${3:-3}
"$root/tools/install-deps.sh" bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target excel_bench_ours excel_bench_xlsxwriter -j 3 >/dev/null

. "$here/../support/bench.sh"
echo "$rows rows x 4 cells, $rounds rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 1; i <= rounds; ++i)); do
  for peer in ours xlsxwriter constant; do
    rm -f "$work/$peer.xlsx"
    case $peer in
      ours) measure ours "$build/bin/excel_bench_ours" "$work/ours.xlsx" "$rows" ;;
      xlsxwriter) measure xlsxwriter "$build/bin/excel_bench_xlsxwriter" "$work/xlsxwriter.xlsx" "$rows" ;;
      constant) measure constant "$build/bin/excel_bench_xlsxwriter" "$work/constant.xlsx" "$rows" constant ;;
    esac
    sed -n 's/.*: \([0-9]*\) cells\/s/\1/p' "$work/$peer.out" >>"$work/$peer.rate"
  done
  echo "  round $i: ours $(tail -1 "$work/ours.rate"), libxlsxwriter $(tail -1 "$work/xlsxwriter.rate")," \
    "constant_memory $(tail -1 "$work/constant.rate") cells/s"
done
ours=$(median <"$work/ours.rate"); xlsx=$(median <"$work/xlsxwriter.rate"); constant=$(median <"$work/constant.rate")
echo "median cells/s: ours $ours, libxlsxwriter $xlsx, libxlsxwriter constant_memory $constant"
echo "peak memory: ours $(peak ours) MiB, libxlsxwriter $(peak xlsxwriter) MiB, constant_memory $(peak constant) MiB"
awk "BEGIN { r = $ours / $xlsx; printf \"ratio ours / libxlsxwriter (cells/s): %.2f (goal: at least 5)%s\n\", r, (r >= 5 ? \"\" : \"  MISSED\");
             printf \"ratio ours / constant_memory (cells/s): %.2f\n\", $ours / $constant }"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
