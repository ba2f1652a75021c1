#!/usr/bin/env bash
# Configures and builds into build/ (or the folder in BUILD_DIR); extra arguments go to CMake.
# JOBS sets how many compilers and tests run at once (all cores unless given).
# BUILD_TESTS=OFF builds the program alone, and installs only what that needs.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
tests="${BUILD_TESTS:-ON}"
if [ "$tests" = OFF ]; then
    "$top/scripts/install-deps.sh" run
else
    "$top/scripts/install-deps.sh" test
fi
build="${BUILD_DIR:-$top/build}"
# Warnings are errors in our own builds; a packager's build leaves them warnings.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DTESSARAN_WERROR=ON -DTESSARAN_BUILD_TESTS="$tests" "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
