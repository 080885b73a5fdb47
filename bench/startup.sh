#!/usr/bin/env bash
# Size, imported DLLs and start-up time of GeradorURL.exe against an empty window built with the
# same flags, alternated in one run under the same Wine (null graphics driver, no display).
#   bench/startup.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}

cmake --preset windows >/dev/null
cmake --build --preset windows --target GeradorURL empty_window startup_timer >/dev/null
dir=build/windows
exe=$dir/GeradorURL.exe

echo "== $exe: $(stat -c %s "$exe") bytes (goal: under 600 KB = 614400 bytes)"
echo "imports:"
x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: /  /p'

prefix=$PWD/$dir/wine-prefix-bench
cmake/wine-prefix.sh "$prefix" 96 null
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
server=$PWD/cmake/wine-server.sh
trap '"$server" stop "$prefix"' EXIT
cmake/wine-server.sh start "$prefix"  # one persistent server, its services up
echo "== start-up to the idle window, $rounds rounds alternated (goal: within 1.5x the empty window)"
cd "$dir"
wine bench/startup_timer.exe "$rounds" bench/empty_window.exe GeradorURL.exe
