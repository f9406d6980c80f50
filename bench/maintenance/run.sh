#!/usr/bin/env bash
# Maintenance page benchmark: a search with sub-folders over generated files and
# showing the page again (maintenance_bench), at log level ERROR and at FLOW.
#   bench/maintenance/run.sh [BUILD_DIR] [ROUNDS]   (a Release build is made in BUILD_DIR; 5 rounds by default)
# Goals: 10,000 files and 50,000 per-file records: search ≤ 1 s, shown again ≤ 0.3 s
# at ERROR; FLOW at most twice ERROR (on a project with few records: at FLOW
# every lookup writes a line for each record it passes).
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
run() {  # LEVEL FILES RECORDS
  printf '[SetMOBRIX]\nLogLevel=%s\n' "$1" >"$ini"
  rm -rf "$work/data" "$XDG_DATA_HOME/KORVANE/MO-BRIX/Log"
  mkdir -p "$work/data"
  QT_QPA_PLATFORM=offscreen "$build/bin/maintenance_bench" "$work/data" "$2" "$3" "$rounds" 2>/dev/null
}
echo "load before: $(uptime | sed 's/.*load average: //')"
run ERROR 10000 50000
for files in 2000 10000; do
  run ERROR "$files" 0
  run FLOW "$files" 0
done
echo "load after: $(uptime | sed 's/.*load average: //')"
