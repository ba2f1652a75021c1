#!/usr/bin/env bash
# Builds the program and starts it in the working folder TESSARAN_HOME (default ~/Tessaran),
# where it keeps its settings, history and downloaded data files.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh"
home="${TESSARAN_HOME:-$HOME/Tessaran}"
mkdir -p "$home"
cd "$home"
exec "${BUILD_DIR:-$top/build}/src/tessaran" "$@"
