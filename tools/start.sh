#!/bin/sh
# Builds the system, registers its servers in the user's registry and starts
# the desktop program MOBRIX. Without a display it says how to start it
# under a virtual one (xvfb-run, installed by tools/install-deps.sh).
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
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
  echo "MOBRIX is built, but this machine has no display (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  echo "Start it on a desktop session, or under a virtual display:"
  echo "  xvfb-run -s \"-screen 0 1280x1024x24\" $bin/MOBRIX"
  exit 1
fi
exec "$bin/MOBRIX"
