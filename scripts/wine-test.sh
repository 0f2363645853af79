#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds the core, velmora-cli.exe
# and the tests that need neither Qt nor a pseudo-terminal with mingw-w64, runs
# those tests under Wine, then lets velmora-cli.exe write the simulated MODBUS
# and HART boards (velmora-board-sim of the Linux build, on a pseudo-terminal
# that Wine's COM5 is linked to).
#
# Headless: no display is needed. The Wine prefix is made once in
# build/win64/wine-prefix (wineboot takes about a minute) and kept.
# Needs the Linux build in build/plain (scripts/test.sh builds it first).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

win="$root/build/win64"
export WINEDEBUG=-all
export WINEPREFIX="$win/wine-prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompts in a headless boot
unset DISPLAY WAYLAND_DISPLAY

echo "== Windows build (mingw-w64)"
scripts/build.sh "$win" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_GUI=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== Wine prefix"
    start=$(date +%s)
    wineboot -i
    wineserver -w
    echo "wineboot: $(( $(date +%s) - start )) s"
fi
# One wineserver for the whole stage: each test starts in a second, not ten.
wineserver -p
trap 'wineserver -k || true' EXIT

echo "== Windows tests under Wine"
ctest --test-dir "$win" --output-on-failure -j "$(nproc)" --timeout 600

echo "== velmora-cli.exe under Wine writing the simulated boards"
scripts/build.sh build/plain -DVELMORA_WINDOWS_CLI="$win/bin/velmora-cli.exe" \
    -DVELMORA_WINE_PREFIX="$WINEPREFIX"
ctest --test-dir build/plain --output-on-failure -R '^CliWineWriteTest\.' --timeout 600
