#!/usr/bin/env bash
# Checks a built .deb with dpkg-deb: it holds exactly the install layout below /usr (the files of
# installed-files.txt and their folders), and its control fields name the package, the project's
# version, a maintainer, a section, a description and the computed dependencies; lintian finds
# no error and no warning in it.
#   check-deb.sh PACKAGE.deb
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
deb="$1"
upstream="$(sed -n 's/^project(Tessaran VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")"
revision="$(sed -n 's/^set(TESSARAN_DEB_REVISION \([0-9]*\))/\1/p' "$here/../../CMakeLists.txt")"
version="$upstream-$revision"
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

files="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)"
# The program's own libraries lie in Debian's folder of private libraries for its architecture.
librarydir="lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/tessaran"
if ! diff -u <(sed "s|^LIBRARYDIR/|$librarydir/|; s|^|usr/|" "$here/installed-files.txt" | LC_ALL=C sort) \
    <(echo "$files"); then
    fail "the package's files differ from installed-files.txt (- expected, + packaged)"
fi
# Every folder in the package leads to a packaged file: no stray folders outside the layout.
folders="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep '/$' | sed 's|^\./||; s|/$||' | grep -v '^$' | LC_ALL=C sort)"
while read -r folder; do
    grep -q "^$folder/" <<<"$files" || fail "the package holds the empty folder $folder"
done <<<"$folders"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tessaran ] || fail "Package is '$(field Package)', not tessaran"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Section)" ] || fail "no Section"
[ "$(field Description | wc -l)" -ge 2 ] || fail "the Description has no long description"
depends="$(field Depends)"
# The libraries the program loads at their first use count as much as the program itself.
for needed in libqt6core6 libqt6widgets6 libqt6serialport6 libqt6charts6 libqt6printsupport6 libqt6sql6 libqt6sql6-sqlite libc6; do
    [[ "$depends" =~ (^|, )$needed( |,|$) ]] || fail "Depends lacks $needed: $depends"
done
recommends="$(field Recommends)"
[[ "$recommends" =~ (^|, )xdg-utils( |,|$) ]] ||
    fail "Recommends lacks xdg-utils, the opener of the text viewer: $recommends"
[[ "$recommends" =~ (^|, )libqt6sql6-psql( |,|$) ]] ||
    fail "Recommends lacks libqt6sql6-psql, the driver of an archive on a server: $recommends"
[[ "$depends" =~ (^|, )libqt6sql6-psql( |,|$) ]] &&
    fail "Depends holds libqt6sql6-psql, which only a server archive needs: $depends"
# Debian's own check of a package against its policy. Informational tags and overridden ones pass.
if ! command -v lintian >/dev/null; then
    fail "lintian is not installed (scripts/install-deps.sh installs it)"
else
    findings="$(lintian --fail-on none --tag-display-limit 0 "$deb" 2>&1 | grep -E '^(E|W): ' || true)"
    [ -z "$findings" ] || fail "lintian:"$'\n'"$findings"
fi
[ "$failed" -eq 0 ] && echo "check-deb: $deb is tessaran $version with the install layout"
exit "$failed"
