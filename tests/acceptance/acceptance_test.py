#!/usr/bin/env python3
"""The program against real peers: the window under Wine on a private Xvfb, driven with xdotool
as a person drives it, and its addresses opened by ffprobe on a device emulator.

acceptance_test.py --exe GeradorURL.exe --emulator device_emulator --work DIR --source DIR
"""
import argparse
import os
import re
import select
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import listed_entries  # noqa: E402

ARGS = None
CAPTION = "Gerador de URL RTSP - Veltoro"

# Every wait on another program has a deadline, so that a stuck peer fails the test, not CI.
DEADLINE = 30


def read_line(stream, what, seconds=DEADLINE):
    """The next line from a child's pipe, within a deadline."""
    ready, _, _ = select.select([stream], [], [], seconds)
    if not ready:
        raise RuntimeError(f"{what}: nothing within {seconds} s")
    return stream.readline()


def wait_for(what, condition, seconds=10, step=0.05):
    """Polls until condition() gives something true, and returns it."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RuntimeError(f"{what}: not within {seconds} s")
        time.sleep(step)


def refusal(ffprobe_errors):
    """The status the device answered DESCRIBE with, as ffprobe reports it, or None."""
    match = re.search(r"method DESCRIBE failed: (\d{3}) ", ffprobe_errors)
    return match.group(1) if match else None


def ffprobe(url):
    """(decoded a frame, stderr) for an address."""
    done = subprocess.run(
        ["timeout", "20", "ffprobe", "-v", "error", "-rtsp_transport", "tcp", "-timeout",
         "5000000", "-analyzeduration", "0", "-probesize", "32", "-select_streams", "v",
         "-read_intervals", "%+#1", "-show_entries", "frame=width,height", "-of", "csv=p=0",
         url], capture_output=True, text=True, errors="replace")
    return done.stdout.strip().startswith("320,240"), done.stderr


# The accented letters the tests type (small, and capital with Shift), with their X keysyms.
# Only these, on the lowest spare keys: Wine hands out its spare Windows key codes in X key-code
# order, Xvfb's keymap has many vendor keys that take them too, and they run out at key code
# 153. A letter on a higher key never reaches the program.
ACCENTED = {"á": "aacute", "â": "acircumflex", "ã": "atilde", "ç": "ccedilla", "é": "eacute",
            "ê": "ecircumflex", "ô": "ocircumflex"}


class Device:
    """One emulated device. It ends when its standard input closes, so it cannot outlive this
    script however the script ends; stop() ends it at once, by its PID if need be."""

    def __init__(self, layout, user, password, channel):
        self.process = subprocess.Popen(
            [ARGS.emulator, layout, user, password, channel, "120"], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            line = read_line(self.process.stdout, "the emulator's port")
        except RuntimeError:
            self.stop()
            raise
        self.process.stdout.close()
        match = re.match(r"port (\d+)", line)
        if not match:
            self.stop()
            raise RuntimeError(f"the emulator did not start: {line!r}")
        self.port = match.group(1)

    def stop(self):
        if self.process.stdin:
            self.process.stdin.close()
            self.process.stdin = None
        try:
            self.process.wait(2)
        except subprocess.TimeoutExpired:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Desktop:
    """A private Xvfb with the program in a Wine virtual desktop, at one resolution."""

    def __init__(self, dpi):
        self.dpi = dpi
        self.scale = dpi / 96
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            self.display = ":" + read_line(self.xvfb.stdout, "Xvfb's display").strip()
        except RuntimeError:
            self.xvfb.kill()
            self.xvfb.wait()
            raise
        self.xvfb.stdout.close()
        self.prefix = os.path.join(ARGS.work, f"wine-prefix-desktop-{dpi}")
        self.env = dict(os.environ, DISPLAY=self.display, WINEPREFIX=self.prefix,
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.app = None
        try:
            self.start_program()
        except BaseException:
            self.close()  # leave no Xvfb or Wine behind
            raise
        x, y, w, h = self.geometry
        cw, ch = round(500 * self.scale), round(409 * self.scale)
        border = (w - cw) // 2
        self.origin = (x + border, y + h - ch - border)  # the client area's top-left corner

    def start_program(self):
        subprocess.run([os.path.join(ARGS.source, "cmake", "wine-prefix.sh"), self.prefix,
                        str(self.dpi), "desktop"], check=True)
        self.add_accented_keys()
        # Started as every Windows program of the tests is (cmake/wine-run.py).
        self.app = subprocess.Popen(
            [os.path.join(ARGS.source, "cmake", "wine-run.py"), self.prefix,
             os.path.join(ARGS.work, "wine-logs"), ARGS.exe],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.geometry = wait_for("the window", lambda: self.find_window(CAPTION), seconds=30)
        # Ready for input once the window has painted its controls: the client area is no longer
        # one plain colour.
        wait_for("the window's first paint", self.painted, seconds=30, step=0.1)

    def painted(self):
        x, y, w, h = self.geometry
        out = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                              "-format", "%k", "info:"], env=self.env, capture_output=True,
                             text=True, timeout=DEADLINE).stdout.strip()
        return out.isdigit() and int(out) > 8  # colours: frame, face, text, edits

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL,
                       timeout=DEADLINE)
        for p in (self.app, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()

    def add_accented_keys(self):
        """Puts the accented letters on spare keys before Wine starts (Xvfb runs with -noreset,
        or the keymap would reset when xmodmap leaves as the only client).

        Otherwise xdotool types a letter missing from the keymap by remapping a spare key for
        one key press, and Wine, which turns the key into a character only later, now and then
        reads the key after it was mapped back: the letter is lost."""
        spare = [int(line.split()[1]) for line in subprocess.run(
            ["xmodmap", "-pke"], env=self.env, capture_output=True, text=True, check=True,
            timeout=DEADLINE).stdout.splitlines() if line.strip().endswith("=")]
        if len(spare) < len(ACCENTED):
            raise RuntimeError(f"too few spare keys in Xvfb's keymap: {spare}")
        subprocess.run(["xmodmap", *(arg for keycode, keysym in zip(spare, ACCENTED.values())
                                     for arg in ("-e", f"keycode {keycode} = {keysym} "
                                                 f"{keysym.capitalize()}"))],
                       env=self.env, check=True, timeout=DEADLINE)

    def windows(self):
        out = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True,
                             text=True, errors="replace", timeout=DEADLINE).stdout
        found = []
        for m in re.finditer(r'(0x[0-9a-f]+) ("(?:[^"]*)"|\(has no name\)): \([^)]*\)\s+'
                             r'(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', out):
            found.append((m.group(2).strip('"'), int(m.group(5)), int(m.group(6)),
                          int(m.group(3)), int(m.group(4)), m.group(1)))
        return found

    def viewable(self, window_id):
        """Whether a window is mapped and shown (a closed pop-up stays in the tree, unmapped)."""
        out = subprocess.run(["xwininfo", "-id", window_id], env=self.env, capture_output=True,
                             text=True, errors="replace", timeout=DEADLINE).stdout
        return "Map State: IsViewable" in out

    def find_window(self, name):
        for title, x, y, w, h, _ in self.windows():
            if title == name:
                return x, y, w, h
        return None

    # --- input, at design coordinates inside the client area --------------------------------

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=DEADLINE)

    def point(self, x, y):
        return (str(self.origin[0] + round(x * self.scale)),
                str(self.origin[1] + round(y * self.scale)))

    def click(self, x, y, button="1"):
        self.xdo("mousemove", *self.point(x, y), "click", button)

    def popups(self):
        """The program's unnamed pop-up windows (drop-down lists, menus) now on screen."""
        return [(x, y, w, h) for title, x, y, w, h, window_id in self.windows()
                if title == "(has no name)" and w > 1 and h > 1 and x >= 0 and y >= 0
                and x < 1280 and y < 800 and self.viewable(window_id)]

    def popup_opened(self, before, near):
        """A pop-up that was not there before, with its corner near a screen point."""
        px, py = near
        for g in self.popups():
            if g not in before and abs(g[0] - px) <= 40 * self.scale \
                    and abs(g[1] - py) <= 60 * self.scale:
                return g
        return None

    def keys(self, *keys):
        self.xdo("key", "--delay", "30", *keys)

    def type(self, text):
        missing = {c for c in text if not c.isascii() and c.lower() not in ACCENTED}
        if missing:
            raise ValueError(f"add {sorted(missing)} to ACCENTED to type them reliably")
        if text:
            self.xdo("type", "--delay", "15", "--", text)

    def pick(self, combo_left, combo_top, combo_width, index):
        """Opens a drop-down list with the mouse, clicks its entry and waits for it to close."""
        self.click(combo_left + combo_width - 8, combo_top + 11)
        cx = self.origin[0] + round(combo_left * self.scale)

        def opened():
            return [g for g in self.popups() if abs(g[0] - cx) <= 2
                    and g[2] >= combo_width * self.scale - 2 and g[1] > self.origin[1]]
        lists = wait_for("the drop-down list", opened)
        x, y, w, h = max(lists, key=lambda g: g[2] * g[3])
        count = 6 if combo_width == 160 else 2
        item = (h - 2) / count
        self.xdo("mousemove", str(x + w // 3), str(round(y + 1 + item * (index + 0.5))), "click", "1")
        wait_for("the drop-down list to close", lambda: (x, y, w, h) not in self.popups())

    def read_clipboard(self):
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                              capture_output=True, text=True, timeout=DEADLINE).stdout

    def fill_and_generate(self, position, ip, port, user, password, channel, primary):
        """As a person: the list with the mouse, the fields typed one after the other with Tab,
        the stream list with the mouse, the button clicked."""
        self.pick(16, 32, 160, position)
        self.click(16 + 187, 81 + 11)  # edtIP
        self.keys("ctrl+a")
        self.type(ip)
        for text in (port, user, password, channel):  # Tab selects the next field's text
            self.keys("Tab")
            self.type(text) if text else self.keys("BackSpace")
        self.pick(104, 200, 108, 0 if primary else 1)
        self.click(264 + 57, 184 + 19)  # Gerar URL; what follows is queued behind the click

    def copied(self, copy):
        """What the program put on the X clipboard when copy() ran.

        Waits for the clipboard to change, as Wine hands it to X a moment later. Each copy in
        these tests differs from the one before, so a copy that never came shows as the earlier
        address. (A marker put there first would not do: Wine copies another client's X
        clipboard into its own when it gets round to it, which can land on the program's copy.)"""
        before = self.read_clipboard()
        copy()
        try:
            return wait_for("the copy on the clipboard",
                            lambda: (lambda t: t if t != before else None)(self.read_clipboard()),
                            seconds=5, step=0.1)
        except RuntimeError:
            return before

    def copy_output_with_keys(self):
        def copy():
            self.click(16 + 232, 248 + 76)
            self.keys("ctrl+a", "ctrl+c")
        return self.copied(copy)

    def copy_output_with_menu(self):
        where = tuple(int(v) for v in self.point(16 + 232, 248 + 76))

        def with_menu(key):
            """Opens the right-click menu, waits for it, presses its item's key, waits for it to
            close: a key pressed before the menu is open would be typed into the box."""
            before = self.popups()
            self.click(16 + 232, 248 + 76, button="3")
            menu = wait_for("the right-click menu", lambda: self.popup_opened(before, where))
            self.keys(key)
            wait_for("the right-click menu to close", lambda: menu not in self.popups())

        def copy():
            with_menu("a")  # "Select All"
            with_menu("c")  # "Copy"
        return self.copied(copy)

    def screenshot(self, path):
        x, y, w, h = self.geometry
        subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path],
                       env=self.env, check=True, timeout=DEADLINE)


