#!/usr/bin/env bash
# Installs the Debian 12 packages the program and its tests need. Safe to run again: it does
# nothing when they are all there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-private-dev qt6-serialport-dev libgl-dev
    libgtest-dev libgmock-dev
    fonts-dejavu-core xvfb xauth
    qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
    libqt6sql6-sqlite libqt6sql6-psql postgresql-15
    locales-all lintian
    clang libclang-rt-14-dev llvm
    desktop-file-utils appstream poppler-utils dpkg-dev fakeroot file groff-base man-db
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
