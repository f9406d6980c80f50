#!/usr/bin/env bash
# Image settings page benchmark: load, fit and first paint of a 4000x3000 PNG,
# a frame of a rectangle drag, and the recomposition after it, painted into an
# off-screen page (no window system in the timing).
#   bench/imageset/run.sh [BUILD_DIR] [ROUNDS]   (a Release build is made in BUILD_DIR; 5 rounds by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench-imageset}
rounds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOBRIX_TESTS=OFF >/dev/null
cmake --build "$build" --target image_bench imageset_bench -j 3 >/dev/null
# The image comparison benchmark's photo-like 4000x3000 picture.
"$build/bin/image_bench" gen "$work"
QT_QPA_PLATFORM=offscreen "$build/bin/imageset_bench" "$work/a.png" "$rounds"
