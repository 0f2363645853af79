#!/usr/bin/env bash
# installed-tree-test.sh BUILD_DIR: `cmake --install` of the build into a
# scratch prefix has the layout of a bench PC's system, and what it installed
# works from there: velmora-cli --help, the manual pages, the desktop entry.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
expect() {
    if [ ! -e "$prefix/$1" ]; then
        echo "missing: $1"
        fail=1
    fi
}
expect bin/velmora-cli
expect bin/velmora-board-sim
expect libexec/velmora/velmora-picture
expect share/velmora/backgrnd.jpg
expect share/velmora/sample-logo.bmp
expect share/icons/hicolor/64x64/apps/velmora.png
expect share/applications/velmora.desktop
expect share/applications/velmora-gang.desktop
expect share/man/man1/velmora-cli.1.gz
expect share/man/man1/velmora-board-sim.1.gz
expect share/man/man1/velmora.1.gz
expect share/doc/velmora/copyright
expect share/doc/velmora/changelog.gz

help="$("$prefix/bin/velmora-cli" --help)"
grep -q -- '--trace\[=FILE\]' <<<"$help" || { echo "velmora-cli --help"; fail=1; }
grep -q '^config.ini here: ' <<<"$help" || { echo "no config.ini line"; fail=1; }
# convert finds velmora-picture where it is installed for a PNG.
png="$prefix/share/icons/hicolor/64x64/apps/velmora.png"
"$prefix/bin/velmora-cli" show "$png" | wc -l | grep -qx 24 || { echo "velmora-cli show PNG"; fail=1; }

# Every option of the usage texts has its place in the manual pages (read
# whole first: grep -q ending a pipe early would fail it under pipefail).
for tool in velmora-cli velmora-board-sim velmora; do
    [ -x "$prefix/bin/$tool" ] || continue
    page="$(zcat "$prefix/share/man/man1/$tool.1.gz" | sed 's/\\-/-/g')"
    for opt in $("$prefix/bin/$tool" --help | grep -o -- '^  --[a-z-]*' | sort -u); do
        grep -q -- "$opt" <<<"$page" || { echo "$tool.1 lacks $opt"; fail=1; }
    done
done

if command -v man >/dev/null; then
    for page in velmora-cli velmora-board-sim velmora; do
        out="$(MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
        [ -z "$out" ] || { echo "man $page: $out"; fail=1; }
        shown="$(MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>/dev/null)"
        grep -q NAME <<<"$shown" || { echo "man $page shows nothing"; fail=1; }
    done
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/velmora.desktop" || fail=1
    desktop-file-validate "$prefix/share/applications/velmora-gang.desktop" || fail=1
fi
exit "$fail"
