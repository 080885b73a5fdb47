"""The RTSP device emulator (tests/acceptance/device_emulator.cpp, on GStreamer's RTSP server) as
a test starts it: one layout on 127.0.0.1, until its standard input closes."""
import subprocess


class Emulator:
    def __init__(self, program, layout, user, password, channel="1", auth="both",
                 transports="both"):
        self.process = subprocess.Popen(
            [program, layout, user, password, channel, "120", auth, transports],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("port "):
            raise RuntimeError(f"device emulator did not start: {line!r}")
        self.port = line.split()[1]

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=20)
        self.process.stdout.close()
