#!/usr/bin/env bash
# check-package.sh DEB: installs the package into a scratch root and checks it
# as a bench PC would see it: the installed velmora-cli --help, the manual
# pages read from the installed files, the desktop entry, and lintian.
set -euo pipefail
deb="$(realpath "$1")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg -x "$deb" "$scratch"
echo "== files"
(cd "$scratch" && find . -type f | sort)

echo "== the installed velmora-cli --help (as an ordinary user)"
chmod 755 "$scratch"
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
env HOME=/home/operator XDG_CONFIG_HOME= "${as_user[@]}" "$scratch/usr/bin/velmora-cli" --help |
    tail -n 4

echo "== the installed manual pages"
for page in velmora-cli velmora-board-sim velmora; do
    MANWIDTH=80 man -l "$scratch/usr/share/man/man1/$page.1.gz" 2>&1 | col -b | sed -n 1,6p
done

echo "== desktop entries"
for entry in velmora velmora-gang; do
    desktop-file-validate "$scratch/usr/share/applications/$entry.desktop"
done
echo "valid"

echo "== lintian"
status=0
lintian --tag-display-limit 0 "$deb" || status=$?
# lintian's status is 1 only for errors (and 2 for its own failure).
[ "$status" -eq 0 ] && echo "lintian: no errors"
exit "$status"
