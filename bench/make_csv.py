#!/usr/bin/env python3
"""Writes N rows of a realistic recorder inventory as CSV: make_csv.py N > file.csv"""
import sys

NAMES = ["giga-security", "intelbras", "hikvision", "generico-1", "motorola-dvr-nvr",
         "motorola-cam-ip"]


def main():
    n = int(sys.argv[1])
    out = sys.stdout
    out.write("fabricante,ip,porta,usuario,senha,canal,stream\r\n")
    for i in range(n):
        out.write(f"{NAMES[i % 6]},10.{(i >> 16) & 255}.{(i >> 8) & 255}.{i & 255},554,"
                  f"admin,Cftv{i % 9973},{1 + i % 32},{'primario' if i % 3 else 'secundario'}\r\n")


if __name__ == "__main__":
    main()
