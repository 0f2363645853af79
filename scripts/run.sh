#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts the desktop tool.
#
#   scripts/run.sh                start on a simulated MODBUS board as COM1, with the sample
#                                 logo chosen, so that "单次写入" works at once
#   scripts/run.sh --real-ports   start on the machine's real serial ports and its own
#                                 config.ini (also: VELMORA_REAL_PORTS=1)
#
# Without a display it says so and runs the same write once through velmora-cli against the
# simulated board, printing the progress, the result and the logo that the board received.
#
# VELMORA_BUILD=DIR uses the executables of an existing build in DIR as they are: nothing is
# installed or built, and the demo corner is DIR/demo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

real_ports="${VELMORA_REAL_PORTS:-0}"
for arg in "$@"; do
    case "$arg" in
        --real-ports) real_ports=1 ;;
        -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "run.sh: unknown option $arg (see --help)" >&2; exit 64 ;;
    esac
done

if [ -n "${VELMORA_BUILD:-}" ]; then
    build="$(cd "$VELMORA_BUILD" && pwd)"
    demo="$build/demo"
else
    scripts/setup.sh
    scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
    build="$root/build/plain"
    demo="$root/build/demo"
fi
bin="$build/bin"

have_display=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then have_display=1; fi

if [ "$real_ports" = 1 ]; then
    if [ "$have_display" = 0 ]; then
        echo "No display (DISPLAY is not set): the desktop tool needs one." >&2
        echo "For scripted writes on the real ports use $bin/velmora-cli --help" >&2
        exit 1
    fi
    unset VELMORA_PORTS
    exec "$bin/velmora"
fi

# A demo corner of the build tree: its own copy of the tool (config.ini lives beside the
# executable), a port directory with the simulated board as COM1, and the sample logo.
mkdir -p "$demo/ports"
cp -f "$bin/velmora-cli" "$demo/"
[ -x "$bin/velmora" ] && cp -f "$bin/velmora" "$demo/"
[ -f "$bin/backgrnd.jpg" ] && cp -f "$bin/backgrnd.jpg" "$demo/"
if [ ! -f "$demo/config.ini" ]; then
    printf '[COMM_PARAM]\nPROTOCOL=0\nCOMSTR1=1\n[BMP_FILE]\nPATH=%s\n' \
        "$root/resources/sample-logo.bmp" > "$demo/config.ini"
fi
export VELMORA_PORTS="$demo/ports"

# The simulated board ends when its standard input ends: keep a pipe open to it.
sim_in="$demo/sim.in"
rm -f "$sim_in"
mkfifo "$sim_in"
sim_log="$demo/board.log"
"$bin/velmora-board-sim" --protocol modbus --link "$VELMORA_PORTS/com1" --show \
    --logo-out "$demo/received-logo.png" < "$sim_in" > "$sim_log" 2>&1 &
sim_pid=$!
exec 3> "$sim_in"
cleanup() {
    exec 3>&- || true
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -f "$sim_in"
}
trap cleanup EXIT
for _ in $(seq 50); do
    grep -q '^ready' "$sim_log" 2>/dev/null && break
    sleep 0.1
done

if [ "$have_display" = 1 ] && [ -x "$demo/velmora" ]; then
    echo "Simulated MODBUS board on COM1 ($VELMORA_PORTS/com1); the sample logo is chosen."
    echo "Press 单次写入. What the board received: $sim_log and $demo/received-logo.png"
    "$demo/velmora"
else
    echo "No display (DISPLAY is not set): writing once through velmora-cli to the"
    echo "simulated MODBUS board on COM1 instead."
    echo
    status=0
    "$demo/velmora-cli" --protocol modbus --port COM1 --logo "$root/resources/sample-logo.bmp" \
        || status=$?
    sleep 0.3
    echo
    echo "The logo the board received ($demo/received-logo.png):"
    # The board prints each logo it completes after "logo complete", in half blocks (lines
    # of spaces and block characters); its own lines begin with a letter.
    awk '/^logo complete$/ { art = 1; next } art && /^[A-Za-z0-9]/ { art = 0 } art' "$sim_log"
    exit "$status"
fi
