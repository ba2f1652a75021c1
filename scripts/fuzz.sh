#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang into build-fuzz/ (or FUZZ_BUILD_DIR) and runs
# each for SECONDS (default 60), all at once on the machine's cores. Each keeps the corpus it
# grows under the build folder, seeded from fuzz/corpus/<target>/. Any finding (a crash, a
# leak, undefined behaviour or a broken property) fails the run with the reproducer's path and
# the stack. An input that runs for more than 10 seconds is a finding too (a hang).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-$top/build-fuzz}"

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTESSARAN_WERROR=ON -DTESSARAN_FUZZ=ON -DTESSARAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

mapfile -t targets < "$build/fuzz/targets.txt"
runs="$build/fuzz-runs"
rm -rf "$runs"
mkdir -p "$runs"

# Qt is not instrumented; the only leak it shows at exit is fontconfig's cache.
# A smaller quarantine than the default 256 MB keeps six targets light on a shared machine.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1:quarantine_size_mb=64"
export LSAN_OPTIONS="suppressions=$top/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
# Clock times in a zone that changes its clocks, so days of 23 and 25 hours are met.
export TZ="${TZ:-Europe/London}"

# Targets beyond the cores wait for one; each target is one process.
cores="$(nproc)"
run_target() {
    local target="$1"
    local corpus="$build/fuzz-corpus/$target"
    local artifacts="$runs/$target/"
    mkdir -p "$corpus" "$artifacts"
    set +e
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$corpus" "$top/fuzz/corpus/$target" \
        >"$runs/$target.log" 2>&1
    echo "$?" >"$runs/$target.rc"
}
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do
        wait -n || true
    done
    run_target "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
    if [ "$(cat "$runs/$target.rc" 2>/dev/null)" = 0 ]; then
        # The last status line: "#N DONE cov: C ft: F corp: ... exec/s: E ..."
        line="$(grep -E '^#[0-9]+.*(DONE|cov:)' "$runs/$target.log" | tail -n 1)"
        cov="$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$line")"
        execs="$(sed -nE 's/.*exec\/s: ([0-9]+).*/\1/p' <<<"$line")"
        printf '%-20s ok     cov: %-6s exec/s: %s\n' "$target" "${cov:-?}" "${execs:-?}"
    else
        failed=1
        printf '%-20s FINDING\n' "$target"
        reproducer="$(find "$runs/$target" -type f | head -n 1)"
        echo "  reproducer: ${reproducer:-none written}"
        echo "  rerun: TZ=$TZ $build/fuzz/$target ${reproducer:-}"
        echo "  log: $runs/$target.log"
        echo "  once mended, keep the reproducer in fuzz/corpus/$target/ so every test run replays it"
        # The report: from the first sanitizer or property line to the end.
        sed -n '/==[0-9]*==\|BROKEN PROPERTY\|runtime error\|ERROR: libFuzzer/,$p' \
            "$runs/$target.log" | head -n 80 | sed 's/^/    /'
    fi
done
exit "$failed"
