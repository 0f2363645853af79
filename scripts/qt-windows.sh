#!/usr/bin/env bash
# qt-windows.sh: Qt for 64-bit Windows, cross-built with mingw-w64 from Debian's
# own sources, and SQLite with it, in a cache outside the clone.
#
#   scripts/qt-windows.sh            build the cache when it is missing or stale, print where it is
#   scripts/qt-windows.sh --prefix   print only the cache's folder (building it first if needed)
#
# The cache is ~/.cache/velmora/qt-<version>-mingw (VELMORA_QT_WINDOWS names another). It holds
# Qt Core, Gui, Widgets and Test as DLLs, the `windows` and `offscreen` platform plugins, the
# image plugins that picture import needs (PNG and JPEG built into Qt Gui, GIF as a plugin, from
# qtbase's bundled libraries), and SQLite as a static library. The host tools (moc, rcc, uic)
# are Debian's own Qt of the same version (qt6-base-dev-tools). A stamp written last names the
# version and the options: a cache without it (an interrupted build) or with other ones is
# removed and built again, never used.
#
# The sources come with `apt-get source` (a deb-src entry is added when the machine has none).
# The build runs under `nice -n 10` with VELMORA_QT_JOBS jobs (2 by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

prefix_only=0
for arg in "$@"; do
    case "$arg" in
        --prefix) prefix_only=1 ;;
        -h | --help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "qt-windows.sh: unknown option $arg (see --help)" >&2; exit 64 ;;
    esac
done
say() { if [ "$prefix_only" = 1 ]; then echo "$*" >&2; else echo "$*"; fi; }
die() { echo "qt-windows.sh: $*" >&2; exit 1; }

# What the build needs, with the Debian package that brings it.
need() {  # need COMMAND PACKAGE
    command -v "$1" >/dev/null 2>&1 || die "$1 is missing: install the Debian package $2 (scripts/setup.sh installs it)"
}
need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need cmake cmake
need ninja ninja-build
need dpkg-source dpkg-dev
need tclsh tcl
need perl perl
[ -x /usr/lib/qt6/libexec/moc ] ||
    die "Qt's host tools are missing: install the Debian package qt6-base-dev-tools (scripts/setup.sh installs it)"

# The host's Qt gives the version: host tools and target libraries must match.
qt_deb_version="$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null)" ||
    die "Debian's Qt is missing: install the Debian package qt6-base-dev (scripts/setup.sh installs it)"
qt_version="${qt_deb_version%%+*}"
qt_version="${qt_version%%-*}"
sqlite_deb_version="$(dpkg-query -W -f='${Version}' libsqlite3-dev 2>/dev/null)" ||
    die "SQLite's headers are missing: install the Debian package libsqlite3-dev (scripts/setup.sh installs it)"

cache="${VELMORA_QT_WINDOWS:-$HOME/.cache/velmora/qt-$qt_version-mingw}"
jobs="${VELMORA_QT_JOBS:-2}"

# Only what the project uses. Left out: SQL, network, D-Bus, OpenGL, Vulkan, print support,
# concurrent, XML, the Direct2D plugin, tablet events (Debian's source has no wintab headers).
qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_direct2d=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_androiddeployqt=OFF
    -DFEATURE_windeployqt=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_pkg_config=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF
)
sqlite_options=(-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0)
# Changing the recipe below means a rebuild: raise the number.
recipe=1
stamp_text="qt $qt_deb_version; sqlite $sqlite_deb_version; recipe $recipe
qt: ${qt_options[*]}
sqlite: ${sqlite_options[*]}"
stamp="$cache/velmora-qt-windows.stamp"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
    say "Qt $qt_version for Windows: up to date in $cache"
    [ "$prefix_only" = 1 ] && echo "$cache"
    exit 0
fi
if [ -e "$cache" ]; then
    if [ -f "$stamp" ]; then
        say "Qt $qt_version for Windows: the cache in $cache was built with other options or versions: building it again"
    else
        say "Qt $qt_version for Windows: the cache in $cache is incomplete (an interrupted build): building it again"
    fi
    rm -rf "$cache"
