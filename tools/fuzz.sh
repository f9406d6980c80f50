#!/bin/sh
# Builds one libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer), makes its seed corpus from the tests' fixtures
# and runs it. Not part of the tests.
#
#   tools/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   TARGET: project, text, workbook, registry or image
#
# The build goes to build-fuzz/; the corpus (seeds and what the run adds) to
# build-fuzz/corpus/TARGET; crashing inputs to build-fuzz/findings/TARGET.
set -e
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: tools/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
case "$target" in
  project|text|workbook|registry|image) ;;
  *) echo "unknown target '$target' (project, text, workbook, registry, image)" >&2; exit 2 ;;
esac

tools/install-deps.sh fuzz
build=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DMOBRIX_TESTS=OFF -DMOBRIX_BENCH=OFF -DMOBRIX_FUZZ=ON >/dev/null
cmake --build "$build" -j "${MOBRIX_FUZZ_JOBS:-$(nproc)}" --target "fuzz_$target"

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
/usr/bin/python3 fuzz/make_seeds.py "$target" "$corpus"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1:intercept_tls_get_addr=0"  # see test.sh
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
  -artifact_prefix="$findings/" "$@" "$corpus"
