#!/usr/bin/env python3
"""rtspurl finding, asking and testing a whole site against doing it for one device: each site
in network namespaces of its own (the machine's network never sees the search), its devices the
test emulators. Each round runs every rtspurl given on every site, one after the other, so that
the machine's noise falls alike on the figures compared, with the search alone beside each
(against --limit); then each one's least time and its ratio to the site of one device. A figure
to read, not a test.

  bench/site_bench.py [--rounds N] [--limit SECONDS] [--sites one,onvif30,...] RTSPURL...

Sites (SITES below): "one", a single ONVIF camera; "onvif30", thirty; "mixed100", a hundred
of mixed protocols (ONVIF cameras, Hikvision cameras with ONVIF off that answer SADP, Intelbras
cameras that answer DHIP, recorders of 4 channels on SADP); "one-sps" and "sps30", ONVIF cameras
whose streams give their SPS only in band, every 2 s, as some firmware does. Every device takes the login and
plays, so each address tested ends ok. Run as root (namespaces)."""
import argparse
import contextlib
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "tests")
sys.path.insert(0, TESTS)
import namespaces  # noqa: E402

ONVIF = os.path.join(TESTS, "onvif_emulator.py")
MAKERS = os.path.join(TESTS, "maker_discovery_emulator.py")
GREETER = os.path.join(TESTS, "greeting_emulator.py")
USER, PASSWORD = "admin", "s3nha"

# Each kind of device: what answers its search, and how many stream addresses it serves (the
# addresses a run tests on it).
KINDS = {
    "onvif": 2,  # the emulator's two profiles
    # The same, its streams' SPS only in band, before each key frame, 2 s apart (Hikvision's
    # "HIK Media Server"), the first 1 s in: each address is known only once it comes.
    "onvif-sps-in-band": 2,
    "sadp": 2,   # a Hikvision camera with ONVIF off: its maker's two, channel 1
    "dhip": 2,   # an Intelbras camera
    "nvr4": 8,   # a Hikvision recorder of 4 channels, two streams each
}
SITES = {
    "one": {"onvif": 1},
    "onvif30": {"onvif": 30},
    "one-sps": {"onvif-sps-in-band": 1},
    "sps30": {"onvif-sps-in-band": 30},
    "mixed100": {"onvif": 40, "sadp": 30, "dhip": 20, "nvr4": 10},
}


class Bench:
    """What namespaces.Namespaces needs of a test: its cleanups, run when the bench ends."""

    def __init__(self, stack):
        self.stack = stack

    def addCleanup(self, function, *args):
        self.stack.callback(function, *args)

    def assertEqual(self, a, b, message=""):
        if a != b:
            raise SystemExit(f"{a!r} != {b!r}: {message}")

    def skipTest(self, why):
        raise SystemExit(why)


def device_commands(kind, n, address):
    """The emulators of one device: its search's and its RTSP server, which takes the login."""
    rtsp = [sys.executable, GREETER, "--bind", address, "--no-http", "--login-user", USER]
    mac = f"a4-14-37-00-{n // 256:02x}-{n % 256:02x}"
    if kind == "onvif-sps-in-band":
        rtsp += ["--sps-every", "2"]
    if kind.startswith("onvif"):
        return [[sys.executable, ONVIF, "--user", USER, "--password", PASSWORD, "--rtsp-port",
                 "554", "--http-port", "80", "--bind", address, "--discovery", "--join-group",
                 "--no-snapshot"], rtsp]
    search = {
        "sadp": ["--protocols", "sadp", "--serial", f"CAM{n:04d}", "--mac", mac],
        "dhip": ["--protocols", "dhip", "--vendor", "Intelbras", "--model", "VIP 3230 B",
                 "--serial", f"INT{n:04d}", "--mac", mac.replace("a4-14-37", "3c-ef-8c")],
        "nvr4": ["--protocols", "sadp", "--model", "DS-7604NI-K1", "--serial", f"NVR{n:04d}",
                 "--mac", mac, "--channels", "4"],
    }[kind]
    return [[sys.executable, MAKERS, "--bind", address] + search, rtsp]


def make_site(bench, spaces, name, kinds):
    """The site's namespaces, its devices up and listening; the laptop's namespace and how many
    addresses a run should find ok."""
    devices = [kind for kind, count in kinds.items() for _ in range(count)]
    addresses = [f"10.57.{i // 200}.{10 + i % 200}" for i in range(len(devices))]
    laptop, lan = spaces.make(name + "pc"), spaces.make(name + "lan")
    spaces.cable(laptop, "eth1", "10.57.0.1/16", lan, *[a + "/16" for a in addresses])
    spaces.run("-n", laptop, "route", "add", "default", "dev", "eth1")  # as a laptop's card is
    started = []
    for n, (kind, address) in enumerate(zip(devices, addresses)):
        for command in device_commands(kind, n, address):
            started.append(spaces.start(lan, command, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True))
    for process in started:
        process.stdout.readline()  # "ready", or the ONVIF emulator's port
    return laptop, sum(KINDS[kind] for kind in devices)


def run(laptop, rtspurl, limit, search_only=False):
    """The whole job (found, asked and tested), or the search alone, which should end at its
    time limit."""
    words = [] if search_only else ["--onvif", "--testar", "--usuario", USER, "--senha-env",
                                    "SENHA"]
    start = time.monotonic()
    done = subprocess.run(
        ["ip", "netns", "exec", laptop, rtspurl, "--procurar", *words, "--tempo-limite", limit,
         "--formato", "json"],
        capture_output=True, text=True, env=dict(os.environ, SENHA=PASSWORD), timeout=600)
    seconds = time.monotonic() - start
    ok = sum(json.loads(line).get("resultado") == "ok" for line in done.stdout.splitlines())
    return seconds, ok, done


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--limit", default="2", help="rtspurl's --tempo-limite")
    parser.add_argument("--sites", default="one,onvif30,mixed100")
    parser.add_argument("rtspurl", nargs="+")
    args = parser.parse_args()
    sites = args.sites.split(",")
    programs = [os.path.abspath(p) for p in args.rtspurl]
    with contextlib.ExitStack() as stack:
        bench = Bench(stack)
        spaces = namespaces.Namespaces(bench)
        made = {name: make_site(bench, spaces, name, SITES[name]) for name in sites}
        best = {}
        for round_ in range(1, args.rounds + 1):
            for p, program in enumerate(programs):
                figures = []
                for name in sites:
                    laptop, expected = made[name]
                    seconds, ok, done = run(laptop, program, args.limit)
                    if ok != expected:
                        print(f"  {name}: {ok} of {expected} addresses ok; stderr:\n"
                              f"{done.stderr[-2000:]}", file=sys.stderr)
                    best[p, name] = min(best.get((p, name), seconds), seconds)
                    searched = run(laptop, program, args.limit, search_only=True)[0]
                    figures.append(f"{name} {seconds:.2f} s ({ok}/{expected} ok; the search "
                                   f"alone {searched:.2f} s)")
                print(f"round {round_}, rtspurl {p + 1}: " + " | ".join(figures), flush=True)
        for p, program in enumerate(programs):
            def ratio(name):
                # Against the site of one device of the same kind.
                one = best.get((p, "one-sps" if name.startswith("sps") else "one"))
                return f" ({best[p, name] / one:.2f}x one)" if one and "one" not in name else ""
            parts = [f"{name} {best[p, name]:.2f} s{ratio(name)}" for name in sites]
            print(f"least of {args.rounds}, rtspurl {p + 1} ({program}): " + " | ".join(parts))


if __name__ == "__main__":
    main()
