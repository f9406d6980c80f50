#!/bin/bash
# Peak memory of a whole image run (workbook included) on a pair of 37x23 GIF files
# or 24-bit BMP files (FORMAT bmp), named .png (the bench's image extension), first as
# they are, then each followed by 300 MB of zeros (sparse files): a picture file is read
# no further than its picture needs, so the padded run's peak stays within 1.5x the
# unpadded one.
# Usage: bench/imagerun/padded.sh [BUILD_DIR] [PADDING_MB] [FORMAT]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
padding=${2:-300}
format=${3:-gif}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target imagerun_bench -j 3 >/dev/null

. "$here/../support/bench.sh"
echo "load: $(uptime)"
mkdir -p "$work/src" "$work/com"
# ImageMagick (tools/install-deps.sh): a black picture with one dot, white and red.
case $format in
  gif) type=palette as=gif ;;
  bmp) type=truecolor as=bmp3 ;;
  *) echo "FORMAT: gif or bmp" >&2; exit 2 ;;
esac
convert -size 37x23 xc:black -fill white -draw 'point 5,7' -type $type "$as:$work/src/a.png"
convert -size 37x23 xc:black -fill red -draw 'point 5,7' -type $type "$as:$work/com/a.png"
for run in unpadded padded; do
  if [ "$run" = padded ]; then
    for f in "$work/src/a.png" "$work/com/a.png"; do truncate -s +"${padding}M" "$f"; done
  fi
  rm -rf "$work/Defer" "$work/ours.xlsx"
  measure "$run" "$build/bin/imagerun_bench" "$work/src" "$work/com" "$work/ours.xlsx"
  grep -q '^Execute' "$work/$run.out" || { cat "$work/$run.out" "$work/$run.err"; exit 1; }
  echo "$run: $(tail -1 "$work/$run" | cut -d' ' -f1) s, peak $(($(tail -1 "$work/$run" | cut -d' ' -f2) / 1024)) MiB"
done
awk -v u="$(cut -d' ' -f2 "$work/unpadded")" -v p="$(cut -d' ' -f2 "$work/padded")" \
  'BEGIN { r = p / u; printf "padded / unpadded peak: %.2f (goal: at most 1.5)%s\n", r, r <= 1.5 ? "" : "  MISSED" }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
