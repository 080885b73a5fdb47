#!/usr/bin/env bash
# Prepares a private, quiet Wine prefix once: wine-prefix.sh PREFIX [DPI [DISPLAY_MODE]]
# DISPLAY_MODE null (the default): the null graphics driver, so windows can be created and driven
# with no display. desktop: the X11 driver with a 1280x800 Wine virtual desktop, which draws the
# window frames and needs no window manager. x11: the X11 driver as it is.
set -euo pipefail
prefix=$1
dpi=${2:-96}
mode=${3:-null}
stamp="$prefix/.ready"
[ -f "$stamp" ] && exit 0

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$prefix"
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1
# Debian's Wine does not find its own fonts; without them metrics and caption buttons change.
mkdir -p "$prefix/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
case "$mode" in
  null) wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ;;
  desktop)
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800 /f >/dev/null 2>&1
    ;;
  x11) ;;  # the X11 driver, windows of their own on the current display
  *) echo "wine-prefix.sh: unknown display mode $mode" >&2; exit 2 ;;
esac
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
# Let the registry reach disk before the first program, or its first window creation fails.
wineserver -w
touch "$stamp"
