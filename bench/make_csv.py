#!/usr/bin/env python3
"""Writes N rows of a realistic recorder inventory as CSV, over every manufacturer the given
rtspurl lists: make_csv.py N RTSPURL > file.csv"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import listed_entries  # noqa: E402


def main():
    n = int(sys.argv[1])
    names = [e.short for e in listed_entries.listed([sys.argv[2]])]
    out = sys.stdout
    out.write("fabricante,ip,porta,usuario,senha,canal,stream\r\n")
    for i in range(n):
        out.write(f"{names[i % len(names)]},10.{(i >> 16) & 255}.{(i >> 8) & 255}.{i & 255},554,"
                  f"admin,Cftv{i % 9973},{1 + i % 32},{'primario' if i % 3 else 'secundario'}\r\n")


if __name__ == "__main__":
    main()
