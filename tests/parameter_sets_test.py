#!/usr/bin/env python3
"""The picture size and frame rate rtspurl reads in a stream's SPS, against ffprobe, on streams
that ffmpeg's encoders (x264, x265) write with what cameras and recorders use: cropping to
1080 lines, interlace, 4:2:2 and 4:4:4, scaling matrices, 10 bits, NTSC rates.

Usage: parameter_sets_test.py [RUNNER...] SPS_READER
"""
import fractions
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import wine_notices  # noqa: F401  (before any program starts)

COMMAND = [os.path.abspath(a) if os.path.exists(a) else a for a in sys.argv[1:]]

# (codec, size, rate, encoder options)
STREAMS = [
    ("h264", "1920x1080", "25", ["-profile:v", "baseline"]),  # 1088 coded lines, cropped
    ("h264", "1280x720", "30000/1001", ["-profile:v", "main"]),
    ("h264", "704x480", "30000/1001", ["-flags", "+ildct+ilme", "-x264-params", "interlaced=1"]),
    # 1080i, as DVRs record analog HD: cropped by field pairs (ITU-T H.264 7.4.2.1.1)
    ("h264", "1920x1080", "25", ["-flags", "+ildct+ilme", "-x264-params", "interlaced=1"]),
    # a picture aspect of its own (Extended_SAR: aspect_ratio_idc 255, then 16 + 16 bits)
    ("h264", "640x480", "25", ["-vf", "setsar=7/5"]),
    ("h264", "704x576", "25", ["-pix_fmt", "yuv422p"]),
    ("h264", "352x288", "12.5", ["-pix_fmt", "yuv444p"]),
    ("h264", "1366x768", "20", ["-x264-params", "cqm=jvt"]),  # scaling matrices, odd crop
    ("h265", "1920x1080", "25", []),
    ("h265", "1280x720", "30000/1001", ["-x265-params", "scaling-list=default"]),
    ("h265", "2560x1440", "15", ["-pix_fmt", "yuv420p10le"]),
    # temporal sub-layers, each with its ordering (sps_max_sub_layers_minus1 > 0)
    ("h265", "1280x720", "25", ["-x265-params", "temporal-layers=1"]),
    ("h265", "1366x768", "30", ["-pix_fmt", "yuv422p", "-x265-params", "bframes=4:ref=4"]),
]


def rate_text(rate):
    """As rtspurl writes a rate: "25 fps", "29,97 fps"."""
    if rate.denominator == 1 or abs(float(rate) - round(float(rate))) < 0.005:
        return f"{round(float(rate))} fps"
    return f"{float(rate):.2f} fps".replace(".", ",")


@unittest.skipIf(shutil.which("ffmpeg") is None, "no ffmpeg")
class ParameterSetsTest(unittest.TestCase):
    def test_the_size_and_rate_are_ffprobes(self):
        with tempfile.TemporaryDirectory() as work:
            for codec, size, rate, options in STREAMS:
                with self.subTest(codec=codec, size=size, rate=rate, options=options):
                    path = os.path.join(work, "stream." + codec)
                    encoder = "libx264" if codec == "h264" else "libx265"
                    subprocess.run(
                        ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                         f"testsrc2=size={size}:rate={rate}", "-frames:v", "2", "-c:v", encoder,
                         "-preset", "ultrafast", *options, "-f", "hevc" if codec == "h265"
                         else "h264", path], check=True, capture_output=True, timeout=120)
                    probe = json.loads(subprocess.run(
                        ["ffprobe", "-v", "error", "-show_streams", "-of", "json", path],
                        check=True, capture_output=True, timeout=60).stdout)["streams"][0]
                    read = subprocess.run(COMMAND + [codec, path], capture_output=True,
                                          timeout=60)
                    self.assertEqual(read.returncode, 0, read.stderr)
                    shown = f"{probe['width']}x{probe['height']}"
                    self.assertEqual(shown, size)  # what the encoder was asked for
                    played = fractions.Fraction(probe["r_frame_rate"])
                    self.assertEqual(played, fractions.Fraction(rate))
                    self.assertEqual(read.stdout.decode().rstrip("\r\n").split(" ", 1),
                                     [shown, rate_text(played)])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
