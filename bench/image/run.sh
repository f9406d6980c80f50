#!/usr/bin/env bash
# Image comparison benchmark: decode + compare + result bitmap of a 4000x3000
# PNG pair, timed next to ImageMagick's compare and odiff on the same pair,
# round by round, so all three see the same machine load; then ours alone on
# a 12000x9000 pair (above Qt's default allocation limit), time and peak
# memory beside the 4000x3000 figures.
#   bench/image/run.sh [BUILD_DIR] [RUNS]   (a Release build is made in BUILD_DIR; 7 runs by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench-image}
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/tools/install-deps.sh" bench
if [ ! -e "$here/node_modules/odiff-bin/package.json" ]; then
  (cd "$here" && npm install --no-save --no-package-lock --no-audit --no-fund odiff-bin >/dev/null)
fi
# The native binary itself, not the node wrapper around it.
odiff=$(ls "$here"/node_modules/@odiff/*/odiff 2>/dev/null | head -1)
odiff=${odiff:-$here/node_modules/.bin/odiff}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target image_bench -j 3 >/dev/null
bench=$build/bin/image_bench

mkdir -p "$work/defer"
"$bench" gen "$work"

# Wall time of one command in milliseconds; its exit code is ignored
# (compare and odiff report a difference through it).
ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

: >"$work/ours"; : >"$work/magick"; : >"$work/odiff"
for _ in $(seq "$runs"); do
  ms "$bench" run "$work/a.png" "$work/b.png" "$work/defer" >>"$work/ours"
  ms compare -metric AE -fuzz 6% "$work/a.png" "$work/b.png" "$work/magick.png" >>"$work/magick"
  ms "$odiff" "$work/a.png" "$work/b.png" "$work/odiff.png" >>"$work/odiff"
done
ours=$(median <"$work/ours"); magick=$(median <"$work/magick"); od=$(median <"$work/odiff")
echo "one pass: $("$bench" run "$work/a.png" "$work/b.png" "$work/defer")"
echo "median of $runs runs (ms): ours $ours, ImageMagick $magick, odiff $od"
awk -v o="$ours" -v m="$magick" -v d="$od" \
  'BEGIN {printf "ratio ours/odiff %.2f (goal <= 0.50), ours/ImageMagick %.2f\n", o/d, o/m}'

# The large pair: 9 times the pixels. Its own runs, fewer of them.
mkdir -p "$work/large"
"$bench" gen "$work/large" 12000 9000
: >"$work/large.out"
for _ in $(seq $(( (runs + 1) / 2 ))); do
  "$bench" run "$work/large/a.png" "$work/large/b.png" "$work/defer" >>"$work/large.out" || true
  "$bench" run "$work/a.png" "$work/b.png" "$work/defer" >>"$work/small.out"
done
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2" | median; }
s_ms=$(field ms "$work/small.out"); s_mb=$(field maxrss_mb "$work/small.out")
l_ms=$(field ms "$work/large.out"); l_mb=$(field maxrss_mb "$work/large.out")
echo "4000x3000:  median $s_ms ms, peak $s_mb MB"
echo "12000x9000: median $l_ms ms, peak $l_mb MB ($(grep -c 'result=[01] ' "$work/large.out") of $(wc -l <"$work/large.out") runs compared)"
awk -v a="$s_ms" -v b="$l_ms" -v c="$s_mb" -v d="$l_mb" \
  'BEGIN {printf "12000x9000 / 4000x3000: time %.2f, peak memory %.2f (pixels 9.00)\n", b/a, d/c}'
