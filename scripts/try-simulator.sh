#!/usr/bin/env bash
# Tries a download without a logger: starts the logger simulator on a pseudo-terminal, then the
# program with its port 1 wired to it (TESSARAN_COM1), in the working folder TESSARAN_HOME
# (default ~/Tessaran). Click "Download Data ", then Start. Arguments go to the simulator,
# for example: scripts/try-simulator.sh --chips 2 --pace    (see logger-sim --help)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$top/build}"
if [ ! -x "$build/src/tessaran" ] || [ ! -x "$build/tools/logger-sim/logger-sim" ]; then
    "$top/scripts/build.sh"
fi
home="${TESSARAN_HOME:-$HOME/Tessaran}"
mkdir -p "$home"

fifo="$(mktemp -u)"
mkfifo "$fifo"
"$build/tools/logger-sim/logger-sim" "$@" >"$fifo" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; rm -f "$fifo"' EXIT
# The simulator's first line of output is the path of its terminal.
if ! read -r -t 10 port <"$fifo"; then
    echo "try-simulator: the simulator did not start" >&2
    exit 1
fi
echo "try-simulator: logger simulated on $port (port COM 1)"
cd "$home"
TESSARAN_COM1="$port" "$build/src/tessaran"
