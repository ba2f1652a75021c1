#!/usr/bin/env bash
# Builds the Debian package build-deb/tessaran_VERSION-REVISION_ARCH.deb (or into the folder in
# BUILD_DIR) from the install rules, compiled as Debian builds its packages: build type None
# with the flags of dpkg-buildflags, all hardening on (stack protector, fortify, PIE, RELRO and
# BIND_NOW). Extra arguments go to CMake.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$top/build-deb}"
"$top/scripts/install-deps.sh" test # dpkg-buildflags and fakeroot are in the checking tools
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
BUILD_DIR="$build" BUILD_TESTS=OFF BUILD_TYPE=None "$top/scripts/build.sh" \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" "$@"
cd "$build"
rm -f "$build"/tessaran_*.deb
cpack -G DEB --config CPackConfig.cmake
ls "$build"/tessaran_*.deb
