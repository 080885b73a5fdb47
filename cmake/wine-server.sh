#!/usr/bin/env bash
# Keeps one Wine server up for a whole test run in a prefix of the build tree:
#   wine-server.sh start PREFIX | stop PREFIX
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$action" in
  start)
    # The build runs programs in this prefix (ctest's test discovery), and their server lingers
    # a few seconds. "wineserver -p" would find it running and do nothing: the tests would then
    # get a server that ends at every pause of theirs and starts again, with wineboot and Wine's
    # services, under the next test program. Wait for it to go, then start ours.
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    # Ours, and persistent: a second -p must find it running.
    if wineserver -p </dev/null >/dev/null 2>&1; then
      echo "wine-server.sh: the persistent server did not start in $WINEPREFIX" >&2
      exit 1
    fi
    # Wine's own processes (wineboot's work, services, devices, explorer) start with the first
    # program. Started here with no output pipes, they hold no test's output open; the second
    # program waits for wineboot's signal, so the first tests find them ready.
    # Through wine-run.py, as every test program: no address-space randomization, and a start
    # that fails in Wine's own start-up is made again (said here, counted in retries.log).
    log="${WINEPREFIX%/}.server.log"
    run() { "$here/wine-run.py" "$WINEPREFIX" "$(dirname "$WINEPREFIX")/wine-logs" "$@"; }
    WINE_RUN_NOTICES=/dev/fd/3 run cmd /c exit 3>&2 </dev/null >"$log" 2>&1 || {
      echo "wine-server.sh: Wine's first program failed in $WINEPREFIX; its log:" >&2
      cat "$log" >&2
      exit 1
    }
    run cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop) wineserver -k 2>/dev/null || true ;;
  *) echo "usage: wine-server.sh start|stop PREFIX" >&2; exit 2 ;;
esac
