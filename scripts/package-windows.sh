#!/usr/bin/env bash
# package-windows.sh [DIR]: what a Windows user downloads, made in DIR (default
# build/package-windows) from the Windows build with the window (build/win64-qt,
# made by scripts/build-windows.sh with Qt for Windows from its cache):
#
#   velmora-<version>-windows-x64.zip        portable: the executables, the Qt DLLs and
#                                            plugins they load (and no others), the Chinese
#                                            texts of Qt, the background picture, a README
#   velmora-<version>-windows-x64-setup.exe  the same, installed by an NSIS installer with
#                                            Start-menu entries and an uninstaller
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(mkdir -p "${1:-$root/build/package-windows}" && cd "${1:-$root/build/package-windows}" && pwd)"
cd "$root"
die() { echo "package-windows.sh: $*" >&2; exit 1; }
command -v makensis >/dev/null || die "makensis is missing: install the Debian package nsis (scripts/setup.sh installs it)"
command -v zip >/dev/null || die "zip is missing: install the Debian package zip (scripts/setup.sh installs it)"
command -v x86_64-w64-mingw32-objdump >/dev/null ||
    die "x86_64-w64-mingw32-objdump is missing: install the Debian package binutils-mingw-w64-x86-64"

version="$(sed -nE 's/^project\(Velmora VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)"
build="$root/build/win64-qt"
scripts/build-windows.sh "$build" --target velmora velmora-cli velmora-picture
qt="$(scripts/qt-windows.sh --prefix 2>/dev/null)"

name="velmora-$version-windows-x64"
stage="$dir/$name"
rm -rf "$stage" "$dir/$name.zip" "$dir/$name-setup.exe"
mkdir -p "$stage"

# The executables, the plugins they need, then every DLL that any of them
# imports and the cache holds (the system's own DLLs are Windows').
cp "$build/bin/velmora.exe" "$build/bin/velmora-cli.exe" "$build/bin/velmora-picture.exe" "$stage/"
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qgif.dll \
    imageformats/qwebp.dll imageformats/qtiff.dll \
    imageformats/qjpeg.dll imageformats/qico.dll; do
    [ -f "$qt/plugins/$plugin" ] || continue
    mkdir -p "$stage/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$stage/$plugin"
done
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p'; }
queue=("$stage"/*.exe "$stage"/*/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
    file="${queue[0]}"
    queue=("${queue[@]:1}")
    while read -r dll; do
        [ -n "$dll" ] && [ -f "$qt/bin/$dll" ] && [ ! -f "$stage/$dll" ] || continue
        cp "$qt/bin/$dll" "$stage/$dll"
        queue+=("$stage/$dll")
    done < <(imports "$file")
done
# Without their symbols (mingw-w64's libstdc++ comes with them: 24 MB instead of 2).
find "$stage" -name '*.dll' -o -name '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded
mkdir -p "$stage/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
cp resources/backgrnd.jpg "$stage/"
# Qt looks for its plugins and texts beside the executables, not in the place it was built for.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$stage/qt.conf"
sed "s/@VERSION@/$version/" packaging/windows/README.txt | sed 's/$/\r/' >"$stage/README.txt"

(cd "$dir" && zip -qr9 "$name.zip" "$name")

# The installer: its lists of files made from the tree.
lists="$dir/nsis"
rm -rf "$lists"
mkdir -p "$lists"
(
    cd "$stage"
    for d in . $(find . -mindepth 1 -type d | sort); do
        rel="${d#.}"
        rel="${rel#/}"
        win="\$INSTDIR${rel:+\\${rel//\//\\}}"
        echo "SetOutPath \"$win\""
        find "$d" -maxdepth 1 -type f | sort | while read -r f; do echo "File \"$stage/${f#./}\""; done
    done
) >"$lists/files.nsh"
(
    cd "$stage"
    find . -type f | sort | while read -r f; do
        rel="${f#./}"
        echo "Delete \"\$INSTDIR\\${rel//\//\\}\""
    done
    find . -mindepth 1 -type d | sort -r | while read -r d; do
        rel="${d#./}"
        echo "RMDir \"\$INSTDIR\\${rel//\//\\}\""
    done
) >"$lists/uninstall-files.nsh"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$lists" \
    -DOUTFILE="$dir/$name-setup.exe" packaging/windows/velmora.nsi >"$lists/makensis.log" 2>&1 || {
    cat "$lists/makensis.log" >&2
    die "makensis failed"
}
ls -l "$dir/$name.zip" "$dir/$name-setup.exe" | awk '{print $5, $9}'
