#!/bin/sh
# Builds the system, registers its servers in the user's registry and starts
# the desktop program (when it is built); otherwise says what was built.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOBRIX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
bin="$(pwd)/$build/bin"
for server in libVelmora.so libExcelServer.so; do
  [ -f "$bin/$server" ] && [ -x "$bin/regsvr" ] && "$bin/regsvr" "$bin/$server"
done
if [ -x "$bin/MOBRIX" ]; then
  exec "$bin/MOBRIX"
fi
echo "The desktop program is not built yet. Built in $bin:"
ls -1 "$bin"
