#!/usr/bin/env bash
# Installs the Debian packages that Velmora needs to build, test and run, when
# any of them is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config lld
    qt6-base-dev libgl-dev qt6-svg-dev qt6-image-formats-plugins
    libmodbus-dev nlohmann-json3-dev libsodium-dev
    libsqlite3-dev libpq-dev postgresql
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    qt6-translations-l10n gettext
    fonts-wqy-microhei fonts-liberation
    xvfb xauth
    dpkg-dev lintian desktop-file-utils man-db file
    g++-mingw-w64-x86-64-posix wine wine64
    tcl nsis zip xdotool x11-apps netpbm
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