fi

started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }
work="$cache.work"
rm -rf "$work"
mkdir -p "$work/src"

# --- the sources, from Debian's archive
has_deb_src() {
    grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! has_deb_src; then
    say "No deb-src entry in /etc/apt: adding /etc/apt/sources.list.d/velmora-deb-src.sources (source packages of bookworm) and running apt-get update"
    $sudo tee /etc/apt/sources.list.d/velmora-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $sudo apt-get update -qq
fi
fetch() {  # fetch SOURCE-PACKAGE VERSION FOLDER
    say "apt-get source $1=$2"
    (cd "$work/src" && apt-get source -qq "$1=$2" >"$work/src/$1.log" 2>&1) || {
        cat "$work/src/$1.log" >&2
        die "apt-get source $1=$2 failed: the source package $1 is needed (a deb-src entry for bookworm and apt-get update)"
    }
    local dir
    dir="$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1)"
    [ -n "$dir" ] || die "apt-get source $1 unpacked nothing"
    mv "$dir" "$work/src/$3"
}
fetch qt6-base "$qt_deb_version" qtbase
fetch sqlite3 "$sqlite_deb_version" sqlite
say "sources: $(elapsed)"

# --- SQLite: the amalgamation made from Debian's source tree with the host's
# tools, compiled with the cross compiler into a static library.
say "building SQLite $sqlite_deb_version"
(
    cd "$work/src/sqlite"
    mkdir -p host && cd host
    ../configure --disable-tcl --disable-readline >"$work/sqlite-configure.log" 2>&1
    make -j "$jobs" sqlite3.c >"$work/sqlite-make.log" 2>&1
    nice -n 10 x86_64-w64-mingw32-gcc-posix "${sqlite_options[@]}" -c sqlite3.c -o sqlite3.o
    x86_64-w64-mingw32-ar rcs libsqlite3.a sqlite3.o
    mkdir -p "$cache/lib" "$cache/include"
    cp libsqlite3.a "$cache/lib/"
    cp sqlite3.h "$cache/include/"
) || die "building SQLite failed (logs: $work/sqlite-*.log)"
say "SQLite built: $(elapsed)"

# --- qtbase
build="$work/qtbase-build"
say "configuring qtbase $qt_version for x86_64-w64-mingw32 (host tools: Debian's Qt in /usr)"
nice -n 10 cmake -S "$work/src/qtbase" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DVELMORA_MINGW_SHARED_RUNTIME=ON \
    -DCMAKE_INSTALL_PREFIX="$cache" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${qt_options[@]}" >"$work/qtbase-configure.log" 2>&1 || {
    tail -n 60 "$work/qtbase-configure.log" >&2
    die "configuring qtbase failed (log: $work/qtbase-configure.log)"
}
say "configured: $(elapsed); compiling $(ninja -C "$build" -t commands | grep -c -- ' -c ') files with $jobs jobs"
nice -n 10 cmake --build "$build" -j "$jobs" >"$work/qtbase-build.log" 2>&1 || {
    grep -E -B2 -A20 'error|FAILED' "$work/qtbase-build.log" | head -n 80 >&2
    die "building qtbase failed (log: $work/qtbase-build.log)"
}
say "qtbase built: $(elapsed)"
cmake --install "$build" --strip >"$work/qtbase-install.log" 2>&1 ||
    die "installing qtbase failed (log: $work/qtbase-install.log)"

# The runtime DLLs of mingw-w64 that Qt's DLLs and the executables load.
gcc_dir="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
for dll in "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" \
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll; do
    [ -f "$dll" ] || die "$dll is missing (Debian package g++-mingw-w64-x86-64-posix)"
    cp "$dll" "$cache/bin/"
done

rm -rf "$work"
echo "$stamp_text" >"$stamp"
say "Qt $qt_version for Windows: built in $(elapsed) into $cache ($(du -sh "$cache" | cut -f1))"
[ "$prefix_only" = 1 ] && echo "$cache"
exit 0
