#!/usr/bin/env bash
# Builds the program (without its tests, so it installs only what building and running needs)
# and starts it in the working folder TESSARAN_HOME (default ~/Tessaran), where it keeps its
# settings, history and downloaded data files.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_TESTS=OFF "$top/scripts/build.sh"
home="${TESSARAN_HOME:-$HOME/Tessaran}"
mkdir -p "$home"
cd "$home"
exec "${BUILD_DIR:-$top/build}/src/tessaran" "$@"
