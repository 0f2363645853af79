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
#      velmora.exe --gang writes the boards of two stations (开始 on each); closing during a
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
# Wine's desktop process starts with the first program that makes a window and inherits its
# standard streams: started by a test, it would hold CTest's pipe. So it starts here.
(unset DISPLAY; wine explorer.exe </dev/null >/dev/null 2>&1 &)
# Not yet under Wine: these fail or hang there on the offscreen platform (a window never
# reported exposed, paint counts, a modal box, a second velmora.exe): see the README.
not_under_wine="color_static_test|fail_prompt_test|tolvane_view_test|main_frame_test|single_instance_test|form_look_test"
(unset DISPLAY; ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 -E "^($not_under_wine)\$")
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
declare -A board_pid board_fd  # the simulated boards: pid and standard input by COM number
cleanup() {
    for n in "${!board_pid[@]}"; do kill "${board_pid[$n]}" 2>/dev/null || true; done
    kill "$xvfb_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -f "$WINEPREFIX/dosdevices/com5" "$WINEPREFIX/dosdevices/com6"
}
trap cleanup EXIT
export DISPLAY="$display"
unset QT_QPA_PLATFORM
sleep 1
# A wineserver of its own for the display: the desktop process of the offscreen tests has no
# display driver, and every window made through it would be nowhere.
wineserver -k 2>/dev/null || true
sleep 1
wine_server "$build/wineserver-x.log"
trap cleanup EXIT  # wine_server set its own
# Its desktop on the display, before any program needs it (see the tests above).
(wine explorer.exe </dev/null >/dev/null 2>&1 &)
sleep 3

# A simulated MODBUS board on Wine's COMn (9600 baud); its events in
# $work/simN.log, the logo it received in $work/comN.pbm.
start_board() {  # start_board N
    stop_board "$1"
    rm -f "$work/com$1.pbm" "$work/sim$1.log" "$work/sim$1.in"
    # Its standard input, a FIFO held open here, ends it when closed.
    mkfifo "$work/sim$1.in"
    "$sim" --protocol modbus --link "$WINEPREFIX/dosdevices/com$1" --logo-out "$work/com$1.pbm" \
        <"$work/sim$1.in" >"$work/sim$1.log" 2>&1 &
    board_pid[$1]=$!
    local fd
    exec {fd}>"$work/sim$1.in"
    board_fd[$1]=$fd
    wait_for "$work/sim$1.log" "^ready " 10
}
stop_board() {  # stop_board N
    if [ -n "${board_pid[$1]:-}" ]; then
        kill "${board_pid[$1]}" 2>/dev/null || true
        wait "${board_pid[$1]}" 2>/dev/null || true
        exec {board_fd[$1]}>&-
        unset "board_pid[$1]" "board_fd[$1]"
    fi
    rm -f "$WINEPREFIX/dosdevices/com$1"
}
wait_for() {  # wait_for FILE PATTERN SECONDS
    local end=$(($(date +%s) + $3))
    until grep -qE "$2" "$1" 2>/dev/null; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.5
    done
}
# The X window of a Wine window with that title (Wine draws no frame without
# a window manager: the X window is the client area), or nothing.
window() {  # window TITLE SECONDS
    timeout "$2" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}
gone() {  # gone PID SECONDS: the process has ended within SECONDS
    local end=$(($(date +%s) + $2))
    while kill -0 "$1" 2>/dev/null; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.5
    done
}
shot() {  # shot WINDOW NAME
    xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$shots/$2.png"
}
# Clicks a point given in the dialog units of the main form (426 x 280 units,
# the window's client area).
click_form() {  # click_form WINDOW X Y
    local width height
    read -r width height < <(xdotool getwindowgeometry "$1" | sed -nE 's/.*Geometry: ([0-9]+)x([0-9]+).*/\1 \2/p')
    xdotool mousemove --window "$1" $(($2 * width / 426)) $(($3 * height / 280)) click 1
}
single_write_button() { click_form "$1" 212 204; }
same_logo() { cmp -s "$work/reference.pbm" "$1"; }
# config.ini of a velmora.exe in DIR: MODBUS on COM5, the sample logo, the
# gang's stations on COM5 and COM6.
configure() {  # configure DIR WINDOWS-DIR
    cp resources/sample-logo.bmp "$1/logo.bmp"
    printf '[COMM_PARAM]\r\nPROTOCOL=0\r\nCOMSTR1=5\r\n[BMP_FILE]\r\nPATH=%s\\logo.bmp\r\n[GANG]\r\nPORT1=5\r\nPORT2=6\r\n' \
        "$2" >"$1/config.ini"
}
# Starts velmora.exe of DIR with ARGS; its pid in $velmora.
start_velmora() {  # start_velmora DIR ARGS...
    (cd "$1" && exec wine velmora.exe "${@:2}" >"$work/velmora.log" 2>&1) &
    velmora=$!
}

# The board's logo as the Linux build writes it: the reference.
start_board 5
VELMORA_PORTS="$WINEPREFIX/dosdevices" "$cli" --protocol modbus --port COM5 --baud 9600 \
    --logo resources/sample-logo.bmp >"$work/reference.log" 2>&1
wait_for "$work/sim5.log" "^logo written to" 10
mv "$work/com5.pbm" "$work/reference.pbm"

