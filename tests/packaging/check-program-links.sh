#!/usr/bin/env bash
# The program links only what its first window needs; the charts, printing, Qt Sql and the SVG
# renderer come with the libraries it loads at their first use, which lie beside it.
#   check-program-links.sh PROGRAM
set -euo pipefail
program="$1"
failed=0
needed="$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
for later in Qt6Charts Qt6PrintSupport Qt6Sql Qt6Svg Qt6OpenGL; do
    if grep -q "^lib$later\." <<<"$needed"; then
        echo "FAIL: $program links lib$later, which only later windows or subcommands need" >&2
        failed=1
    fi
done
for library in tessaran-windows.so tessaran-commands.so; do
    [ -f "$(dirname "$program")/$library" ] || {
        echo "FAIL: $library is not beside $program" >&2
        failed=1
    }
done
exit "$failed"
