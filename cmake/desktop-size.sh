#!/usr/bin/env bash
# The screen size that holds the main window at a resolution, its frame included, where it is
# designed to open (248, 117): desktop-size.sh DPI prints WIDTHxHEIGHT, at least 1280x800.
dpi=${1:-96}
w=$(( 248 + (520 * dpi + 95) / 96 + 16 ))
h=$(( 117 + (460 * dpi + 95) / 96 + 16 ))
[ "$w" -lt 1280 ] && w=1280
[ "$h" -lt 800 ] && h=800
echo "${w}x${h}"
