#!/usr/bin/env bash
# Builds everything and runs every test headless. Extra arguments go to CMake.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/build.sh" "$@"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
build="${BUILD_DIR:-$top/build}"
run_tests() {
    ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 300 "$@"
}
# The serial tests time bytes on a pseudo-terminal to a fraction of a millisecond; on a machine
# starved by other work one can miss its moment. A test that fails is run once more and must
# then pass; its first failure stays in the output, and the tests that needed the second run are
# named at the end, so that a flaky test never passes unseen.
if run_tests; then
    exit 0
fi
flaky="$(cut -d: -f2- "$build/Testing/Temporary/LastTestsFailed.log")"
run_tests --rerun-failed
echo
echo "These tests failed once and passed when run again; each is flaky and must be mended:"
printf '%s\n' "$flaky" | sed 's/^/    /'
