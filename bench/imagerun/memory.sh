#!/bin/bash
# Peak memory of a whole image run (workbook included) on 1 and on 6 pairs of a small
# source image against a large compare image (64x64 against 6000x6000 by default): the
# comparisons held at once are bounded by the pixels of both images and the result.
# Prints `/usr/bin/time -f '%M %R'` (peak KiB, minor page faults) beside each run, and the
# machine's load.
# Usage: bench/imagerun/memory.sh [BUILD_DIR] [SOURCE] [COMPARE]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
source=${2:-64}
compare=${3:-6000}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target imagerun_bench -j 3 >/dev/null

. "$here/../support/bench.sh"
echo "load: $(uptime)"
for pairs in 1 6; do
  data="$work/data$pairs"
  python3 "$here/mixed.py" "$data" "$pairs" "$source" "$compare"
  rm -rf "$work/Defer" "$work/ours.xlsx"
  /usr/bin/time -f '%M %R' -o "$work/time" "$build/bin/imagerun_bench" "$data/src" "$data/com" "$work/ours.xlsx" \
    >"$work/out" 2>"$work/err" || { cat "$work/err"; exit 1; }
  echo "$pairs pairs of ${source}x${source} against ${compare}x${compare}: $(tail -1 "$work/time") (peak KiB, minor faults)"
  rm -rf "$data"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
