#!/usr/bin/env python3
"""What one peer posing as many devices costs rtspurl: the peak memory and the time of
`--procurar --onvif --formato html` (every device's picture asked for) when one answer to the
search lists 10 devices, then 900, all naming one ONVIF device whose picture is 4 MiB; and a
recorder whose 12 stream addresses take 0.9 s each, at a 1 s limit. Figures, not a test: the
run should take the same memory for both counts, and the recorder its budget (6.5 s).

Runs in network namespaces of its own (ip netns, as root): the search never leaves them.
  bench/rogue_devices.py [ROUNDS]
"""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
TESTS = os.path.join(TOP, "tests")
RTSPURL = os.path.join(TOP, "build", "bench", "rtspurl")
PREFIX = f"rtspurlbench{os.getpid()}"
PICTURE = 4 << 20


def ip(*words):
    subprocess.run(["ip", *words], check=True, capture_output=True)


def started(namespace, *command):
    # Their own complaints (a connection rtspurl ended at its limit) are not the figures.
    process = subprocess.Popen(["ip", "netns", "exec", namespace, sys.executable, *command],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    process.stdout.readline()
    return process


def stop(process):
    process.stdin.close()
    process.wait(30)
    process.stdout.close()


# Runs the command and prints its own peak resident memory (KiB) last: the only child there.
PEAK = ("import resource, subprocess, sys\n"
        "done = subprocess.run(sys.argv[1:], capture_output=True)\n"
        "sys.stdout.buffer.write(done.stdout)\n"
        "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")


def measured(namespace, *args):
    """Seconds taken, rtspurl's peak resident memory in MiB, and what it wrote."""
    begun = time.monotonic()
    done = subprocess.run(["ip", "netns", "exec", namespace, sys.executable, "-c", PEAK, RTSPURL,
                           *args], capture_output=True, env=dict(os.environ, SENHA="s3nha"))
    took = time.monotonic() - begun
    out, _, peak = done.stdout.rstrip(b"\n").rpartition(b"\n")
    return took, int(peak) / 1024, out


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    subprocess.run(["cmake", "--preset", "bench"], cwd=TOP, check=True, capture_output=True)
    subprocess.run(["cmake", "--build", "--preset", "bench", "--target", "rtspurl"], cwd=TOP,
                   check=True, capture_output=True)
    laptop, lan = PREFIX + "pc", PREFIX + "lan"
    log = tempfile.NamedTemporaryFile(delete=False)
    log.close()
    processes = []
    try:
        for name in (laptop, lan):
            ip("netns", "add", name)
            ip("-n", name, "link", "set", "lo", "up")
        ip("link", "add", "eth1", "netns", laptop, "type", "veth", "peer", "name", "eth0",
           "netns", lan)
        ip("-n", laptop, "addr", "add", "10.56.0.1/24", "dev", "eth1")
        ip("-n", lan, "addr", "add", "10.56.0.5/24", "dev", "eth0")
        for name, card in ((laptop, "eth1"), (lan, "eth0")):
            ip("-n", name, "link", "set", card, "up")
        ip("-n", laptop, "route", "add", "10.56.0.0/22", "dev", "eth1")
        camera = started(lan, os.path.join(TESTS, "onvif_emulator.py"), "--user", "admin",
                         "--password", "s3nha", "--rtsp-port", "554", "--bind", "10.56.0.5",
                         "--http-port", "80", "--snapshot-bytes", str(PICTURE))
        processes.append(camera)
        print(f"one answer listing N devices, each naming one device with a {PICTURE >> 20} MiB "
              "picture; --procurar --onvif --formato html --tempo-limite 2")
        for count in (10, 900):
            # 300 a datagram: what fits in one.
            per = min(count, 300)
            peer = started(lan, os.path.join(TESTS, "rogue_host.py"), "--log", log.name,
                           "10.56.0.5:3702:probematches:" + json.dumps(
                               {"count": per, "datagrams": count // per, "ports": [80],
                                "xaddr": "http://10.56.0.5:{port}/onvif/device_service"}))
            figures = []
            for _ in range(rounds):
                took, peak, out = measured(laptop, "--procurar", "--onvif", "--usuario",
                                           "admin", "--senha-env", "SENHA", "--formato", "html",
                                           "--tempo-limite", "2")
                figures.append((took, peak, len(out)))
            stop(peer)
            took = min(f[0] for f in figures)
            peak = max(f[1] for f in figures)
            print(f"  {count:4d} devices: least {took:.2f} s, peak RSS {peak:.1f} MiB, "
                  f"sheet {figures[-1][2] / (1 << 20):.1f} MiB")
        stop(camera)
        processes.remove(camera)

        recorder = started(lan, os.path.join(TESTS, "onvif_emulator.py"), "--user", "admin",
                           "--password", "s3nha", "--rtsp-port", "554", "--bind", "10.56.0.5",
                           "--http-port", "80", "--profiles", "12", "--slow-stream-uri", "0.9")
        processes.append(recorder)
        times = [measured(laptop, "--onvif", "--ip", "10.56.0.5", "--usuario", "admin",
                          "--senha-env", "SENHA", "--tempo-limite", "1")[0]
                 for _ in range(rounds)]
        print("a recorder of 12 profiles whose addresses take 0.9 s each, --tempo-limite 1: "
              f"least {min(times):.2f} s, most {max(times):.2f} s (its budget: 6.5 s)")
        times = [measured(laptop, "--procurar", "--ip", "10.56.0.0/22", "--tempo-limite", "1")[0]
                 for _ in range(rounds)]
        print(f"--procurar --ip 10.56.0.0/22 --tempo-limite 1, nothing there: least "
              f"{min(times):.2f} s, most {max(times):.2f} s")
    finally:
        for process in processes:
            stop(process)
        for name in (laptop, lan):
            subprocess.run(["ip", "netns", "del", name], capture_output=True)
        os.unlink(log.name)


if __name__ == "__main__":
    main()
