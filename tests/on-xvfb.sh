#!/usr/bin/env bash
# Runs a Windows program on a private Xvfb, in a Wine virtual desktop at one resolution, then
# ends the Xvfb and the prefix's server (by PID and by prefix, never by name):
#   tests/on-xvfb.sh PREFIX DPI PROGRAM [ARGS...]
# The screen and the desktop are sized for the main window at that resolution.
set -euo pipefail
prefix=$1 dpi=$2
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
size=$("$here/cmake/desktop-size.sh" "$dpi")
"$here/cmake/wine-prefix.sh" "$prefix" "$dpi" desktop "$size"

xvfb_pid=""
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
exec 3< <(Xvfb -displayfd 4 -screen 0 "${size}x24" -nolisten tcp 4>&1 2>/dev/null & echo "pid $!")
read -r -t 30 _ xvfb_pid <&3
read -r -t 30 display_number <&3
export DISPLAY=:$display_number
"$here/cmake/wine-run.py" "$prefix" "$(dirname "$prefix")/wine-logs" "$@"
