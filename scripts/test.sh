#!/usr/bin/env bash
# The test command.
#
#   scripts/test.sh         installs what is missing, builds once (build/plain) and runs every
#                           test: the GUI ones offscreen, the record's with a PostgreSQL server
#                           of their own
#   scripts/test.sh --all   the CI gate: the above, then a build of the benchmarks, the soak run
#                           and the screenshot tool; a shift of three minutes with faults
#                           (tests/soak/shift.sh 3); the Debian package, built and checked; the
#                           Windows build and its tests under Wine; the Windows window (with
#                           VELMORA_WINDOWS_WINDOW=1: Qt for Windows, velmora.exe under Wine,
#                           the zip and the installer); every test again under
#                           AddressSanitizer and UndefinedBehaviorSanitizer, and again under
#                           ThreadSanitizer
#
# Stages run cheapest first and the first that fails ends the run. At the end: each stage's
# time and result, and a closing line "N passed, N failed": the tests that CTest ran, and one
# for each stage that is not CTest's (a build, the package check; the setup only when it fails).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

all=0
for arg in "$@"; do
    case "$arg" in
        --all) all=1 ;;
        -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "test.sh: unknown option $arg (see --help)" >&2; exit 64 ;;
    esac
done

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$root/tests/tsan.supp:print_suppressions=0"

jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# The stages: what each does.
setup() { scripts/setup.sh; }
plain_build() { scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BENCH=OFF; }
plain_tests() { ctest --test-dir build/plain --output-on-failure -j "$jobs" --timeout 600; }
bench_build() {
    scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BENCH=ON
}
shift_soak() { tests/soak/shift.sh 3; }
package() {
    scripts/package.sh build/package &&
        scripts/check-package.sh build/package/velmora_*_*.deb
}
windows() { scripts/wine-test.sh; }
# The window on Windows needs Qt for Windows, whose first build (about half an hour on two
# idle cores) does not fit CI's time beside the rest, and its end-to-end part under Wine is not
# yet reliable: the stage runs only when asked, VELMORA_WINDOWS_WINDOW=1 (it then builds the
# cache of scripts/qt-windows.sh when that is missing).
windows_window() {
    if [ "${VELMORA_WINDOWS_WINDOW:-0}" = 1 ]; then
        scripts/wine-window-test.sh
    else
        echo "skipped: the Windows window stage runs with VELMORA_WINDOWS_WINDOW=1"
        scripts/qt-windows.sh --check || true
    fi
}
asan_build() {
    scripts/build.sh build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=address,undefined
}
asan_tests() { ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 900; }
# Without the unity build: each source compiled on its own, so that one that
# leans on the includes of its neighbours in a unity batch is found here.
tsan_build() {
    scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=thread -DVELMORA_UNITY=OFF
}
tsan_tests() { ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 900; }

stages=(
    "setup|installing what is missing"
    "plain_build|plain build"
    "plain_tests|plain tests"
)
if [ "$all" = 1 ]; then
    stages+=(
        "bench_build|benchmarks, soak run, screenshot tool: build"
        "shift_soak|shift soak, three minutes: eight stations, faults, the record checked"
        "package|Debian package: built, installed into a scratch root, checked"
        "windows|Windows build and its tests under Wine"
        "windows_window|Windows window: Qt for Windows, velmora.exe, zip and installer under Wine"
        "asan_build|AddressSanitizer and UndefinedBehaviorSanitizer build"
        "asan_tests|AddressSanitizer and UndefinedBehaviorSanitizer tests"
        "tsan_build|ThreadSanitizer build"
        "tsan_tests|ThreadSanitizer tests"
    )
fi

passed=0
failed=0
rows=()
failed_stage=""
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
started=$(date +%s)

for entry in "${stages[@]}"; do
    fn="${entry%%|*}"
    title="${entry#*|}"
    echo "== $title"
    log="$logs/$fn.log"
    begin=$(date +%s)
    "$fn" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    seconds=$(($(date +%s) - begin))

    # CTest's summary lines, "97% tests passed, 2 tests failed out of 61"; a
    # stage without any counts as one.
    stage_passed=0
    stage_failed=0
    summaries=0
    while read -r total bad; do
        stage_passed=$((stage_passed + total - bad))
        stage_failed=$((stage_failed + bad))
        summaries=$((summaries + 1))
    done < <(sed -nE 's/.*[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2 \1/p' "$log")
    if [ "$summaries" -eq 0 ]; then
        if [ "$status" -ne 0 ]; then stage_failed=1; elif [ "$fn" != setup ]; then stage_passed=1; fi
    elif [ "$status" -ne 0 ] && [ "$stage_failed" -eq 0 ]; then
        stage_failed=1  # it failed beside its tests (a build, a check)
    fi
    passed=$((passed + stage_passed))
    failed=$((failed + stage_failed))

    if [ "$status" -eq 0 ]; then result="ok"; else result="FAILED (status $status)"; fi
    if [ "$summaries" -gt 0 ]; then result="$result, $stage_passed passed, $stage_failed failed"; fi
    rows+=("$(printf '%-66s %7s  %s' "$title" "$(minutes "$seconds")" "$result")")
    if [ "$status" -ne 0 ]; then
        failed_stage="$title"
        break
    fi
done

echo
echo "== stages (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%s\n' "${rows[@]}"
printf '%-66s %7s\n' "total" "$(minutes $(($(date +%s) - started)))"
if [ -n "$failed_stage" ]; then
    echo "stopped: the stage \"$failed_stage\" failed; the stages after it did not run"
fi
echo "$passed passed, $failed failed"
[ -z "$failed_stage" ]
