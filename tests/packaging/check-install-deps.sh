#!/usr/bin/env bash
# scripts/install-deps.sh on a machine where every package is missing, through stand-ins for
# dpkg-query, id, sudo and apt-get: without root and without sudo it installs nothing, prints the
# one apt-get line to run as root and exits 1; with sudo it installs through it; "run" asks only
# for what building and running needs.
set -euo pipefail
script="$(cd "$(dirname "$0")/../../scripts" && pwd)/install-deps.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# A machine with no package installed, a user who is not root, and a record of what ran.
make_machine() {
    local bin="$1" with_sudo="$2"
    mkdir -p "$bin"
    printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"
    printf '#!/bin/sh\necho 1000\n' >"$bin/id"
    printf '#!/bin/sh\necho "apt-get $*" >>"%s/ran"\n' "$work" >"$bin/apt-get"
    if [ "$with_sudo" = yes ]; then
        printf '#!/bin/sh\necho "sudo $*" >>"%s/ran"\n' "$work" >"$bin/sudo"
    fi
    chmod +x "$bin"/*
    # Linked after the chmod: through the link it would reach the system's own grep.
    ln -s "$(command -v grep)" "$bin/grep"
}

bash_path="$(command -v bash)"
for mode in run test; do
    rm -f "$work/ran"
    make_machine "$work/plain-$mode" no
    status=0
    out="$(PATH="$work/plain-$mode" "$bash_path" "$script" "$mode" 2>&1)" || status=$?
    [ "$status" -eq 1 ] || fail "$mode without sudo: exit $status, not 1"
    [ ! -e "$work/ran" ] || fail "$mode without sudo ran: $(cat "$work/ran")"
    line="$(grep -E '^ +apt-get update && apt-get install -y --no-install-recommends ' <<<"$out")" ||
        fail "$mode without sudo gives no apt-get line to run as root: $out"
    grep -qw "libqt6sql6-psql" <<<"$line" || fail "$mode: the line lacks the run-time SQL driver"
    if [ "$mode" = run ]; then
        grep -qw libgtest-dev <<<"$line" && fail "run asks for the test packages: $line"
    else
        grep -qw libgtest-dev <<<"$line" || fail "test lacks the test packages: $line"
    fi
done

rm -f "$work/ran"
make_machine "$work/sudo" yes
PATH="$work/sudo" "$bash_path" "$script" run >/dev/null 2>&1 || fail "with sudo: exit $?"
grep -q '^sudo apt-get install -y --no-install-recommends .*qt6-base-dev' "$work/ran" 2>/dev/null ||
    fail "with sudo it did not install through sudo: $(cat "$work/ran" 2>/dev/null)"

[ "$failed" -eq 0 ] && echo "check-install-deps: the three machines behave"
exit "$failed"
