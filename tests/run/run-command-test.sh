#!/usr/bin/env bash
# run-command-test.sh BUILD_DIR: the README's run command on a machine without a display,
# pointed at this build (VELMORA_BUILD, so that nothing is installed or built). It writes
# the sample logo once through velmora-cli to the simulated board and then prints the logo
# the board received: 24 lines of half blocks, the same as velmora-cli show prints for the
# sample logo.
set -euo pipefail
export LC_ALL=C.UTF-8
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"

status=0
output="$(env -u DISPLAY -u WAYLAND_DISPLAY VELMORA_BUILD="$build" "$root/scripts/run.sh" 2>&1)" ||
    status=$?
fail() {
    echo "run-command-test: $1"
    echo "--- what the run command printed (status $status):"
    echo "$output"
    exit 1
}
[ "$status" -eq 0 ] || fail "the run command ended with status $status"
grep -q '^No display' <<<"$output" || fail "no word of the missing display"
grep -qx 'result: written' <<<"$output" || fail "no board written"

received="$(sed -n '/^The logo the board received/,$p' <<<"$output" | tail -n +2)"
expected="$("$build/bin/velmora-cli" show "$root/resources/sample-logo.bmp")"
lines=0
while IFS= read -r line; do
    [ "${#line}" -eq 128 ] || fail "a line of ${#line} characters, not 128: \"$line\""
    lines=$((lines + 1))
done <<<"$received"
[ "$lines" -eq 24 ] || fail "$lines lines of the logo, not 24"
[ "$received" = "$expected" ] || fail "the logo printed is not the sample logo as velmora-cli show prints it"
echo "the run command printed the logo the board received: $lines lines"
