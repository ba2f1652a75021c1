#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR with the prefix /usr and checks it.
#   check-install.sh tree BUILD_DIR EXPECTED_LIST APP_ID VERSION LIBRARYDIR
#     the tree holds exactly the files of EXPECTED_LIST (paths below the prefix, LIBRARYDIR
#     standing for the program's own library folder), nothing outside the prefix, a program
#     that runs and tells the version (through its library of subcommands), and icons of the
#     sizes their folders name;
#   check-install.sh validate BUILD_DIR EXPECTED_LIST APP_ID VERSION LIBRARYDIR
#     the desktop entry, the metainfo and the man page pass their own validators.
set -euo pipefail
mode="$1" build="$2" expected="$3" id="$4" version="$5" librarydir="$6"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

check_tree() {
    local actual
    actual="$(cd "$root" && find . -mindepth 1 ! -type d | sed 's|^\./||' | LC_ALL=C sort)"
    if ! diff -u <(sed "s|^LIBRARYDIR/|$librarydir/|; s|^|usr/|" "$expected" | LC_ALL=C sort) \
        <(echo "$actual"); then
        fail "the install tree differs from $expected (- expected, + installed)"
    fi
    [ -x "$usr/bin/tessaran" ] || fail "bin/tessaran is not executable"
    # The installed program runs on its own (no path into the build tree), and reports the
    # version the metainfo and the package carry.
    local said
    said="$(cd "$root" && env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/tessaran" --version 2>&1)" ||
        fail "the installed tessaran --version failed: $said"
    [ "$said" = "tessaran $version" ] || fail "the installed tessaran --version says '$said'"
    local size png
    for size in 48 256; do
        png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
        file -b "$png" | grep -q "^PNG image data, $size x $size," ||
            fail "$png is not a $size pixel PNG: $(file -b "$png")"
    done
}

check_validators() {
    local desktop="$usr/share/applications/$id.desktop"
    local metainfo="$usr/share/metainfo/$id.metainfo.xml"
    local man="$usr/share/man/man1/tessaran.1.gz"
    local out
    # desktop-file-validate exits 0 on hints too; any output at all is a finding.
    out="$(desktop-file-validate "$desktop" 2>&1)" && [ -z "$out" ] || fail "desktop entry: $out"
    grep -qx "Exec=tessaran --from-menu %f" "$desktop" ||
        fail "the menu start is not 'tessaran --from-menu %f' (a file manager's Open with gives the file)"
    grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
    out="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || fail "metainfo: $out"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
    out="$(zcat "$man" | groff -ww -man -z 2>&1)" && [ -z "$out" ] || fail "man page (groff): $out"
    # In the C locale man renders for plain ASCII, where a character the page names without an
    # ASCII form warns: the page must read alike whatever locale its reader has.
    out="$(LC_ALL=C MANWIDTH=80 man -l "$man" 2>&1 >/dev/null)" && [ -z "$out" ] ||
        fail "man page (man -l): $out"
}

case "$mode" in
tree) check_tree ;;
validate) check_validators ;;
*)
    echo "usage: check-install.sh tree|validate BUILD_DIR EXPECTED_LIST APP_ID VERSION LIBRARYDIR" >&2
    exit 2
    ;;
esac
exit "$failed"
