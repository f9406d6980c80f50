#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need
# (xvfb, xauth and imagemagick: running the program without a display and
# taking screenshots of its windows; the IPA Gothic: Japanese glyphs).
# Quiet and quick when everything is already there.
set -e
packages="build-essential cmake ninja-build pkg-config qt6-base-dev libxml2-dev libzip-dev
  libboost-regex-dev libgtest-dev libgmock-dev python3 python3-openpyxl
  fonts-ipafont-gothic xvfb xauth imagemagick"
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
