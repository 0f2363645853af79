#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test,
# first in a plain build, then under AddressSanitizer and
# UndefinedBehaviorSanitizer, then under ThreadSanitizer, then the Windows
# build under Wine; last it builds the Debian package and checks it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$root/tests/tsan.supp:print_suppressions=0"

echo "== plain build"
scripts/build.sh build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/plain --output-on-failure -j "$(nproc)" --timeout 600

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build"
scripts/build.sh build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=address,undefined
ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)" --timeout 900

echo "== ThreadSanitizer build"
scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=thread
ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" --timeout 900

echo "== Windows build under Wine"
scripts/wine-test.sh

echo "== Debian package: built, installed into a scratch root, checked (lintian, man, desktop entry)"
scripts/package.sh build/package
scripts/check-package.sh build/package/velmora_*_*.deb
