#!/usr/bin/env python3
"""Runs a Windows program under Wine with Wine's error channel in a log file of its own.

Usage: wine-run.py PREFIX LOG_DIR PROGRAM [ARGS...]

The program's standard input and output are its own (a file stays a file, a full disk a full
disk); its standard error passes through unchanged, as it arrives, but for the lines Wine's debug
channels write ("0024:err:module:...", "wine: ..."), which go to LOG_DIR/<program>-<pid>.log.
When the program fails without a word on standard error, the log is shown there, so that a
start-up failure inside Wine is never a silent one. Empty logs are removed.

Address-space randomization is off for Wine here (setarch -R). Debian's Wine has no preloader:
its loader, wine64, is linked at 0x7d000000 and the kernel puts the brk heap at a random place
up to 1 GiB above it, so now and then the heap lies over the page Wine must map at 0x7ffe0000
(the shared user data), and the process dies in Wine's start-up with STATUS_CONFLICTING_ADDRESSES
before the program ran. Without randomization the heap always starts right after the loader.

Should a start still fail inside Wine before the program ran (a loader error in the log and
nothing from the program), it is started again, at most MAX_RETRIES times; each retry is said on
standard error (or, when WINE_RUN_NOTICES names a file, there, for callers that compare standard
error) and counted in LOG_DIR/retries.log. A program that started and then failed is never
started again.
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
# Failures of Wine's own start-up, before any code of the program ran.
LOADER_FAILURE = re.compile(
    rb"virtual_alloc_first_teb|failed to map the shared user data|"
    rb"^wine: (?:failed to initialize|could not load (?:ntdll|kernel32)|failed to reserve)",
    re.MULTILINE)
MAX_RETRIES = 2
# After the program ends, how long to wait for Wine's own processes to let go of its pipes.
DRAIN_SECONDS = 2.0
NO_RANDOMIZATION = ["setarch", os.uname().machine, "-R"]


def run_once(command, env, log_path):
    """Runs the command once; returns (exit code, whether the program wrote to stderr)."""
    child = subprocess.Popen(command, env=env, stderr=subprocess.PIPE)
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
        return child.wait(), printed


def notice(log_dir, text):
    """A retry, said where the caller reads it and counted in LOG_DIR/retries.log."""
    line = f"wine-run: {text}\n"
    with open(os.path.join(log_dir, "retries.log"), "a") as counted:
        counted.write(line)
    target = os.environ.get("WINE_RUN_NOTICES")
    if target:
        with open(target, "a") as f:
            f.write(line)
    else:
        sys.stderr.write(line)
        sys.stderr.flush()


def main():
    prefix, log_dir, program, args = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    os.makedirs(log_dir, exist_ok=True)
    name = os.path.splitext(os.path.basename(program))[0]
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all,err+all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    command = NO_RANDOMIZATION + ["wine", program, *args]

    for attempt in range(MAX_RETRIES + 1):
        log_path = os.path.join(log_dir, f"{name}-{os.getpid()}-{attempt}.log")
        code, printed = run_once(command, env, log_path)
        with open(log_path, "rb") as log:
            text = log.read()
        failed_in_wine = code != 0 and not printed and LOADER_FAILURE.search(text)
        if failed_in_wine and attempt < MAX_RETRIES:
            first = text[failed_in_wine.start():].split(b"\n", 1)[0].decode("utf-8", "replace")
            notice(log_dir, f"{name} failed in Wine's start-up before it ran ({first}; "
                            f"log {log_path}); retry {attempt + 1} of {MAX_RETRIES}")
            continue
        break
    if code != 0 and not printed:
        sys.stderr.write(f"wine-run: {name} ended with {code} and nothing on standard error; "
                         f"Wine's log ({log_path}):\n")
        sys.stderr.flush()
        os.write(2, text or b"(empty)\n")
    if os.path.getsize(log_path) == 0:
        os.remove(log_path)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
