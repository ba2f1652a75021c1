#!/usr/bin/env bash
# Builds the Debian package build/tessaran_VERSION_ARCH.deb (or into the folder in BUILD_DIR)
# from the install rules. Extra arguments go to CMake.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$top/build}"
BUILD_DIR="$build" "$top/scripts/build.sh" "$@"
cd "$build"
rm -f "$build"/tessaran_*.deb
cpack -G DEB --config CPackConfig.cmake
ls "$build"/tessaran_*.deb
