#!/bin/bash
# Builds in Release and times a whole image run (workbook included) on 50 generated
# pairs of 1920x1080 PNG with a few changed areas against odiff looped over the same
# pairs, round by round; prints medians a pair, the ratio and peak memory.
# Usage: bench/imagerun/run.sh [BUILD_DIR] [ROUNDS] [PAIRS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
rounds=${2:-5}
pairs=${3:-50}
"$root/tools/install-deps.sh" bench
if [ ! -e "$root/bench/image/node_modules/odiff-bin/package.json" ]; then
  (cd "$root/bench/image" && npm install --no-save --no-package-lock --no-audit --no-fund odiff-bin >/dev/null)
fi
odiff=$(ls "$root"/bench/image/node_modules/@odiff/*/odiff 2>/dev/null | head -1)
odiff=${odiff:-$root/bench/image/node_modules/.bin/odiff}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target imagerun_bench image_bench -j 3 >/dev/null

. "$here/../support/bench.sh"
"$build/bin/image_bench" pairs "$work/data" "$pairs" 1920 1080
echo "$pairs pairs of 1920x1080 PNG, $(du -sm "$work/data/src" | cut -f1) MB a side, $rounds rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"

odiff_all() {
  local f
  for f in "$work/data/src"/*.png; do
    "$odiff" "$f" "$work/data/com/$(basename "$f")" "$work/odiff.png" >/dev/null 2>&1 || true
  done
}
export -f odiff_all
export work odiff
for ((i = 1; i <= rounds; ++i)); do
  rm -rf "$work/ours.xlsx" "$work/Defer"
  measure ours "$build/bin/imagerun_bench" "$work/data/src" "$work/data/com" "$work/ours.xlsx"
  grep -q '^Execute' "$work/ours.out" || { cat "$work/ours.out" "$work/ours.err"; exit 1; }
  measure odiff bash -c odiff_all
  echo "  round $i: ours $(tail -1 "$work/ours" | cut -d' ' -f1) s, odiff looped $(tail -1 "$work/odiff" | cut -d' ' -f1) s"
done

ours=$(cut -d' ' -f1 "$work/ours" | median)
od=$(cut -d' ' -f1 "$work/odiff" | median)
paste -d' ' "$work/ours" "$work/odiff" >"$work/rounds"
per_round=$(awk '{ print $1 / $5 }' "$work/rounds" | median)
echo "median a pair: ours $(awk "BEGIN { printf \"%.0f\", $ours * 1000 / $pairs }") ms, odiff $(awk "BEGIN { printf \"%.0f\", $od * 1000 / $pairs }") ms"
echo "peak memory: ours $(peak ours) MiB, odiff $(peak odiff) MiB"
awk "BEGIN { r = $ours / $od; printf \"ratio ours / odiff: %.2f (per round median %.2f; goal: at most 0.35)%s\n\", r, $per_round, r <= 0.35 ? \"\" : \"  MISSED\" }"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
