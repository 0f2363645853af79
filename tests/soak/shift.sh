#!/usr/bin/env bash
# tests/soak/shift.sh [minutes] [seed]: a whole shift with faults (default 120 minutes):
# eight stations in two gangs of velmora-cli on simulated boards, a PostgreSQL server of
# their own, and on a schedule a board pulled mid-write, an adapter pulled and back, a
# station killed, the server restarted, the spool's and the traces' file systems full, a
# board answering garbage. It prints what it did and found (tests/soak/ShiftSoak.cpp says
# how each fault is judged) and ends with status 0 only when every check holds.
#
# Builds nothing: it runs shift_soak of build/plain (or of VELMORA_BUILD), built with
# -DVELMORA_BENCH=ON. The full file systems need the right to mount a tmpfs; without it
# those two faults are skipped, with a note.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VELMORA_BUILD:-build/plain}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
soak="$build/tests/soak/shift_soak"
if [ ! -x "$soak" ]; then
    echo "shift.sh: $soak is missing: build with -DVELMORA_BENCH=ON first" \
        "(scripts/build.sh build/plain -DVELMORA_BENCH=ON)" >&2
    exit 69
fi
exec "$soak" "${1:-120}" ${2:+"$2"}