echo "== velmora.exe from the portable zip, under Xvfb"
portable="$WINEPREFIX/drive_c/velmora-portable"
rm -rf "$portable" "$work/unzip"
unzip -q "$root"/build/package-windows/velmora-*-windows-x64.zip -d "$work/unzip"
mv "$work/unzip"/velmora-*-windows-x64 "$portable"
configure "$portable" 'C:\velmora-portable'

# velmora-cli.exe of the zip: a picture made a logo through velmora-picture.exe,
# and SVG refused by name.
pnmtopng "$work/reference.pbm" >"$portable/picture.png"
check "velmora-cli.exe convert makes the logo BMP of a PNG" \
    eval '(cd "$portable" && wine velmora-cli.exe convert picture.png converted.bmp >"$work/convert.log" 2>&1) && test -s "$portable/converted.bmp"'
printf '<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"/>\n' >"$portable/picture.svg"
(cd "$portable" && wine velmora-cli.exe show picture.svg >"$work/svg.log" 2>&1) || true
check "velmora-cli.exe refuses SVG by name" grep -q "SVG pictures cannot be read by this build" "$work/svg.log"
rm -f "$portable/picture.png" "$portable/picture.svg" "$portable/converted.bmp"

start_board 5
start_velmora "$portable"
w="$(window "Velmora V2.0" 60)"
check 'velmora.exe shows "Velmora V2.0"' test -n "$w"
if [ -n "$w" ]; then
    sleep 2
    shot "$w" main
    single_write_button "$w"
    check "a click on 单次写入 writes the board" wait_for "$work/sim5.log" "^logo written to" 60
    check "the board holds the logo byte-exact" same_logo "$work/com5.pbm"
    sleep 2
    shot "$w" after-write
    # A close during a write: the board in hand is finished, then the window goes.
    start_board 5
    single_write_button "$w"
    wait_for "$work/sim5.log" "^identified" 30 || true
    xdotool key --window "$w" alt+F4
    check "closing during a write finishes the board in hand" wait_for "$work/sim5.log" "^logo written to" 60
    check "the board closed on is byte-exact too" same_logo "$work/com5.pbm"
    check "then velmora.exe ends" gone "$velmora" 30
fi
check "config.ini is kept beside the portable velmora.exe" test -f "$portable/config.ini"
elapsed

echo "== velmora.exe --gang: two stations"
start_board 5
start_board 6
start_velmora "$portable" --gang
w="$(window "Velmora V2.0 多工位" 60)"
check 'velmora.exe --gang shows "Velmora V2.0 多工位"' test -n "$w"
if [ -n "$w" ]; then
    sleep 2
    shot "$w" gang
    # 开始 of station 1 (COM5) and of station 2 (COM6), at the window's default size.
    xdotool mousemove --window "$w" 204 376 click 1
    xdotool mousemove --window "$w" 601 376 click 1
    check "开始 on two stations: the board of COM5 is written" wait_for "$work/sim5.log" "^logo written to" 90
    check "开始 on two stations: the board of COM6 is written" wait_for "$work/sim6.log" "^logo written to" 90
    check "both boards byte-exact" eval 'same_logo "$work/com5.pbm" && same_logo "$work/com6.pbm"'
    sleep 2
    shot "$w" gang-written
    xdotool key --window "$w" alt+F4
    check "closing the gang window ends it and its stations" gone "$velmora" 60
fi
stop_board 6
elapsed

echo "== the installer: silent install, a write, silent uninstall"
installed="$WINEPREFIX/drive_c/Program Files/Velmora"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora"
rm -rf "$installed" "$menu"  # what an earlier run may have left
wine "$root"/build/package-windows/velmora-*-windows-x64-setup.exe /S >"$work/setup.log" 2>&1 || true
check "setup.exe /S installs velmora.exe" test -f "$installed/velmora.exe"
check "Start-menu entries for the window and the gang window" \
    test -f "$menu/Velmora.lnk" -a -f "$menu/Velmora 多工位.lnk"
configure "$installed" 'C:\Program Files\Velmora'
start_board 5
start_velmora "$installed"
w="$(window "Velmora V2.0" 60)"
check "the installed velmora.exe starts" test -n "$w"
if [ -n "$w" ]; then
    sleep 2
    single_write_button "$w"
    check "the installed velmora.exe writes the board byte-exact" \
        eval 'wait_for "$work/sim5.log" "^logo written to" 60 && same_logo "$work/com5.pbm"'
    xdotool key --window "$w" alt+F4
    gone "$velmora" 30 || true
fi
wine "$root"/build/package-windows/velmora-*-windows-x64-setup.exe /S >>"$work/setup.log" 2>&1 || true
check "an upgrade keeps config.ini" grep -q 'COMSTR1=5' "$installed/config.ini"
wine "C:\\Program Files\\Velmora\\uninstall.exe" /S >"$work/uninstall.log" 2>&1 || true
# The uninstaller runs on from a copy of itself.
end=$(($(date +%s) + 60))
while [ -f "$installed/uninstall.exe" ] && [ "$(date +%s)" -lt "$end" ]; do sleep 1; done
sleep 2
left="$(cd "$installed" 2>/dev/null && find . -type f ! -name config.ini ! -name 'records.sqlite*' | sort)"
check "uninstall leaves no program file behind${left:+ (left: $left)}" test -z "$left"
check "uninstall removes the Start-menu entries" test ! -e "$menu"
stop_board 5
elapsed

echo "screenshots: $shots"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
