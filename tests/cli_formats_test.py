#!/usr/bin/env python3
"""rtspurl's output formats read back by real parsers (json, csv) and checked against each other.

Usage: cli_formats_test.py [EMULATOR...] RTSPURL
"""
import csv
import ctypes
import io
import json
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

import wine_notices  # noqa: F401  (before any program starts)

# Paths made absolute, as some tests run it from another folder.
COMMAND = [os.path.abspath(a) if os.path.exists(a) else a for a in sys.argv[1:]]
COLUMNS = ["fabricante", "ip", "porta", "usuario", "senha", "canal", "stream"]

# Rows whose texts would break a careless writer: separators, quotes, line breaks, accents,
# control characters, invalid UTF-8.
ROWS = [
    ["hikvision", "10.0.0.1", "554", "admin", 'p,a"s\ns', "1-2", "ambos"],
    ["Genérico 1", "câmera.local", "8554", "usuário", "ção😀", "01", "secundario"],
    ["intelbras", "fe80::1", "554", "a b", "x\ty\x01", "3", ""],
    ["motorola-cam-ip", "h", "", "", "", "", "primario"],
    ["4", "dvr", "554", "u", "%zz#?", "16", "primário"],
]


def csv_input():
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\r\n")
    writer.writerow(COLUMNS)
    writer.writerows(ROWS)
    return out.getvalue().encode("utf-8") + b'1,h,554,u,\xff\xfe,1,\r\n'


class FormatsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        handle, cls.path = tempfile.mkstemp(suffix=".csv")
        with os.fdopen(handle, "wb") as f:
            f.write(csv_input())

    @classmethod
    def tearDownClass(cls):
        os.unlink(cls.path)

    def run_rtspurl(self, *args):
        # The file is passed on standard input, the way a script pipes it.
        with open(self.path, "rb") as f:
            done = subprocess.run(COMMAND + ["--csv", "-", *args], stdin=f, capture_output=True,
                                  timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        return done.stdout

    def test_json_lines_parse_and_carry_the_fields(self):
        lines = self.run_rtspurl("--formato", "json").decode("utf-8").splitlines()
        records = [json.loads(line) for line in lines]
        self.assertEqual(len(records), 4 + 1 + 1 + 1 + 1 + 1)  # channels 1-2 x ambos, then one each
        self.assertEqual(set(records[0]), set(COLUMNS) | {"url"})
        self.assertEqual(records[0]["senha"], 'p,a"s\ns')
        # Channel by channel, primary before secondary.
        self.assertEqual([(r["canal"], r["stream"]) for r in records[:4]],
                         [("1", "primario"), ("1", "secundario"), ("2", "primario"),
                          ("2", "secundario")])
        self.assertEqual(records[4]["fabricante"], "Genérico 1")
        self.assertEqual(records[4]["senha"], "ção😀")
        self.assertEqual(records[5]["senha"], "x\ty\x01")
        self.assertEqual(records[5]["stream"], "primario")  # empty cell: the default
        # A line that is not UTF-8: the file is read as Windows-1252 from there on.
        self.assertEqual(records[8]["senha"], "ÿþ")

    def test_csv_round_trips_the_input_columns(self):
        text = self.run_rtspurl("--formato", "csv").decode("utf-8", "surrogateescape")
        rows = list(csv.reader(io.StringIO(text, newline="")))
        self.assertEqual(rows[0], COLUMNS + ["url"])
        body = rows[1:]
        self.assertEqual(len(body), 9)
        self.assertEqual(body[0][:5], ["Hikvision", "10.0.0.1", "554", "admin", 'p,a"s\ns'])
        self.assertEqual(body[4][4], "ção😀")
        self.assertEqual(body[5][4], "x\ty\x01")
        self.assertEqual(body[8][4], "ÿþ")  # read as Windows-1252, written as UTF-8

    def test_every_format_gives_the_same_addresses(self):
        texto = self.run_rtspurl().decode("utf-8", "surrogateescape")
        as_json = [json.loads(l)["url"] for l in self.run_rtspurl("--formato", "json").splitlines()]
        as_csv = [r[-1] for r in list(csv.reader(io.StringIO(
            self.run_rtspurl("--formato", "csv").decode("utf-8", "surrogateescape"),
            newline="")))[1:]]
        self.assertEqual(len(as_csv), 9)
        # Verbatim: the password's line break is in the address, as the window would write it.
        self.assertEqual("".join(url + "\n" for url in as_csv), texto)
        # JSON replaced the invalid bytes; the rest is the same text.
        self.assertEqual(as_json[:8], as_csv[:8])

    def test_m3u_is_a_playlist_of_one_line_entries(self):
        lines = self.run_rtspurl("--formato", "m3u").decode("utf-8", "replace").split("\n")[:-1]
        self.assertEqual(lines[0], "#EXTM3U")
        entries = lines[1:]
        self.assertEqual(len(entries), 18)
        for title, url in zip(entries[0::2], entries[1::2]):
            self.assertTrue(title.startswith("#EXTINF:-1,"), title)
            self.assertTrue(url.startswith("rtsp://"), url)
        self.assertEqual(entries[0], "#EXTINF:-1,Hikvision 10.0.0.1 canal 1 primario")
        self.assertEqual(entries[8], "#EXTINF:-1,Genérico 1 câmera.local canal 01 secundario")
        # A line break inside an address is escaped, so that the playlist keeps one per line.
        self.assertEqual(entries[1],
                         'rtsp://admin:p,a"s%0As@10.0.0.1:554/h264/ch1/main/av_stream')


class SystemTextTest(unittest.TestCase):
    """Texts from the system (the environment, file names, the command line) reach the address as
    the same UTF-8 bytes the window gives for the same fields."""

    # What the window's composer writes for Hikvision, user "u", host "h", channel "1".
    HIKVISION = "rtsp://u:{}@h:554/h264/ch1/main/av_stream\n"

    def run_in(self, directory, args, env=None):
        # A UTF-8 locale, so that Wine reads the Unix environment and arguments as UTF-8.
        env = dict(os.environ, LC_ALL="C.UTF-8", **(env or {}))
        return subprocess.run(COMMAND + args, cwd=directory, env=env, capture_output=True,
                              timeout=120)

    def test_an_accented_password_from_the_environment(self):
        with tempfile.TemporaryDirectory() as directory:
            done = self.run_in(directory, ["--fabricante", "2", "--ip", "h", "--usuario", "u",
                                           "--senha-env", "S", "--canal", "1"],
                               {"S": "sé-ção"})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, self.HIKVISION.format("sé-ção").encode("utf-8"))

    def test_a_csv_file_with_an_accented_name(self):
        with tempfile.TemporaryDirectory() as directory:
            name = "gravações de câmera.csv"
            with open(os.path.join(directory, name), "wb") as f:
                f.write("fabricante,ip,usuario,senha,canal\nhikvision,h,u,ãé,1\n".encode())
            done = self.run_in(directory, ["--csv", name])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, self.HIKVISION.format("ãé").encode("utf-8"))

    def test_an_accented_entry_name_as_an_argument(self):
        with tempfile.TemporaryDirectory() as directory:
            done = self.run_in(directory, ["--fabricante", "Genérico 1", "--ip", "câmera",
                                           "--usuario", "usuário", "--canal", "1", "--senha-env",
                                           "S"], {"S": "sé"})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "rtsp://câmera:554/user=usuário&password=sé&channel=1"
                                      "&stream=0.sdp\n".encode("utf-8"))


