#!/usr/bin/env bash
# package.sh [DIR]: builds the Debian package velmora into DIR (default
# build/package): a release build installed under /usr, without the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build/package}"
cd "$root"
scripts/setup.sh
scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DVELMORA_TESTS=OFF
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/velmora_*.deb
