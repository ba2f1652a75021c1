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
# The first run's whole output is kept beside the build, so a flaky test's first failure can be
# read after the rerun has passed.
first_run="$build/Testing/Temporary/FirstRun.log"
failed_list="$build/Testing/Temporary/LastTestsFailed.log"
mkdir -p "$(dirname "$first_run")"
# A list left by an earlier run must not stand for this one: a run that ends without a list of
# its own (killed, or failed before any test) is a failure, not a rerun of old failures.
rm -f "$failed_list"
if run_tests --output-log "$first_run"; then
    exit 0
fi
if [ ! -s "$failed_list" ]; then
    echo "The tests did not run to the end." >&2
    exit 1
fi
flaky="$(cut -d: -f2- "$failed_list")"
run_tests --rerun-failed
echo
echo "These tests failed once and passed when run again; each is flaky and must be mended:"
printf '%s\n' "$flaky" | sed 's/^/    /'
echo "Their first failures are in $first_run."
