#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need.
# Quiet and quick when everything is already there.
#   tools/install-deps.sh        what the build and the tests need
#   tools/install-deps.sh fuzz   also clang with libFuzzer and the sanitizer
#                                runtimes (libclang-rt-14-dev) and llvm's
#                                symbolizer, for tools/fuzz.sh
#   tools/install-deps.sh bench  also libxlsxwriter, the text-run and spreadsheet
#                                benches' peer, pigz (the text run's CPU time beside
#                                pigz -1 on its sheet XML), valgrind (callgrind
#                                profiles where perf has no hardware counters) and
#                                linux-perf (cpu-clock profiles, bench/README.md), for
#                                bench/ (the image benches fetch odiff with npm,
#                                which comes with Node.js)
#   tools/install-deps.sh look   also a window manager (openbox) and xdotool, to
#                                drive the program under Xvfb by hand and look at it
set -e
# Build: compilers, CMake, Qt, libxml2, libzip, zlib (the spreadsheet server compresses sheet
# parts in runs itself), libdeflate (its fast PNG encoding of pictures, see
# platform/excel/README.md), libjpeg-turbo (JPEG pictures decoded with their own warnings
# counted, platform/picture/README.md), libpng (a palette PNG's own indexes, same README),
# Boost.Regex; python3 runs the IDL compiler.
# Tests: GoogleTest; the workbook readers use openpyxl, which reads pictures only with
# Pillow (python3-pil). Windows show Japanese texts (fonts-ipafont-gothic), Qt's own
# buttons and pickers too (its translations, qt6-translations-l10n); windows are
# looked at headless through xvfb-run (xvfb, xauth) and screenshots (imagemagick); the
# window tests run once more under valgrind's memcheck (valgrind, tools/memcheck.sh). Tests of
# file times that are whole seconds make and mount an ext4 of 128-byte inodes (e2fsprogs, mount).
packages="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-translations-l10n libxml2-dev
  libzip-dev zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libpng-dev libboost-regex-dev libgtest-dev libgmock-dev python3 python3-openpyxl python3-pil
  fonts-ipafont-gothic xvfb xauth imagemagick valgrind e2fsprogs mount"
case "$1" in
  fuzz) packages="$packages clang libclang-rt-14-dev llvm" ;;
  bench) packages="$packages libxlsxwriter-dev pigz valgrind linux-perf" ;;
  look) packages="$packages openbox xdotool" ;;
esac
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
