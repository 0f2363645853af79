# Sourced by the Windows stages (wine-test.sh, wine-window-test.sh): the Wine
# prefix of the Windows builds, made once in build/win64/wine-prefix (wineboot
# takes about half a minute) and kept, and one wineserver for a stage.
# Expects $root.
command -v wine >/dev/null 2>&1 || {
    echo "wine is missing: install the Debian packages wine and wine64 (scripts/setup.sh installs them)" >&2
    exit 1
}
export WINEDEBUG=-all
export WINEPREFIX="$root/build/win64/wine-prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompts in a headless boot

# Boots the prefix when it is not there yet.
wine_prefix() {
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    echo "== Wine prefix"
    local start
    start=$(date +%s)
    mkdir -p "$(dirname "$WINEPREFIX")"
    (unset DISPLAY; wineboot -i)
    wineserver -w
    echo "wineboot: $(($(date +%s) - start)) s"
}

# One wineserver for the whole stage: each program starts in a second, not
# ten. What it says goes to LOG.
wine_server() {  # wine_server LOG
    wineserver -p >"$1" 2>&1
    trap 'wineserver -k || true' EXIT
    # Wine's own services (services.exe, winedevice.exe, ...) start with the
    # first Windows program and outlive it, keeping its standard output and
    # error open: started under a test, they would hold CTest's pipe, and CTest
    # would wait for the test until its time-out. So they start here, with
    # nothing to hold.
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1
}
