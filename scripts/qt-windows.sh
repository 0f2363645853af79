#!/usr/bin/env bash
# qt-windows.sh: Qt for 64-bit Windows, cross-built with mingw-w64 from Debian's
# own sources, and SQLite with it, in a cache outside the clone.
#
#   scripts/qt-windows.sh            build the cache when it is missing or stale, print where it is
#   scripts/qt-windows.sh --prefix   print only the cache's folder (building it first if needed)
#   scripts/qt-windows.sh --check    build nothing: status 0 when the cache is complete and
#                                    current, else 1 and what is missing
#
# The cache is ~/.cache/velmora/qt-<version>-mingw (VELMORA_QT_WINDOWS names another). It holds
# Qt Core, Gui, Widgets and Test as DLLs, the `windows` and `offscreen` platform plugins, the
# image plugins that picture import needs (PNG built into Qt Gui, JPEG and GIF, from qtbase's
# bundled libraries; WebP and TIFF from qtimageformats with its bundled libraries), and SQLite
# as a static library. Qt SVG is not there: Debian's archive serves no source of qt6-svg.
# The host tools (moc, rcc, uic) are Debian's own Qt of the same version (qt6-base-dev-tools).
# A stamp written last names the versions and the options: a cache without it (an interrupted
# build) or with other ones is removed and built again, never used; the image formats have a
# stamp of their own, so that they are built again alone.
#
# The sources come with `apt-get source` (a deb-src entry is added when the machine has none).
# The build runs under `nice -n 10` with VELMORA_QT_JOBS jobs (2 by default).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

prefix_only=0
check_only=0
for arg in "$@"; do
    case "$arg" in
        --prefix) prefix_only=1 ;;
        --check) check_only=1 ;;
        -h | --help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
need apt-get apt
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
formats_deb_version="$(dpkg-query -W -f='${Version}' qt6-image-formats-plugins 2>/dev/null)" ||
    die "Qt's image formats are missing: install the Debian package qt6-image-formats-plugins (scripts/setup.sh installs it)"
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
formats_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DFEATURE_tiff=ON -DFEATURE_system_tiff=OFF
    -DFEATURE_webp=ON -DFEATURE_system_webp=OFF
    -DFEATURE_jasper=OFF -DFEATURE_mng=OFF
)
formats_stamp_text="qtimageformats $formats_deb_version; ${formats_options[*]}"
formats_stamp="$cache/velmora-qtimageformats.stamp"

has_deb_src() {
    grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
deb_src() {
    has_deb_src && return 0
    say "No deb-src entry in /etc/apt: adding /etc/apt/sources.list.d/velmora-deb-src.sources (source packages of bookworm) and running apt-get update"
    $sudo tee /etc/apt/sources.list.d/velmora-deb-src.sources >/dev/null <<'SOURCES'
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
SOURCES
    $sudo apt-get update -qq
}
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
started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }
work="$cache.work"

# qtimageformats, into a cache that has qtbase: WebP and TIFF.
build_formats() {
    rm -rf "$work"
    mkdir -p "$work/src"
    deb_src
    fetch qt6-imageformats "$formats_deb_version" qtimageformats
    say "building qtimageformats (WebP, TIFF)"
    nice -n 10 cmake -S "$work/src/qtimageformats" -B "$work/formats-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DVELMORA_WINDOWS_QT="$cache" -DCMAKE_INSTALL_PREFIX="$cache" \
        "${formats_options[@]}" >"$work/formats-configure.log" 2>&1 || {
        tail -n 60 "$work/formats-configure.log" >&2
        die "configuring qtimageformats failed (log: $work/formats-configure.log)"
    }
    nice -n 10 cmake --build "$work/formats-build" -j "$jobs" >"$work/formats-build.log" 2>&1 || {
        grep -E -B2 -A20 'error|FAILED' "$work/formats-build.log" | head -n 80 >&2
        die "building qtimageformats failed (log: $work/formats-build.log)"
    }
    cmake --install "$work/formats-build" --strip >"$work/formats-install.log" 2>&1 ||
        die "installing qtimageformats failed (log: $work/formats-install.log)"
    rm -rf "$work"
    echo "$formats_stamp_text" >"$formats_stamp"
    say "qtimageformats built: $(elapsed)"
}

if [ "$check_only" = 1 ]; then
    if [ "$(cat "$stamp" 2>/dev/null)" = "$stamp_text" ] &&
        [ "$(cat "$formats_stamp" 2>/dev/null)" = "$formats_stamp_text" ]; then
        echo "Qt $qt_version for Windows: ready in $cache"
        exit 0
    fi
    echo "Qt $qt_version for Windows: no complete, current cache in $cache (scripts/qt-windows.sh builds it)"
    exit 1
fi

# One build of the cache at a time: a second run waits for the first.
mkdir -p "$(dirname "$cache")"
exec {lock}>"$cache.lock"
if ! flock -n "$lock"; then
    say "Qt $qt_version for Windows: another run is building $cache; waiting for it"
    flock "$lock"
fi

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
    if [ -f "$formats_stamp" ] && [ "$(cat "$formats_stamp")" = "$formats_stamp_text" ]; then
        say "Qt $qt_version for Windows: up to date in $cache"
    else
        say "Qt $qt_version for Windows: in $cache, without its image formats (or with other ones)"
        build_formats
        say "Qt $qt_version for Windows: ready in $cache ($(du -sh "$cache" | cut -f1))"
    fi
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

rm -rf "$work"
mkdir -p "$work/src"

# --- the sources, from Debian's archive
deb_src
fetch qt6-base "$qt_deb_version" qtbase
fetch sqlite3 "$sqlite_deb_version" sqlite
say "sources: $(elapsed)"
# Two places of Qt 6.4.2's Windows platform plugin do not build with what is left out here,
# guarded as the rest of the plugin is: it reaches for the OpenGL context of "dynamic GL" when
# OpenGL is off (dynamicgl stays on), and for the DirectWrite font database, which Qt Gui
# builds only with Direct2D (the plugin then uses the GDI font database, as by default).
windows_plugin="$work/src/qtbase/src/plugins/platforms/windows"
sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$windows_plugin/qwindowswindow.cpp"
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$windows_plugin/qwindowsintegration.cpp"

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
say "qtbase and SQLite: $(elapsed)"
build_formats
say "Qt $qt_version for Windows: built in $(elapsed) into $cache ($(du -sh "$cache" | cut -f1))"
[ "$prefix_only" = 1 ] && echo "$cache"
exit 0
