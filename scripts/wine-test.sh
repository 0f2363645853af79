#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds the core, velmora-cli.exe
# and the tests that need neither Qt nor a pseudo-terminal with mingw-w64, runs
# those tests under Wine, then lets velmora-cli.exe write the simulated MODBUS
# and HART boards (velmora-board-sim of the Linux build, on a pseudo-terminal
# that Wine's COM5 is linked to).
#
# Headless: no display is needed. The Wine prefix is made once in
# build/win64/wine-prefix (wineboot takes about half a minute) and kept.
# Needs the Linux build in build/plain (scripts/test.sh builds it first).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

win="$root/build/win64"
source "$root/scripts/wine-env.sh"
unset DISPLAY WAYLAND_DISPLAY

stage_start=$(date +%s)
elapsed() { echo "($(( $(date +%s) - stage_start )) s into the Windows stage)"; }

echo "== Windows build (mingw-w64)"
scripts/build.sh "$win" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_GUI=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"

wine_prefix
elapsed
wine_server "$win/wineserver.log"

echo "== Windows tests under Wine"
ctest --test-dir "$win" --output-on-failure -j "$(nproc)" --timeout 120
elapsed

echo "== velmora-cli.exe under Wine writing the simulated boards"
cmake -S "$root" -B build/plain -DVELMORA_WINDOWS_CLI="$win/bin/velmora-cli.exe" \
    -DVELMORA_WINE_PREFIX="$WINEPREFIX" >/dev/null
cmake --build build/plain -j "$(nproc)" --target cli_wine_write_test
# Verbose into a log: the tests print how long each write took under Wine.
log="$win/cli-wine-write.log"
status=0
ctest --test-dir build/plain -V -R '^CliWineWriteTest\.' --timeout 600 >"$log" 2>&1 || status=$?
grep -E 'velmora-cli.exe under Wine|\[ +(OK|FAILED|SKIPPED) +\]' "$log" || true
if [ "$status" -ne 0 ]; then
    cat "$log"
    exit "$status"
fi
# CTest's summary, for the count of the test command.
grep -E 'tests passed, ' "$log" || true
elapsed
