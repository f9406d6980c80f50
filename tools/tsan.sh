#!/bin/sh
# Builds with ThreadSanitizer into build-tsan/ and runs the test programs that
# use threads (the worker pool, the logger, the spreadsheet server, text lines,
# the project, both runs): every case alone in its own process (ctest, four at
# a time), then each program's cases together in one process. Any report
# fails the run (exit 66). Not part of tools/test.sh: see README.md.
#   tools/tsan.sh [PROGRAM...]
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=build-tsan
programs=${*:-"win_test common_test textline_tests project_test excel_core_test excel_server_test image_compare_test textrun_test imagerun_test"}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOBRIX_SANITIZE=OFF -DMOBRIX_TSAN=ON \
  -DMOBRIX_TESTS=ON -DMOBRIX_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j 4 --target $programs
# history_size: the other thread's access is still known when a report is made.
# die_after_fork=0: the pool's tests fork while workers wait and the child makes its own.
# handle_segv=0 ...: a crash reaches the program's own handlers, which write the held log lines.
export TSAN_OPTIONS="history_size=7 second_deadlock_stack=1 die_after_fork=0 handle_segv=0 handle_sigbus=0 handle_sigfpe=0 suppressions=$(pwd)/tests/support/tsan.supp"
labels=$(echo "$programs" | tr ' ' '|')
ctest --test-dir "$build" -j 4 -L "^($labels)\$" --output-on-failure
for program in $programs; do
  echo "== $program, every case in one process"
  tests/support/isolate.sh "$build/bin/$program" --gtest_brief=1
done
