#!/usr/bin/env bash
# build-windows.sh DIR [cmake --build options...]: the Windows build with the
# window: configures (once) DIR with mingw-w64 and Qt for Windows from the
# cache of scripts/qt-windows.sh (built first when missing), then builds it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
shift
qt="$("$root/scripts/qt-windows.sh" --prefix)"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DVELMORA_WINDOWS_QT="$qt" >/dev/null
cmake --build "$dir" -j "$(nproc)" "$@"
