#!/bin/sh
# Runs test programs of a build without sanitizers under valgrind's memcheck
# and fails on any invalid read or write, bad free or heap corruption, also
# inside Qt's own code, which AddressSanitizer does not instrument (it replaces
# malloc, and a write into freed memory from uninstrumented code goes unseen).
#   tools/memcheck.sh BUILD_DIR TEST_PROGRAM...
# One program after the other; a program's cases are split into one shard per
# core (GoogleTest's sharding), each in its own isolate.sh world.
set -e
cd "$(dirname "$0")/.."
build=$1
shift
shards=$(nproc)
log=$(mktemp -d "${TMPDIR:-/tmp}/mobrix-memcheck.XXXXXX")
failed=""
for program in "$@"; do
  pids=""
  i=0
  while [ "$i" -lt "$shards" ]; do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i tests/support/isolate.sh \
      valgrind --tool=memcheck --error-exitcode=99 --undef-value-errors=no --leak-check=no \
      --num-callers=30 --log-file="$log/$program.$i.valgrind" \
      "$build/bin/$program" --gtest_brief=1 >"$log/$program.$i.out" 2>&1 &
    pids="$pids $!:$program.$i"
    i=$((i + 1))
  done
  for entry in $pids; do
    wait "${entry%%:*}" || failed="$failed ${entry#*:}"
  done
done
for shard in $failed; do
  echo "== memcheck: $shard failed"
  cat "$log/$shard.out" "$log/$shard.valgrind"
done
rm -rf "$log"
[ -z "$failed" ]
