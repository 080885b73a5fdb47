#!/usr/bin/env python3
"""rtspurl --formato html, the site sheet, opened as the client will open it: in headless
Chromium (Debian's chromium), inside a network namespace of its own so that nothing can be
fetched. Its DOM checked (one card per device, every picture decoded to its size, no script, no
password), printed to A4 PDF, and a screenshot taken; the pictures saved with --fotos.

Usage: site_sheet_test.py --emulator DEVICE_EMULATOR [--screenshot PNG] [--] [RUNNER...] RTSPURL
"""
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import program_arguments
import rtsp_emulator
import wine_notices  # noqa: F401  (before any program starts)

parser = program_arguments.parser()
parser.add_argument("--screenshot", help="where to keep the screenshot of the ONVIF sheet")
ARGS, COMMAND = program_arguments.parse(parser)
HERE = os.path.dirname(os.path.abspath(__file__))
USER, PASSWORD = "admin", "s3nh@:x<b>"
SNAPSHOT = os.path.join(HERE, "data", "snapshot.jpg")
# What the test adds to a copy of the sheet (the sheet has no script): each picture's decoded
# size, once the page has loaded.
PROBE = ("<script>addEventListener('load',()=>{document.body.setAttribute('data-imagens',"
         "[...document.images].map(i=>i.complete&&i.naturalWidth?i.naturalWidth+'x'+"
         "i.naturalHeight:'falhou').join(' '))})</script>")


class Page(html.parser.HTMLParser):
    """What a sheet holds: its cards' titles, facts and table cells, the tags it uses, every
    address it refers to."""

    def __init__(self, text):
        super().__init__()
        self.titles, self.tags, self.references, self.cells, self.facts = [], set(), [], [], []
        self._in = None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        self.references += [v for k, v in attrs if k in ("src", "href") and v is not None]
        if tag in ("h2", "td", "dd"):
            self._in = tag
            self._texts(tag).append("")

    def handle_endtag(self, tag):
        if tag == self._in:
            self._in = None

    def handle_data(self, data):
        if self._in is not None:
            self._texts(self._in)[-1] += data

    def _texts(self, tag):
        return {"h2": self.titles, "td": self.cells, "dd": self.facts}[tag]


def chromium(*args, page):
    """Chromium headless on the page, with no network at all."""
    profile = tempfile.mkdtemp(prefix="chromium-profile-")
    try:
        return subprocess.run(
            ["unshare", "-n", "chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
             "--no-first-run", "--user-data-dir=" + profile, *args, "file://" + page],
            capture_output=True, timeout=120)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


