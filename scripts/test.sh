#!/usr/bin/env bash
# Builds everything and runs every test headless. Extra arguments go to CMake.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh" "$@"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# The serial tests time bytes on a pseudo-terminal to a fraction of a millisecond; on a machine
# starved by other work one can miss its moment. A test that fails is run once more and must
# then pass; its first failure stays in the output.
ctest --test-dir "${BUILD_DIR:-$top/build}" --output-on-failure -j "$(nproc)" --timeout 300 \
    --repeat until-pass:2
