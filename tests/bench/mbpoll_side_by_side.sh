#!/bin/sh
# velmora-cli beside a shell script of 14 mbpoll calls (libmodbus), each
# writing one MODBUS board (identification, twelve logo blocks, display
# switch) to the same simulated board at 9600 baud, in turns: velmora-cli
# under the reply-end rules "length" and "gap", then the script, whose block
# values are computed up front. Prints every run's wall time, the medians and
# the ratios to the script's.
#
# usage: tests/bench/mbpoll_side_by_side.sh [build dir] [runs]   (build/plain, 5)
# Needs mbpoll (Debian: sudo apt install mbpoll).
set -eu

build=${1:-build/plain}
runs=${2:-5}
here=$(cd "$(dirname "$0")/../.." && pwd)
cli=$build/bin/velmora-cli
sim=$build/bin/velmora-board-sim
logo=$here/resources/sample-logo.bmp
command -v mbpoll > /dev/null || { echo "mbpoll is not installed (apt install mbpoll)" >&2; exit 2; }
[ -x "$cli" ] && [ -x "$sim" ] || { echo "build velmora-cli and velmora-board-sim in $build" >&2; exit 2; }

work=$(mktemp -d)
simpid=
cleanup() {
    exec 3>&- 2> /dev/null || true
    [ -n "$simpid" ] && kill "$simpid" 2> /dev/null && wait "$simpid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The board: its standard input held open through a FIFO, as a bench keeps it.
mkfifo "$work/board-input"
"$sim" --protocol modbus --link "$work/com1" < "$work/board-input" > "$work/board.log" 2>&1 &
simpid=$!
exec 3> "$work/board-input"
for _ in $(seq 100); do
    grep -q '^ready ' "$work/board.log" && break
    sleep 0.1
done
grep -q '^ready ' "$work/board.log" || { echo "the simulated board did not start" >&2; exit 1; }

# The script: board type 970 (logo register 0x0416, switch 0x0141), values up front.
port=$work/com1
mb="mbpoll -m rtu -b 9600 -P none -d 8 -s 1 -a 1 -0 -1 -o 1"
{
    echo "#!/bin/sh"
    echo "set -e"
    echo "$mb -t 3 -r 32768 -c 4 $port > /dev/null"
    for k in $(seq 0 11); do
        values=$((k * 64))
        for i in $(seq 1 32); do
            values="$values $(((k * 32 + i) * 40503 % 65536))"
        done
        echo "$mb -t 4 -r 1046 $port $values > /dev/null"
    done
    # mbpoll writes one register with function 0x06, which the simulated board
    # (like the boards it plays) refuses with an exception reply: the exchange
    # is as long on the line, three bytes shorter in the script's favour.
    echo "$mb -t 4 -r 321 $port 1 > /dev/null 2>&1 || true"
} > "$work/board.sh"
chmod +x "$work/board.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > "$work/length.ms"
: > "$work/gap.ms"
: > "$work/mbpoll.ms"
for run in $(seq "$runs"); do
    for rule in length gap; do
        start=$(now_ms)
        VELMORA_PORTS=$work "$cli" --protocol modbus --port COM1 --baud 9600 --address 1 \
            --switch on --logo "$logo" --reply-end $rule --record "$work/records.sqlite" \
            > /dev/null
        echo $(($(now_ms) - start)) >> "$work/$rule.ms"
    done
    start=$(now_ms)
    "$work/board.sh"
    echo $(($(now_ms) - start)) >> "$work/mbpoll.ms"
    printf 'run %d: velmora-cli length %s ms, gap %s ms; mbpoll script %s ms\n' "$run" \
        "$(tail -n 1 "$work/length.ms")" "$(tail -n 1 "$work/gap.ms")" \
        "$(tail -n 1 "$work/mbpoll.ms")"
done

length=$(median < "$work/length.ms")
gap=$(median < "$work/gap.ms")
script=$(median < "$work/mbpoll.ms")
echo "One MODBUS board at 9600 baud on the simulated board, median of $runs runs:"
echo "  velmora-cli --reply-end length  $length ms"
echo "  velmora-cli --reply-end gap     $gap ms"
echo "  14 mbpoll calls                 $script ms"
awk -v l="$length" -v g="$gap" -v s="$script" 'BEGIN {
    printf "  length / mbpoll script  %.3f  (goal at most 0.7)\n", l / s
    printf "  gap / mbpoll script     %.3f\n", g / s
}'
echo "  load average: $(cut -d' ' -f1-3 /proc/loadavg)"
