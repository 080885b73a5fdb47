#!/usr/bin/env python3
"""What a user would write instead of rtspurl --csv: the csv module and f-strings.

Reads the CSV on standard input (columns fabricante, ip, porta, usuario, senha, canal, stream;
short manufacturer names, one channel a row) and prints one address per line, as rtspurl does.
Which layout each name has comes from rtspurl --listar: rtspurl_in_python.py RTSPURL < file.csv
"""
import csv
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import listed_entries  # noqa: E402


def main():
    layout_of = {e.short: e.layout for e in listed_entries.listed([sys.argv[1]])}
    reader = csv.DictReader(sys.stdin)
    out = sys.stdout
    for row in reader:
        f, ip, porta = row["fabricante"], row["ip"], row["porta"]
        u, s, c = row["usuario"], row["senha"], row["canal"]
        primary = row["stream"] in ("", "primario")
        layout = layout_of.get(f)
        if layout == "A":
            out.write(f"rtsp://{ip}:{porta}/user={u}&password={s}&channel={c}"
                      f"&stream={'0' if primary else '1'}.sdp\n")
        elif layout == "B":
            out.write(f"rtsp://{u}:{s}@{ip}:{porta}/cam/realmonitor?channel={c}"
                      f"&subtype={'0' if primary else '1'}\n")
        elif layout == "C":
            out.write(f"rtsp://{u}:{s}@{ip}:{porta}/h264/ch{c}/{'main' if primary else 'sub'}"
                      f"/av_stream\n")
        elif layout == "D":
            out.write(f"rtsp://{u}:{s}@{ip}:{porta}/?chID={c}"
                      f"&streamType={'main' if primary else 'sub'}\n")
        elif layout == "E":
            out.write(f"rtsp://{ip}:{porta}/profile{'1' if primary else '2'}\n")


if __name__ == "__main__":
    sys.stdin.reconfigure(newline="")
    main()
