#!/usr/bin/env python3
"""Runs a Windows program under Wine with Wine's error channel in a log file of its own.

Usage: wine-run.py PREFIX LOG_DIR PROGRAM [ARGS...]

The program's standard input and output are its own (a file stays a file, a full disk a full
disk); its standard error passes through unchanged, as it arrives, but for the lines Wine's debug
channels write ("0024:err:module:...", "wine: ..."), which go to LOG_DIR/<program>-<pid>.log.
When the program fails without a word on standard error, the log is shown there, so that a
start-up failure inside Wine is never a silent one. Empty logs are removed.
"""
import os
import re
import selectors
import signal
import subprocess
import sys
import time

# Wine's debug lines: "[pid:]tid:class:channel:function message", and the loader's "wine: ...".
WINE_LINE = re.compile(rb"^(?:[0-9a-f]{4,8}:){1,2}(?:err|fixme|warn|trace):|^wine(?:server)?: ")
# After the program ends, how long to wait for Wine's own processes to let go of its pipes.
DRAIN_SECONDS = 2.0


def main():
    prefix, log_dir, program, args = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    os.makedirs(log_dir, exist_ok=True)
    name = os.path.splitext(os.path.basename(program))[0]
    log_path = os.path.join(log_dir, f"{name}-{os.getpid()}.log")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all,err+all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    child = subprocess.Popen(["wine", program, *args], env=env, stderr=subprocess.PIPE)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda s, _f: child.send_signal(s))

    printed = False
    pending = b""  # an unfinished line of standard error
    with open(log_path, "wb") as log:
        def stderr_line(line):
            nonlocal printed
            if WINE_LINE.match(line):
                log.write(line)
            else:
                os.write(2, line)
                printed = True

        selector = selectors.DefaultSelector()
        selector.register(child.stderr, selectors.EVENT_READ)
        open_pipes = 1
        ended_at = None
        while open_pipes:
            events = selector.select(0.2)
            if ended_at is None and child.poll() is not None:
                ended_at = time.monotonic()
            if not events and ended_at is not None and time.monotonic() - ended_at > DRAIN_SECONDS:
                break  # the program is gone; whoever still holds its pipes is not ours to wait for
            for key, _ in events:
                data = os.read(key.fileobj.fileno(), 65536)
                if not data:
                    selector.unregister(key.fileobj)
                    open_pipes -= 1
                    continue
                pending += data
                while (end := pending.find(b"\n")) >= 0:
                    stderr_line(pending[:end + 1])
                    pending = pending[end + 1:]
        if pending:
            stderr_line(pending)
        code = child.wait()
    if code != 0 and not printed:
        with open(log_path, "rb") as log:
            text = log.read()
        sys.stderr.write(f"wine-run: {name} ended with {code} and nothing on standard error; "
                         f"Wine's log ({log_path}):\n")
        sys.stderr.flush()
        os.write(2, text or b"(empty)\n")
    if os.path.getsize(log_path) == 0:
        os.remove(log_path)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