@unittest.skipIf(shutil.which("chromium") is None, "no chromium (Debian's chromium)")
class SiteSheetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="site-sheet-")
        cls.rtsp = rtsp_emulator.Emulator(ARGS.emulator, "C", USER, PASSWORD)
        cls.devices = [subprocess.Popen(
            [sys.executable, os.path.join(HERE, "onvif_emulator.py"), "--user", USER,
             "--password", PASSWORD, "--rtsp-port", cls.rtsp.port, "--media2", *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            for extra in ([], ["--no-snapshot"])]
        cls.ports = [d.stdout.readline().strip() for d in cls.devices]

    @classmethod
    def tearDownClass(cls):
        for d in cls.devices:
            d.stdin.close()
            d.wait(30)
            d.stdout.close()
        cls.rtsp.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def sheet(self, name, *args, stdin=None, expect=(0,)):
        done = subprocess.run(COMMAND + list(args) + ["--formato", "html"], input=stdin,
                              capture_output=True, timeout=180,
                              env=dict(os.environ, SENHA=PASSWORD, LC_ALL="C.UTF-8"))
        self.assertIn(done.returncode, expect, done.stderr.decode("utf-8", "replace"))
        path = os.path.join(self.work, name + ".html")
        with open(path, "wb") as f:
            f.write(done.stdout)
        return path, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")

    def opened(self, path):
        """The DOM Chromium made of the page, with the probe's word on its pictures."""
        with open(path, encoding="utf-8") as f:
            text = f.read()
        probed = path.replace(".html", "-probe.html")
        with open(probed, "w", encoding="utf-8") as f:
            f.write(text.replace("</body>", PROBE + "</body>"))
        done = chromium("--virtual-time-budget=10000", "--dump-dom", page=probed)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        return done.stdout.decode("utf-8")

    def test_a_device_asked_by_onvif_has_its_card_picture_and_what_was_measured(self):
        folder = os.path.join(self.work, "fotos")
        path, text, err = self.sheet("onvif", "--onvif", "--ip", "127.0.0.1", "--porta-onvif",
                                     self.ports[0], "--usuario", USER, "--senha-env", "SENHA",
                                     "--testar", "--fotos", folder)
        page = Page(text)
        self.assertEqual(page.titles, ["Emulador Câmera ONVIF"])
        self.assertNotIn("script", page.tags)
        self.assertTrue(all(r.startswith("data:image/jpeg;base64,") for r in page.references),
                        page.references)
        self.assertEqual(len(page.references), 1)
        for secret in (PASSWORD, "s3nh%40%3Ax%3Cb%3E", "s3nh@:x&lt;b&gt;"):
            self.assertNotIn(secret, text)
        self.assertEqual(page.facts, ["Emulador", "Câmera ONVIF", "1.0", "0001",
                                      "44:19:b6:0a:1e:07", "127.0.0.1"])
        self.assertIn("RTP de H264 por TCP, 320x240, 10 fps", text)
        self.assertEqual(page.cells.count("ok"), 2)
        # The emulator's profiles say 1920x1080 and 640x360; what plays is 320x240.
        self.assertEqual(re.findall(r'<strong class="difere">([^<]*)</strong>', text),
                         ["medido 320x240, o aparelho diz 1920x1080",
                          "medido 320x240, o aparelho diz 640x360"])
        dom = self.opened(path)
        self.assertEqual(re.search(r'data-imagens="([^"]*)"', dom).group(1), "320x180")
        self.assertEqual(dom.count('class="aparelho"'), 1)
        # --fotos: the picture as the device gave it.
        [saved] = os.listdir(folder)
        self.assertEqual(saved, "emulador_camera_onvif_127_0_0_1.jpg")
        with open(os.path.join(folder, saved), "rb") as f, open(SNAPSHOT, "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertIn("salva em " + folder, err)
        self.assertIn("rtspurl: imagem do aparelho 127.0.0.1 salva em ", err)
        # The foot names the tool as --version does.
        version = subprocess.run(COMMAND + ["--version"], capture_output=True, text=True,
                                 timeout=60).stdout.strip()
        self.assertRegex(version, r"^rtspurl \d+\.\d+\.\d+$")
        self.assertIn("<footer>" + version + ".", text)

        pdf = os.path.join(self.work, "ficha.pdf")
        done = chromium("--no-pdf-header-footer", "--print-to-pdf=" + pdf, page=path)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        with open(pdf, "rb") as f:
            document = f.read()
        self.assertTrue(document.startswith(b"%PDF-"))
        # A4 (595 x 842 points), on one page.
        self.assertRegex(document, rb"/MediaBox \[0 0 59[45]\.\d+ 84[12]\.\d+\]")
        self.assertEqual(len(re.findall(rb"/Type /Page\b", document)), 1)

        shot = ARGS.screenshot or os.path.join(self.work, "ficha.png")
        done = chromium("--window-size=900,700", "--screenshot=" + shot, page=path)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        with open(shot, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_a_picture_that_cannot_be_saved_ends_the_run(self):
        blocker = os.path.join(self.work, "um-arquivo")
        with open(blocker, "w") as f:
            f.write("não é uma pasta")
        folder = os.path.join(blocker, "fotos")
        done = subprocess.run(COMMAND + ["--onvif", "--ip", "127.0.0.1", "--porta-onvif",
                                         self.ports[0], "--usuario", USER, "--senha-env", "SENHA",
                                         "--fotos", folder], capture_output=True, timeout=120,
                              env=dict(os.environ, SENHA=PASSWORD))
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertIn("não foi possível salvar a imagem em", done.stderr.decode("utf-8", "replace"))

    def test_a_device_without_a_picture_says_so(self):
        path, text, _ = self.sheet("sem-foto", "--onvif", "--ip", "127.0.0.1", "--porta-onvif",
                                   self.ports[1], "--usuario", USER, "--senha-env", "SENHA")
        self.assertIn("sem foto: HTTP 404 no endereço da imagem", text)
        self.assertEqual(Page(text).references, [])

    def test_discovery_s_sheet_holds_its_device_and_no_password(self):
        # The device's own addresses (ONVIF) first, then every maker's: none with the password.
        path, text, _ = self.sheet("descobrir", "--descobrir", "--ip", "127.0.0.1", "--porta",
                                   self.rtsp.port, "--porta-onvif", self.ports[0], "--usuario",
                                   USER, "--senha-env", "SENHA", "--canal", "1")
        self.assertNotIn("s3nh", text)
        self.assertIn("data:image/jpeg;base64,", text)
        self.assertIn("ok", Page(text).cells)

    def test_every_text_of_a_list_is_text_on_the_sheet(self):
        hostile = '<script>alert(1)</script> & "aspas" \'x\''
        sheet = ("nome,fabricante,ip,canal,local\r\n"
                 f'"{hostile.replace(chr(34), chr(34) * 2)}",hikvision,10.0.0.1,1,<b>sala</b>\r\n'
                 "Garagem,intelbras,10.0.0.2,1-2,Subsolo\r\n").encode()
        path, text, _ = self.sheet("lista", "--csv", "-", "--usuario", USER, "--senha-env",
                                   "SENHA", "--stream", "ambos", stdin=sheet)
        page = Page(text)
        self.assertEqual(page.titles, [hostile, "Garagem"])
        self.assertTrue({"script", "b"}.isdisjoint(page.tags), page.tags)
        self.assertEqual(page.facts, ["Hikvision", "10.0.0.1:554", "<b>sala</b>",
                                      "Intelbras", "10.0.0.2:554", "Subsolo"])
        self.assertNotIn(PASSWORD, text)
        dom = self.opened(path)
        self.assertEqual(dom.count('class="aparelho"'), 2)
        self.assertEqual(dom.count("<tr><td>"), 2 + 4)  # both streams of each channel
        self.assertIn('data-imagens=""', dom)  # no picture, and no script of its own ran
        self.assertEqual(text.count("sem foto: o endereço foi feito sem perguntar ao aparelho; "
                                    "--onvif pede a foto a ele"), 2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
