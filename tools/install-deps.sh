#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need.
# Quiet and quick when everything is already there.
set -e
packages="build-essential cmake ninja-build pkg-config qt6-base-dev libxml2-dev libzip-dev
  libboost-regex-dev libgtest-dev libgmock-dev python3 python3-openpyxl"
# The dialogs' Japanese texts ("MS UI Gothic" falls back to a Japanese Gothic).
packages="$packages fonts-ipafont-gothic"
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
