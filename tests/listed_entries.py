"""The manufacturer list as rtspurl --listar gives it, each entry with its layout's letter.

The letter is found by writing out each layout's address, from the layouts' description, for
the fields --listar's example uses: an entry whose example matches no layout is an error, so a
new entry needs no list here, and a new layout needs its address written out below.
"""
import collections
import subprocess

Entry = collections.namedtuple("Entry", "position text short layout")

# The fields of --listar's example address.
EXAMPLE = ("192.168.1.10", "554", "admin", "senha", "1")


def layout_address(layout, ip, port, user, password, channel, primary):
    """The address of each layout, written out from its description."""
    if layout == "A":
        return (f"rtsp://{ip}:{port}/user={user}&password={password}&channel={channel}"
                f"&stream={'0' if primary else '1'}.sdp")
    if layout == "B":
        return (f"rtsp://{user}:{password}@{ip}:{port}/cam/realmonitor?channel={channel}"
                f"&subtype={'0' if primary else '1'}")
    if layout == "C":
        return (f"rtsp://{user}:{password}@{ip}:{port}/h264/ch{channel}/"
                f"{'main' if primary else 'sub'}/av_stream")
    if layout == "D":
        return (f"rtsp://{user}:{password}@{ip}:{port}/?chID={channel}"
                f"&streamType={'main' if primary else 'sub'}")
    if layout == "E":
        return f"rtsp://{ip}:{port}/profile{'1' if primary else '2'}"
    raise ValueError(f"no address written out for layout {layout!r}")


LAYOUTS = "ABCDE"


def parse(listing):
    """Entries from --listar's lines: "POSITION  TEXT  (SHORT)  EXAMPLE"."""
    entries = []
    for line in listing.splitlines():
        position, text, short, example = line.split("  ")
        layouts = [k for k in LAYOUTS if layout_address(k, *EXAMPLE, True) == example]
        if len(layouts) != 1:
            raise ValueError(f"entry {text!r}: its example {example!r} is no known layout")
        entries.append(Entry(int(position), text, short.strip("()"), layouts[0]))
    if [e.position for e in entries] != list(range(len(entries))):
        raise ValueError("--listar does not list the positions in order")
    return entries


def listed(command, **run):
    """The entries of the rtspurl that `command` (a list) runs."""
    done = subprocess.run(command + ["--listar"], capture_output=True, text=True, check=True,
                          encoding="utf-8", **run)
    return parse(done.stdout)
