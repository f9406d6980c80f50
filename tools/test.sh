#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. Each test case runs in its own temporary registry,
# XDG_DATA_HOME and work folder (tests/support/isolate.sh). Then the window
# tests (the rule editor and expression tester, the wizard, the boxes and the
# run windows) run once more in a build without sanitizers under valgrind's
# memcheck (tools/memcheck.sh): a write into freed memory from inside Qt,
# which AddressSanitizer cannot see, fails them.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOBRIX_SANITIZE=ON -DMOBRIX_TESTS=ON -DMOBRIX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
# intercept_tls_get_addr=0: this runtime guesses a dynamic TLS block's bounds
# from a header glibc no longer writes; when a block happens to sit at that
# offset, LeakSanitizer scans a garbage range at exit and dies ("Tracer caught
# signal 11") after the test has passed. Dynamic TLS is then not scanned for roots.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure

check=build-check
window_tests="textset_test win_gui_test dialogs_test"
cmake -S . -B "$check" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOBRIX_SANITIZE=OFF -DMOBRIX_TESTS=ON -DMOBRIX_BENCH=OFF >/dev/null
cmake --build "$check" -j "$(nproc)" --target $window_tests
tools/memcheck.sh "$check" $window_tests
