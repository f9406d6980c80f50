#!/usr/bin/env bash
# Maintenance page benchmark: a search with sub-folders over generated files and
# showing the page again (maintenance_bench), at log level ERROR and at FLOW.
#   bench/maintenance/run.sh [BUILD_DIR] [ROUNDS]   (a Release build is made in BUILD_DIR; 5 rounds by default)
# Goals: 10,000 files and 50,000 per-file records: search ≤ 1 s, shown again ≤ 0.3 s
# at ERROR; FLOW at most twice ERROR (on a project with few records: at FLOW
# every lookup writes a line for each record it passes). The library reads the
# log level when it is loaded, so each level runs in processes of its own:
# ERROR and FLOW alternate round by round (three searches a process), and the
# medians of the rounds are compared.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench-maintenance}
rounds=${2:-5}
. "$root/bench/support/bench.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOBRIX_TESTS=OFF >/dev/null
cmake --build "$build" --target maintenance_bench -j 3 >/dev/null
ini="$XDG_DATA_HOME/KORVANE/MO-BRIX/MOBRIX.INI"
mkdir -p "$(dirname "$ini")"
run() {  # LEVEL FILES RECORDS SEARCHES
  printf '[SetMOBRIX]\nLogLevel=%s\n' "$1" >"$ini"
  rm -rf "$work/data" "$XDG_DATA_HOME/KORVANE/MO-BRIX/Log"
  mkdir -p "$work/data"
  QT_QPA_PLATFORM=offscreen "$build/bin/maintenance_bench" "$work/data" "$2" "$3" "$4" 2>/dev/null
}
# "search shown rows MB" of a line of maintenance_bench.
figures() { sed -E 's/.*search ([0-9.]+) s, shown again ([0-9.]+) s.*; ([0-9]+) rows; log ([0-9.]+) MB.*/\1 \2 \3 \4/'; }
column() { cut -d' ' -f"$1" "$2" | median; }
echo "load before: $(uptime | sed 's/.*load average: //')"
run ERROR 10000 50000 "$rounds"
for files in 2000 10000; do
  rm -f "$work/ERROR" "$work/FLOW"
  for ((round = 0; round < rounds; round++)); do
    order="ERROR FLOW"; ((round % 2)) && order="FLOW ERROR"
    for level in $order; do run "$level" "$files" 0 3 | figures >>"$work/$level"; done
  done
  for f in 1 2; do
    e[$f]=$(column $f "$work/ERROR"); l[$f]=$(column $f "$work/FLOW")
    ratio[$f]=$(awk "BEGIN { printf \"%.2f\", ${l[$f]} / ${e[$f]} }")
  done
  echo "files $files, records 0, medians of $rounds interleaved rounds: search ERROR ${e[1]} s, FLOW ${l[1]} s" \
    "(${ratio[1]}x); shown again ERROR ${e[2]} s, FLOW ${l[2]} s (${ratio[2]}x); $(column 3 "$work/FLOW") rows;" \
    "FLOW log $(column 4 "$work/FLOW") MB a round"
done
echo "load after: $(uptime | sed 's/.*load average: //')"
