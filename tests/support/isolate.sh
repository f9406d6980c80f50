#!/bin/sh
# Runs one test command in a fresh temporary world: its own registry,
# XDG_DATA_HOME (settings file and log) and work folder, removed afterwards.
root=$(mktemp -d "${TMPDIR:-/tmp}/mobrix-test.XXXXXX") || exit 1
mkdir -p "$root/xdg" "$root/registry" "$root/work"
XDG_DATA_HOME="$root/xdg" MOBRIX_REGISTRY_DIR="$root/registry" MOBRIX_TEST_WORK="$root/work" \
QT_QPA_PLATFORM=offscreen "$@"
rc=$?
rm -rf "$root"
exit $rc