USER = "admin"
PASSWORDS = {  # verbatim in the address, as the window writes them
    "A": "Sen@ha:1", "B": "p@ss:wôrd", "C": "ção@9:x", "D": "s3nH@:É", "E": ""}
CHANNEL = "3"


class AcceptanceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(96)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def generate(self, position, device, user, password, channel, primary):
        self.desktop.fill_and_generate(position, "127.0.0.1", device.port, user, password,
                                       channel, primary)
        return self.desktop.copy_output_with_keys()

    def test_every_entry_opens_its_stream_and_refuses_wrong_fields(self):
        # The window lists the composer's entries (checked natively); rtspurl.exe tells them.
        entries = listed_entries.listed(
            [os.path.join(ARGS.source, "cmake", "wine-run.py"), self.desktop.prefix,
             os.path.join(ARGS.work, "wine-logs"), ARGS.rtspurl], env=self.desktop.env)
        only = os.environ.get("ACCEPTANCE_ENTRIES")  # "4" or "0,2": a few entries, when trying
        positions = range(len(entries))
        if only:
            positions = [p for p in positions if str(p) in only.split(",")]
            self.assertTrue(positions, f"ACCEPTANCE_ENTRIES={only!r} selects no entry")
        for position in positions:
            entry = entries[position].text
            layout = entries[position].layout
            password = PASSWORDS[layout]
            device = Device(layout, USER, password, CHANNEL)
            try:
                for primary in (True, False):
                    with self.subTest(entry=entry, primary=primary):
                        url = self.generate(position, device, USER, password, CHANNEL, primary)
                        opened, err = ffprobe(url)  # the peer's verdict first
                        self.assertTrue(opened, f"{url}: {err}")
                        self.assertEqual(url, listed_entries.layout_address(
                            layout, "127.0.0.1", device.port, USER, password, CHANNEL, primary))
                if layout == "E":
                    continue  # the camera's address carries no user, password or channel
                for wrong in ("password", "user", "channel"):
                    with self.subTest(entry=entry, wrong=wrong):
                        fields = (USER + "x" if wrong == "user" else USER,
                                  password + "x" if wrong == "password" else password,
                                  "9" if wrong == "channel" else CHANNEL)
                        url = self.generate(position, device, *fields, True)
                        # The address typed is the one meant, so the refusal is the device's.
                        self.assertEqual(url, listed_entries.layout_address(
                            layout, "127.0.0.1", device.port, *fields, True))
                        opened, err = ffprobe(url)
                        self.assertFalse(opened, url)
                        # Credentials in the path (A) give another path; the others are refused
                        # by RTSP authentication, and a wrong channel is another stream.
                        status = "404" if layout == "A" or wrong == "channel" else "401"
                        self.assertEqual(refusal(err), status, f"{url}: {err}")
            finally:
                device.stop()

    def test_right_click_menu_copies_the_address(self):
        self.desktop.fill_and_generate(2, "câmera.local", "554", "usuário", "SÊ@:nhã", "01", True)
        self.assertEqual(self.desktop.copy_output_with_menu(),
                         "rtsp://usuário:SÊ@:nhã@câmera.local:554/h264/ch01/main/av_stream")
        self.desktop.screenshot(os.path.join(ARGS.work, "acceptance-96dpi.png"))


class ScaledScreenshotTest(unittest.TestCase):
    def test_window_at_144_dpi_after_generating(self):
        desktop = Desktop(144)
        try:
            desktop.fill_and_generate(1, "192.168.1.108", "554", "admin", "Senha123", "1", False)
            self.assertEqual(desktop.copy_output_with_keys(),
                             "rtsp://admin:Senha123@192.168.1.108:554/cam/realmonitor"
                             "?channel=1&subtype=1")
            desktop.screenshot(os.path.join(ARGS.work, "acceptance-144dpi.png"))
        finally:
            desktop.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--rtspurl", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
