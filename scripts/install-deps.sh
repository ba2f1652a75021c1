#!/usr/bin/env bash
# Installs the Debian 12 packages the program needs. Safe to run again: it does nothing when
# they are all there.
#   install-deps.sh run    what building and running the program needs (scripts/run.sh)
#   install-deps.sh        that and what the tests, the fuzz targets and the package checks need
# Without root and without sudo it installs nothing: it prints the line to run as root, and
# exits 1.
set -euo pipefail

# Building and running the program.
run_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev libgl-dev
    qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
    libqt6sql6-sqlite libqt6sql6-psql zlib1g-dev
    fonts-dejavu-core
)
# The tests, the fuzz targets, the screenshots and the package checks.
test_packages=(
    qt6-base-private-dev
    libgtest-dev libgmock-dev
    xvfb xauth dbus-daemon libxcb1-dev at-spi2-core python3-pyatspi xdotool
    postgresql-15 openssl
    locales-all lintian
    clang libclang-rt-14-dev llvm
    desktop-file-utils appstream poppler-utils dpkg-dev fakeroot file groff-base man-db
)

case "${1:-test}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: install-deps.sh [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "install-deps: these Debian packages are missing, and installing them needs root." >&2
        echo "Run as root (su -), then run this command again:" >&2
        echo "    apt-get update && $install_line" >&2
        exit 1
    fi
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo $install_line -qq
