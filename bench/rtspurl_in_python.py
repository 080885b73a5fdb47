#!/usr/bin/env python3
"""What a user would write instead of rtspurl --csv: the csv module and f-strings.

Reads the CSV on standard input (columns fabricante, ip, porta, usuario, senha, canal, stream;
short manufacturer names, one channel a row) and prints one address per line, as rtspurl does.
"""
import csv
import sys


def main():
    reader = csv.DictReader(sys.stdin)
    out = sys.stdout
    for row in reader:
        f, ip, porta = row["fabricante"], row["ip"], row["porta"]
        u, s, c = row["usuario"], row["senha"], row["canal"]
        primary = row["stream"] in ("", "primario")
        if f in ("giga-security", "generico-1"):
            out.write(f"rtsp://{ip}:{porta}/user={u}&password={s}&channel={c}"
                      f"&stream={'0' if primary else '1'}.sdp\n")
        elif f == "intelbras":
            out.write(f"rtsp://{u}:{s}@{ip}:{porta}/cam/realmonitor?channel={c}"
                      f"&subtype={'0' if primary else '1'}\n")
        elif f == "hikvision":
            out.write(f"rtsp://{u}:{s}@{ip}:{porta}/h264/ch{c}/{'main' if primary else 'sub'}"
                      f"/av_stream\n")
        elif f == "motorola-dvr-nvr":
            out.write(f"rtsp://{u}:{s}@{ip}:{porta}/?chID={c}"
                      f"&streamType={'main' if primary else 'sub'}\n")
        elif f == "motorola-cam-ip":
            out.write(f"rtsp://{ip}:{porta}/profile{'1' if primary else '2'}\n")


if __name__ == "__main__":
    sys.stdin.reconfigure(newline="")
    main()
