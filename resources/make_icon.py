#!/usr/bin/env python3
"""Draws the application icon and writes it as GeradorURL.ico.

One image, 121 x 123 pixels at 32 bits per pixel, stored as an uncompressed bitmap (not PNG):
every pixel fully opaque and the AND mask all clear, so the picture shows the same everywhere.
The picture: a camera lens on a dark tile, with a play triangle for the stream.
"""
import math
import struct
import sys

W, H = 121, 123


def pixel(x, y):
    cx, cy = W / 2 - 0.5, H / 2 - 0.5
    # tile with a vertical gradient from blue to dark blue
    t = y / (H - 1)
    r, g, b = int(24 + 10 * t), int(92 - 50 * t), int(170 - 80 * t)
    d = math.hypot(x - cx, y - cy)
    if d < 48:  # lens housing
        r, g, b = 40, 44, 52
    if d < 40:  # lens ring
        r, g, b = 200, 205, 215
    if d < 34:  # glass
        k = max(0.0, 1 - d / 34)
        r, g, b = int(20 + 30 * k), int(30 + 60 * k), int(60 + 90 * k)
    # play triangle inside the glass
    px, py = x - cx + 4, y - cy
    if -11 <= px <= 15 and abs(py) <= (15 - px) * 0.58:
        r, g, b = 245, 250, 255
    # highlight on the glass
    if math.hypot(x - (cx - 14), y - (cy - 14)) < 5:
        r, g, b = 235, 240, 250
    return b, g, r, 255  # BGRA, fully opaque


def main(out_path):
    rows = []
    for y in range(H - 1, -1, -1):  # bottom-up, as bitmaps are stored
        rows.append(b"".join(struct.pack("BBBB", *pixel(x, y)) for x in range(W)))
    xor = b"".join(rows)
    mask_stride = ((W + 31) // 32) * 4  # 1 bpp rows padded to 32 bits
    and_mask = bytes(mask_stride * H)  # all clear: every pixel drawn
    header = struct.pack("<IiiHHIIiiII", 40, W, H * 2, 1, 32, 0, len(xor) + len(and_mask),
                         0, 0, 0, 0)
    image = header + xor + and_mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 6 + 16)
    with open(out_path, "wb") as f:
        f.write(icondir + entry + image)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "GeradorURL.ico")