class OutputFailureTest(unittest.TestCase):
    """A write that fails is a failure: exit 3 and the system's reason, never a silent 0."""

    def check_failed(self, done):
        self.assertEqual(done.returncode, 3, done.stderr)
        errors = [line for line in done.stderr.decode().splitlines() if "aviso:" not in line]
        self.assertEqual(len(errors), 1, done.stderr)
        self.assertRegex(errors[0], "^rtspurl: erro: não foi possível escrever a saída: .+")

    @unittest.skipIf(not os.path.exists("/dev/full"), "needs /dev/full")
    def test_a_full_disk(self):
        for args in (["--listar"], ["--fabricante", "5", "--ip", "h"],
                     ["--csv", "-", "--formato", "csv"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                done = subprocess.run(COMMAND + args, input=csv_input(), stdout=full,
                                      stderr=subprocess.PIPE, timeout=120)
                self.check_failed(done)

    def test_a_closed_pipe(self):
        # The reader goes away after the first line of a long run ("| head -1"): the run ends,
        # with exit 3 and without a word, as coreutils do.
        process = subprocess.Popen(COMMAND + ["--fabricante", "1", "--ip", "h", "--canal",
                                              "1-99999", "--usuario", "u", "--senha-env", "S"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=dict(os.environ, S="p"))
        process.stdout.readline()
        process.stdout.close()
        err = process.stderr.read()
        process.stderr.close()
        process.wait(120)
        self.assertEqual(process.returncode, 3)
        if len(COMMAND) > 1:  # through wine-run.py, which shows Wine's log after a silent exit
            err = b"".join(line for line in err.splitlines(True) if line.startswith(b"rtspurl"))
        self.assertEqual(err, b"")


class RowsAsTheyComeTest(unittest.TestCase):
    """Rows fed one at a time, as a script feeds rtspurl while it finds devices, give their
    addresses as they come, before the input ends: from standard input, and from a pipe given as
    a file (a shell's <(command), which is /dev/fd/N)."""

    def read_line(self, stream, seconds):
        line = b""
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([stream], [], [], seconds)
            self.assertTrue(ready, f"no whole line within {seconds} s, only {line!r}")
            piece = os.read(stream.fileno(), 1)
            self.assertTrue(piece, f"the output ended after {line!r}")
            line += piece
        return line

    def check_fed_in_turn(self, process, feed):
        feed.write(b"fabricante,ip\n5,a\n")
        feed.flush()
        self.assertEqual(self.read_line(process.stdout, 60), b"rtsp://a:554/profile1\n")
        feed.write(b"5,b\n")
        feed.close()
        self.assertEqual(process.stdout.read(), b"rtsp://b:554/profile1\n")
        self.assertEqual(process.wait(60), 0)

    def test_from_standard_input(self):
        process = subprocess.Popen(COMMAND + ["--csv", "-"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        with process:
            self.check_fed_in_turn(process, process.stdin)

    @unittest.skipIf(len(COMMAND) > 1 or not os.path.isdir("/dev/fd"),
                     "a pipe named /dev/fd/N is the shell's, not Windows'")
    def test_from_a_pipe_given_as_a_file(self):
        read, write = os.pipe()
        process = subprocess.Popen(COMMAND + ["--csv", f"/dev/fd/{read}"], pass_fds=[read],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(read)
        with process, os.fdopen(write, "wb") as feed:
            self.check_fed_in_turn(process, feed)

    @unittest.skipIf(len(COMMAND) > 1 or not sys.platform.startswith("linux"),
                     "a named pipe (mkfifo) is the system's, not Windows'; inotify is Linux's")
    def test_from_a_named_pipe_opened_once(self):
        # Opened a first time only to look, and closed, a named pipe is left by its reader: a
        # writer that writes then gets EPIPE, and one that already wrote loses what it wrote.
        # The closes inotify reports of the pipe opened for reading count the opens; the opens
        # are watched too, as inotify makes one of two events alike in a row.
        libc = ctypes.CDLL(None, use_errno=True)
        in_open, in_close_nowrite = 0x20, 0x10
        with tempfile.TemporaryDirectory() as work:
            fifo = os.path.join(work, "linhas.csv")
            os.mkfifo(fifo)
            watch = libc.inotify_init1(os.O_NONBLOCK)
            self.assertGreaterEqual(watch, 0)
            try:
                self.assertGreaterEqual(
                    libc.inotify_add_watch(watch, fifo.encode(), in_open | in_close_nowrite), 0)
                process = subprocess.Popen(COMMAND + ["--csv", fifo], stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                with process, open(fifo, "wb") as feed:  # opens when rtspurl does
                    self.check_fed_in_turn(process, feed)
                closes, events = 0, os.read(watch, 4096)
                while events:
                    _, mask, _, size = struct.unpack_from("iIII", events)
                    closes += bool(mask & in_close_nowrite)
                    events = events[16 + size:]
                self.assertEqual(closes, 1)
            finally:
                os.close(watch)


class ReadingAheadTest(unittest.TestCase):
    """A file's rows are read on a second thread while the addresses are made; where the system
    gives none (a user's limit of tasks), they are read in turn, with the same output."""

    @unittest.skipIf(len(COMMAND) > 1 or os.geteuid() != 0 or not shutil.which("setpriv")
                     or not shutil.which("prlimit"),
                     "another user's limit of tasks is set as root, for the native program")
    def test_a_file_is_read_in_turn_when_no_thread_can_be_had(self):
        rows = "fabricante,ip,canal\n" + "".join(
            f"hikvision,10.0.{i // 250}.{i % 250},{i % 16 + 1}\n" for i in range(5000))
        # Plain text is made in pieces, a config is read ahead: each without its thread.
        for fmt in ([], ["--formato", "go2rtc"]):
            with self.subTest(fmt=fmt), tempfile.TemporaryDirectory() as work:
                os.chmod(work, 0o755)
                path = os.path.join(work, "linhas.csv")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(rows)
                os.chmod(path, 0o644)
                args = COMMAND + ["--csv", path, "--usuario", "u", "--senha-env", "S"] + fmt
                # The leak checker's own thread could not start either.
                env = dict(os.environ, S="p",
                           ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                               "detect_leaks=0"])))
                free = subprocess.run(args, capture_output=True, env=env, timeout=120)
                # A user with no other task (an unused id) may have one: rtspurl, and no thread.
                limited = subprocess.run(["prlimit", "--nproc=1:1", "setpriv", "--reuid=61234",
                                          "--regid=61234", "--clear-groups"] + args,
                                         capture_output=True, env=env, timeout=120)
                self.assertEqual(free.returncode, 0, free.stderr)
                if not fmt:
                    self.assertEqual(len(free.stdout.splitlines()), 5000)
                self.assertEqual(limited.returncode, 0, limited.stderr)
                self.assertEqual(limited.stdout, free.stdout)
                self.assertEqual(limited.stderr, free.stderr)


class SpreadsheetFilesTest(unittest.TestCase):
    """Device lists as spreadsheets save them, read from files (native and rtspurl.exe)."""

    # name, the file's bytes, options, the addresses, the first line on stderr ("" none). Each
    # runs with the defaults --usuario u, --canal 1 and the password p, unless it gives them.
    FILES = [
        ("Excel in Portuguese, CSV (separado por vírgulas): ';', Windows-1252, CR LF",
         "fabricante;ip;usuario;canal\r\nGenérico 1;10.0.0.1;usuário;1\r\n"
         "Hikvision;10.0.0.2;admin;2\r\n".encode("cp1252"), [],
         ["rtsp://10.0.0.1:554/user=usuário&password=p&channel=1&stream=0.sdp",
          "rtsp://admin:p@10.0.0.2:554/h264/ch2/main/av_stream"],
         "rtspurl: aviso: o arquivo não é UTF-8 (a linha 2 não é); lido como Windows-1252, como o "
         "Excel salva CSV"),
        ("Excel, CSV UTF-8: a BOM and ';'",
         "\ufefffabricante;ip;canal\r\nGenérico 1;câmera;3\r\n".encode("utf-8"), [],
         ["rtsp://câmera:554/user=u&password=p&channel=3&stream=0.sdp"], ""),
        ("LibreOffice's default: ',', UTF-8, LF, text in quotes",
         '"fabricante","ip","senha"\n"Intelbras","10.0.0.3","a,b"\n'.encode("utf-8"), [],
         ["rtsp://u:a,b@10.0.0.3:554/cam/realmonitor?channel=1&subtype=0"], ""),
        ("Excel's tab-separated text, Windows-1252",
         "fabricante\tip\r\nGenérico 1\th\r\n".encode("cp1252"), [],
         ["rtsp://h:554/user=u&password=p&channel=1&stream=0.sdp"],
         "rtspurl: aviso: o arquivo não é UTF-8 (a linha 2 não é); lido como Windows-1252, como o "
         "Excel salva CSV"),
        ("A channel range the spreadsheet made a date: that row is refused",
         "fabricante;ip;canal\r\nhikvision;h;16/jan\r\nhikvision;h;2\r\n".encode("cp1252"), [],
         ["rtsp://u:p@h:554/h264/ch2/main/av_stream"],
         "rtspurl: linha 2: o canal \"16/jan\" é uma data que a planilha fez do intervalo \"1-16\"; "
         "na planilha, formate a coluna canal como texto ou escreva o intervalo com um apóstrofo "
         "antes ('1-16); linha ignorada", 1),
        ("Excel's Unicode text: UTF-16 LE with its mark, tabs, CR LF, a column of its own",
         "\ufefffabricante\tip\tcanal\tlocal\r\nGenérico 1\tcâmera\t'1-2\tPortão\r\n"
         .encode("utf-16-le"), [],
         ["rtsp://câmera:554/user=u&password=p&channel=1&stream=0.sdp",
          "rtsp://câmera:554/user=u&password=p&channel=2&stream=0.sdp"],
         "rtspurl: aviso: linha 2: apóstrofo do começo de canal removido: a planilha o usa para "
         "marcar a célula como texto"),
        ("Blanks around cells, an empty port cell",
         b"fabricante,ip,porta\r\nhikvision , h,\r\n", ["--porta", "8554"],
         ["rtsp://u:p@h:8554/h264/ch1/main/av_stream"],
         "rtspurl: aviso: linha 2: espaços em volta de fabricante removidos"),
    ]

    def run_on(self, content, *args):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "aparelhos.csv")
            with open(path, "wb") as f:
                f.write(content)
            defaults = ["--senha-env", "S"]
            for option, value in (("--usuario", "u"), ("--canal", "1")):
                if option not in args:
                    defaults += [option, value]
            return subprocess.run(COMMAND + ["--csv", path, *args, *defaults],
                                  capture_output=True, stdin=subprocess.DEVNULL, timeout=120,
                                  env=dict(os.environ, S="p"))

    def test_each_file_gives_its_addresses(self):
        for name, content, args, addresses, first_error, *code in self.FILES:
            with self.subTest(file=name):
                done = self.run_on(content, *args)
                err = done.stderr.decode("utf-8")
                self.assertEqual(done.returncode, code[0] if code else 0, err)
                self.assertEqual(done.stdout.decode("utf-8").splitlines(), addresses)
                self.assertEqual(err.splitlines()[0] if err else "", first_error)

    def test_the_pair_for_excel_reads_a_comma_file_and_guards_formulas(self):
        content = "fabricante,ip,usuario\r\nhikvision,h,=1+1\r\n".encode("utf-8")
        done = self.run_on(content, "--formato", "csv", "--separador", ";", "--bom")
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = list(csv.reader(io.StringIO(done.stdout.decode("utf-8-sig"), newline=""),
                               delimiter=";"))
        self.assertEqual(rows[1][:3], ["Hikvision", "h", "'=1+1"])

    def test_the_pair_for_excel_in_portuguese(self):
        # --separador ';' --bom: Excel in Portuguese opens it with its columns and accents.
        content = "fabricante;ip;usuario\r\nGenérico 1;h;usuário\r\n".encode("cp1252")
        done = self.run_on(content, "--formato", "csv", "--separador", ";", "--bom")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stdout.startswith(b"\xef\xbb\xbffabricante;ip;usuario;url\r\n"))
        rows = list(csv.reader(io.StringIO(done.stdout.decode("utf-8-sig"), newline=""),
                               delimiter=";"))
        self.assertEqual(rows, [["fabricante", "ip", "usuario", "url"],
                                ["Genérico 1", "h", "usuário",
                                 "rtsp://h:554/user=usuário&password=p&channel=1&stream=0.sdp"]])

    def test_a_file_that_cannot_be_read_is_a_usage_error_with_the_reason(self):
        with tempfile.TemporaryDirectory() as directory:
            for path, reason in ((os.path.join(directory, "naoexiste.csv"),
                                  ": o arquivo não existe; "),
                                 (os.path.join(directory, "nada", "x.csv"),
                                  ": a pasta do caminho não existe; " if os.name == "nt" or
                                  len(COMMAND) > 1 else ": o arquivo não existe; "),
                                 (directory, ": é uma pasta, não um arquivo; ")):
                with self.subTest(path=path):
                    done = subprocess.run(COMMAND + ["--csv", path], capture_output=True,
                                          stdin=subprocess.DEVNULL, timeout=120)
                    self.assertEqual(done.returncode, 2)
                    first, second = done.stderr.decode("utf-8").splitlines()
                    self.assertTrue(first.startswith("rtspurl: não foi possível ler \""), first)
                    self.assertIn(reason, first)
                    self.assertTrue(first.endswith("; confira o nome e a pasta do arquivo"))
                    self.assertEqual(second, "Veja: rtspurl --help")


@unittest.skipIf(len(COMMAND) > 1 or os.name != "posix", "the native program's C library")
class SystemLanguageTest(unittest.TestCase):
    """The system's reasons in Portuguese whatever the user's locale: in English, in Portuguese
    (which glibc may not have here), in the C locale."""

    def test_a_missing_file_in_portuguese_in_every_locale(self):
        with tempfile.TemporaryDirectory() as directory:
            missing = os.path.join(directory, "naoexiste.csv")
            for locale in ("C", "C.UTF-8", "en_US.UTF-8", "pt_BR.UTF-8"):
                with self.subTest(locale=locale):
                    env = dict(os.environ, LC_ALL=locale, LANGUAGE="en")
                    done = subprocess.run(COMMAND + ["--csv", missing], capture_output=True,
                                          env=env, stdin=subprocess.DEVNULL)
                    self.assertEqual(done.returncode, 2)
                    self.assertIn("naoexiste.csv\": o arquivo não existe; confira",
                                  done.stderr.decode("utf-8"))


@unittest.skipIf(len(COMMAND) > 1 or os.name != "posix", "the native program on a terminal")
class TerminalOrderTest(unittest.TestCase):
    """On a terminal the output and the messages show in one stream: the summary comes last."""

    def test_the_summary_after_the_addresses(self):
        import pty
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        # Nothing listens on port 9: every address is refused at once, and written ok-first
        # after all of them were asked.
        process = subprocess.Popen(
            COMMAND + ["--descobrir", "--ip", "127.0.0.1", "--porta", "9", "--porta-onvif", "9",
                       "--usuario", "u", "--senha-env", "X", "--tempo-limite", "2"],
            stdin=subprocess.DEVNULL, stdout=slave, stderr=slave, env=dict(os.environ, X="x"))
        os.close(slave)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the program ended and closed the terminal
                break
            if not chunk:
                break
            shown += chunk
        self.assertEqual(process.wait(30), 4)
        # What the progress line left is overwritten on the screen: the text after its last CR.
        lines = [line.split("\r")[-1] for line in
                 shown.decode("utf-8").replace("\r\n", "\n").strip("\n").split("\n")]
        self.assertTrue(lines[-1].startswith("rtspurl: 0 de 12 ok; 12 recusado"), lines)
        addresses = [i for i, line in enumerate(lines) if "\trtsp://" in line]
        self.assertEqual(len(addresses), 12, lines)
        self.assertLess(max(addresses), len(lines) - 2)


@unittest.skipIf(len(COMMAND) > 1 or os.name != "posix", "the native program on a terminal")
class TerminalPasswordTest(unittest.TestCase):
    """The prompt on a real pseudo-terminal: no echo while it waits, and the terminal as it was
    afterwards, however the prompt ends."""

    def start(self):
        import pty
        import termios
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        before = termios.tcgetattr(slave)
        self.assertTrue(before[3] & termios.ECHO)

        def own_terminal():  # a session of its own whose controlling terminal is the pty
            os.setsid()
            import fcntl
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        process = subprocess.Popen(
            COMMAND + ["--fabricante", "hikvision", "--ip", "h", "--usuario", "u", "--canal", "1",
                       "--perguntar-senha"],
            stdin=slave, stdout=slave, stderr=slave, preexec_fn=own_terminal, close_fds=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        seen = b""
        while b"Senha: " not in seen:
            seen += os.read(master, 100)
        # The prompt is up: echo is off now.
        self.assertFalse(termios.tcgetattr(slave)[3] & termios.ECHO)
        return master, slave, before, process, seen

    def finish(self, master, process, seen):
        process.wait(30)
        import select
        while select.select([master], [], [], 0.2)[0]:
            try:
                chunk = os.read(master, 1000)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        return seen.split(b"Senha: ", 1)[1].decode("utf-8", "replace")

    def test_without_a_terminal_the_other_ways_are_named(self):
        # A session of its own with no controlling terminal, as a scheduled task runs.
        done = subprocess.run(
            COMMAND + ["--fabricante", "hikvision", "--ip", "h", "--usuario", "u", "--canal", "1",
                       "--perguntar-senha"],
            stdin=subprocess.DEVNULL, capture_output=True, start_new_session=True, timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr.decode("utf-8").splitlines()[0],
                         "rtspurl: não há terminal para perguntar a senha: use --senha-env NOME "
                         "ou --senha-stdin")

    def test_enter_gives_the_password_unechoed(self):
        import termios
        master, slave, before, process, seen = self.start()
        os.write(master, "s3gr@do-ç\n".encode())
        after_prompt = self.finish(master, process, seen)
        self.assertEqual(process.returncode, 0)
        self.assertIn("rtsp://u:s3gr@do-ç@h:554/h264/ch1/main/av_stream", after_prompt)
        self.assertEqual(after_prompt.count("s3gr@do-ç"), 1)  # in the address, not echoed
        self.assertEqual(termios.tcgetattr(slave), before)

    def test_end_of_input_cancels_like_ctrl_c(self):
        import termios
        for typed in (b"", b"meio da se"):  # Ctrl+D on an empty line, or after some typing
            with self.subTest(typed=typed):
                master, slave, before, process, seen = self.start()
                os.write(master, typed + b"\x04" + (b"\x04" if typed else b""))
                after_prompt = self.finish(master, process, seen)
                self.assertEqual(process.returncode, 130)
                self.assertNotIn("rtsp://", after_prompt)
                # The line is ended, so that what follows does not start on the prompt's line.
                self.assertTrue(after_prompt.startswith(("\n", "\r\n")), repr(after_prompt))
                self.assertEqual(termios.tcgetattr(slave), before)

    def test_ctrl_c_and_signals_restore_the_terminal_and_end_as_the_signal_does(self):
        import termios
        for how, expected in (("ctrl+c", -signal.SIGINT), ("SIGTERM", -signal.SIGTERM),
                              ("SIGHUP", -signal.SIGHUP)):
            with self.subTest(how=how):
                master, slave, before, process, seen = self.start()
                os.write(master, b"meio da se")  # half a password typed
                if how == "ctrl+c":
                    os.write(master, b"\x03")
                else:
                    process.send_signal(getattr(signal, how))
                after_prompt = self.finish(master, process, seen)
                self.assertEqual(process.returncode, expected)
                self.assertNotIn("rtsp://", after_prompt)
                self.assertEqual(termios.tcgetattr(slave), before)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
