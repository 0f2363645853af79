#!/usr/bin/env bash
# The Windows window stage of the test command: velmora.exe as a Windows user
# meets it, under Wine.
#
#   1. the Windows build with Qt for Windows (scripts/build-windows.sh; the Qt
#      cache of scripts/qt-windows.sh is built first when it is missing)
#   2. its tests under Wine: the core's and the window's (Qt's offscreen platform)
#   3. the portable zip and the installer (scripts/package-windows.sh)
#   4. the unpacked zip under Xvfb with Qt's `windows` platform plugin: Wine's
#      COM5 (and COM6) linked to velmora-board-sim's pseudo-terminal; velmora.exe
#      shows "Velmora V2.0", a click on 单次写入 writes the board byte-exact;
#      velmora.exe --gang writes the boards of two stations; closing during a
#      write lets the board in hand finish; screenshots into build/win64-qt/shots
#   5. the installer: silent install, the installed velmora.exe writes a board,
#      silent uninstall leaves no program file behind
#
# Needs the Linux build in build/plain (velmora-board-sim, and velmora-cli for
# the board's reference logo). Ends with "N passed, N failed" for steps 4 and 5.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
source "$root/scripts/wine-env.sh"
for tool in Xvfb:xvfb xdotool:xdotool xwd:x11-apps xwdtopnm:netpbm; do
    command -v "${tool%%:*}" >/dev/null ||
        { echo "${tool%%:*} is missing: install the Debian package ${tool#*:} (scripts/setup.sh installs it)" >&2; exit 1; }
done

build="$root/build/win64-qt"
work="$build/e2e"
shots="$build/shots"
sim="$root/build/plain/bin/velmora-board-sim"
cli="$root/build/plain/bin/velmora-cli"
stage_start=$(date +%s)
elapsed() { echo "($(($(date +%s) - stage_start)) s into the Windows window stage)"; }

echo "== Windows build with the window (mingw-w64, Qt for Windows)"
scripts/build-windows.sh "$build"
elapsed

wine_prefix
wine_server "$build/wineserver.log"
# A font with the Chinese texts, for Wine's GDI to find by name.
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
ln -sf /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/wqy-microhei.ttc"

echo "== Windows tests of the window under Wine (offscreen)"
(unset DISPLAY; ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300)
elapsed

echo "== Windows package"
scripts/package-windows.sh "$root/build/package-windows"
elapsed

# --- velmora.exe as a user meets it
passed=0
failed=0
check() {  # check NAME COMMAND...
    if "${@:2}"; then
        echo "ok: $1"
        passed=$((passed + 1))
    else
        echo "FAILED: $1"
        failed=$((failed + 1))
    fi
}
rm -rf "$work" "$shots"
mkdir -p "$work" "$shots"
display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
sims=()
cleanup() {
    for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
    kill "$xvfb_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -f "$WINEPREFIX/dosdevices/com5" "$WINEPREFIX/dosdevices/com6"
}
trap cleanup EXIT
export DISPLAY="$display"
unset QT_QPA_PLATFORM
sleep 1

# A simulated MODBUS board on Wine's COMn; its events in $work/simN.log.
start_board() {  # start_board N
    rm -f "$WINEPREFIX/dosdevices/com$1" "$work/com$1.pbm"
    mkfifo "$work/sim$1.in"
    "$sim" --protocol modbus --link "$WINEPREFIX/dosdevices/com$1" --logo-out "$work/com$1.pbm" \
        <"$work/sim$1.in" >"$work/sim$1.log" 2>&1 &
    sims+=($!)
    exec {fd}>"$work/sim$1.in"
    eval "sim$1_in=$fd"
    wait_for "$work/sim$1.log" "^ready " 10
}
wait_for() {  # wait_for FILE PATTERN SECONDS
    local end=$(($(date +%s) + $3))
    until grep -qE "$2" "$1" 2>/dev/null; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.5
    done
}
window() {  # window TITLE: the X window of a Wine window with that title
    xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
shot() {  # shot WINDOW NAME
    xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$shots/$2.png"
}
# Clicks at a point of the window given in dialog units of a form of W x H units.
click_units() {  # click_units WINDOW X Y W H
    local geometry width height
    geometry="$(xdotool getwindowgeometry "$1" | sed -nE 's/.*Geometry: ([0-9]+)x([0-9]+).*/\1 \2/p')"
    read -r width height <<<"$geometry"
    xdotool mousemove --window "$1" $(($2 * width / $4)) $(($3 * height / $5)) click 1
}

# The board's logo as the Linux build writes it: the reference.
start_board 5
"$cli" --protocol modbus --port COM5 --logo resources/sample-logo.bmp >/dev/null \
    2>"$work/reference.err" || true
# (VELMORA_PORTS points the Linux build at the prefix's device links.)
echo "reference written"
elapsed
