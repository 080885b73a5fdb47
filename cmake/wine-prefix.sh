#!/usr/bin/env bash
# Prepares a private, quiet Wine prefix once: wine-prefix.sh PREFIX [DPI [DISPLAY_MODE [SIZE]]]
# DISPLAY_MODE null (the default): the null graphics driver, so windows can be created and driven
# with no display. desktop: the X11 driver with a Wine virtual desktop of SIZE (default 1280x800),
# which draws the window frames and needs no window manager. x11: the X11 driver as it is.
# What Wine says while it works goes to PREFIX.log, shown when a step fails. Wine starts through
# wine-run.py, as the tests' programs do: without address-space randomization, and again when
# Wine's own start-up fails (said on standard error, counted in wine-logs/retries.log).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
dpi=${2:-96}
mode=${3:-null}
size=${4:-1280x800}
stamp="$prefix/.ready"
[ -f "$stamp" ] && exit 0

export WINEPREFIX="$prefix" WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml="
log="$prefix.log"
: >"$log"
exec 3>&2  # wine-run.py's retry notices reach the terminal, not only the log
export WINE_RUN_NOTICES=/dev/fd/3
wine() { "$here/wine-run.py" "$prefix" "$(dirname "$prefix")/wine-logs" "$@"; }
step() {  # step COMMAND...: runs it with its output in the log; on failure shows the log
  echo "+ $*" >>"$log"
  if ! "$@" </dev/null >>"$log" 2>&1; then
    echo "wine-prefix.sh: '$*' failed in $prefix; its log ($log):" >&2
    cat "$log" >&2
    exit 1
  fi
}
rm -rf "$prefix"
mkdir -p "$prefix"
step wine wineboot -i
# Debian's Wine does not find its own fonts; without them metrics and caption buttons change.
mkdir -p "$prefix/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
case "$mode" in
  null) step wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f ;;
  desktop)
    step wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    step wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$size" /f
    ;;
  x11) ;;  # the X11 driver, windows of their own on the current display
  *) echo "wine-prefix.sh: unknown display mode $mode" >&2; exit 2 ;;
esac
step wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
# Let the registry reach disk before the first program, or its first window creation fails.
step wineserver -w
touch "$stamp"
