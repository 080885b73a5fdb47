#!/usr/bin/env python3
"""rtspurl --testar and --descobrir against real servers on loopback: the device emulator (the
GStreamer RTSP server) and small servers that misbehave on purpose; ffprobe asked the same
addresses must agree on which ones play.

Usage: rtsp_probe_test.py --emulator DEVICE_EMULATOR [--few] [--only TEXT] [--] [RUNNER...] RTSPURL
--few runs the smaller set meant for rtspurl.exe under Wine; --only the tests whose names hold
TEXT.
"""
import csv
import hashlib
import io
import json
import os
import pty
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import wine_notices  # noqa: F401  (before any program starts)
import listed_entries
import namespaces
import program_arguments
import rtsp_emulator

parser = program_arguments.parser()
parser.add_argument("--few", action="store_true")
parser.add_argument("--only", help="run the tests whose names hold this text")
ARGS, COMMAND = program_arguments.parse(parser)
# What starting rtspurl.exe under Wine adds to a run's time.
WINE_START = 3 if COMMAND[0].endswith("wine-run.py") else 0
PASSWORD = "s3nh@:x"  # '@' and ':' must reach the device whole
ENTRIES = listed_entries.listed(COMMAND, stdin=subprocess.DEVNULL)


# What a test measured of each stream, in the columns after the verdict and detail.
MEASURED = ["codec", "resolucao_medida", "fps", "transporte", "autenticacao"]

def entries_of(layout):
    return [e for e in ENTRIES if e.layout == layout]


def rtspurl(*args, env=None, stdin=None, timeout=60):
    environment = dict(os.environ, SENHA=PASSWORD, LC_ALL="C.UTF-8")
    environment.update(env or {})
    return subprocess.run(COMMAND + list(args), capture_output=True, env=environment,
                          stdin=stdin if stdin is not None else subprocess.DEVNULL,
                          timeout=timeout)


def json_results(done):
    return [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]


class Emulator(rtsp_emulator.Emulator):
    """The device emulator serving one layout; ends when its standard input closes."""

    def __init__(self, layout, user="admin", password=PASSWORD, channel="1", auth="both",
                 transports="both"):
        super().__init__(ARGS.emulator, layout, user, password, channel, auth, transports)


def read_request(conn):
    """One request's head from the connection, or None when it ends."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    head = data.split(b"\r\n\r\n", 1)[0].decode("utf-8", "replace")
    lines = head.split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return lines[0], headers


class Server:
    """A TCP server on loopback whose every connection is handled by `handler(conn)`."""

    def __init__(self, handler, host="127.0.0.1"):
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        self.sock = socket.socket(family, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((host, 0))
        self.sock.listen(16)
        self.port = str(self.sock.getsockname()[1])
        self.handler = handler
        self.requests = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.handle, args=(conn,), daemon=True).start()

    def handle(self, conn):
        try:
            self.handler(self, conn)
        except OSError:
            pass
        finally:
            conn.close()

    def stop(self):
        self.sock.close()


def reply(conn, cseq, status="200 OK", headers="", body=b""):
    length = f"Content-Length: {len(body)}\r\n" if body else ""
    conn.sendall(f"RTSP/1.0 {status}\r\nCSeq: {cseq}\r\n{headers}{length}\r\n".encode() + body)


SDP = (b"v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=fake\r\nt=0 0\r\na=control:*\r\n"
       b"m=video 0 RTP/AVP 96\r\na=rtpmap:96 H265/90000\r\na=control:track1\r\n")
RTP = b"$\x00\x00\x0c" + b"\x80\x60" + b"\x00" * 10


class DigestDevice:
    """A device that asks for Digest with qop=auth and checks the answer with hashlib."""

    def __init__(self, user, password, realm="cam", nonce="4f9b3a1c", opaque="op4que",
                 lock_after=None):
        self.user, self.password, self.realm, self.nonce, self.opaque = (
            user, password, realm, nonce, opaque)
        self.counts = []
        # Lockout, as recorders and cameras do it: after lock_after refused logins every login
        # is refused, the right one too, for half an hour (device managers' users see "You still
        # have 22 attempt(s)" and then a locked user).
        self.lock_after, self.refused = lock_after, 0
        self.lock = threading.Lock()
        self.connections = 0
        self.connections_at_first_login = None  # how many had opened when a login was taken

    def authorized(self, method, headers):
        value = headers.get("authorization", "")
        if not value.startswith("Digest "):
            return False
        fields = {}
        for part in value[7:].split(", "):
            name, _, v = part.partition("=")
            fields[name] = v.strip('"')
        md5 = lambda s: hashlib.md5(s.encode()).hexdigest()
        ha1 = md5(f"{self.user}:{self.realm}:{self.password}")
        ha2 = md5(f"{method}:{fields.get('uri')}")
        expected = md5(f"{ha1}:{self.nonce}:{fields.get('nc')}:{fields.get('cnonce')}:auth:{ha2}")
        self.counts.append(fields.get("nc"))
        right = (fields.get("username") == self.user and fields.get("qop") == "auth"
                 and fields.get("opaque") == self.opaque and fields.get("response") == expected)
        with self.lock:
            if self.lock_after is not None and self.refused >= self.lock_after:
                return False
            if not right:
                self.refused += 1
            elif self.connections_at_first_login is None:
                self.connections_at_first_login = self.connections
        return right

    @property
    def locked(self):
        return self.lock_after is not None and self.refused >= self.lock_after

    def __call__(self, server, conn):
        challenge = (f'WWW-Authenticate: Digest realm="{self.realm}", qop="auth", '
                     f'nonce="{self.nonce}", opaque="{self.opaque}", algorithm=MD5\r\n')
        with self.lock:
            self.connections += 1
        while (request := read_request(conn)) is not None:
            line, headers = request
            server.requests.append((line, headers))
            method = line.split(" ")[0]
            cseq = headers.get("cseq")
            if method == "OPTIONS":
                reply(conn, cseq, headers="Public: DESCRIBE, SETUP, PLAY, TEARDOWN\r\n")
            elif not self.authorized(method, headers):
                reply(conn, cseq, "401 Unauthorized", challenge)
            elif method == "DESCRIBE":
                reply(conn, cseq, headers="Content-Type: application/sdp\r\n", body=SDP)
            elif method == "SETUP":
                reply(conn, cseq, headers="Session: 77;timeout=60\r\n"
                      "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n")
            elif method == "PLAY":
                reply(conn, cseq)
                conn.sendall(RTP)
            elif method == "TEARDOWN":
                reply(conn, cseq)


def misbehaving(kind):
    """A server that answers OPTIONS (for most kinds) and then does `kind`."""

    def handler(server, conn):
        request = read_request(conn)
        if request is None:
            return
        cseq = request[1].get("cseq")
        if kind == "garbage":
            conn.sendall(bytes(range(256)) * 4)
            time.sleep(1)
            return
        if kind == "http":
            conn.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
            time.sleep(1)
            return
        if kind == "silent":
            time.sleep(30)
            return
        if kind == "trickle":
            for byte in f"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\n\r\n".encode():
                conn.sendall(bytes([byte]))
                time.sleep(1)
            return
        if kind == "megaline":
            conn.sendall(b"RTSP/1.0 200 OK\r\nX-Long: " + b"x" * (1 << 20) + b"\r\n\r\n")
            time.sleep(1)
            return
        reply(conn, cseq)  # OPTIONS
        request = read_request(conn)
        if request is None:
            return
        cseq = request[1].get("cseq")
        head = f"RTSP/1.0 200 OK\r\nCSeq: {cseq}\r\nContent-Type: application/sdp\r\n"
        if kind == "negative-length":
            conn.sendall((head + "Content-Length: -40\r\n\r\n").encode() + SDP)
        elif kind == "short-body-then-close":
            conn.sendall((head + f"Content-Length: {len(SDP) + 500}\r\n\r\n").encode() + SDP)
            return
        elif kind == "short-body-then-wait":
            conn.sendall((head + f"Content-Length: {len(SDP) + 500}\r\n\r\n").encode() + SDP)
            time.sleep(30)
            return
        elif kind == "close-mid-reply":
            conn.sendall(head.encode()[:30])
            return
        elif kind == "no-video":
            audio = b"v=0\r\nm=audio 0 RTP/AVP 0\r\na=control:track1\r\n"
            reply(conn, cseq, headers="Content-Type: application/sdp\r\n", body=audio)
        time.sleep(2)

    return handler


def free_port():
    """A TCP port of 127.0.0.1 that nobody listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.1)
    raise RuntimeError(f"nothing listens on 127.0.0.1:{port}")


def ffprobe_plays(url, *transport, packets=1, seconds=30):
    """Whether ffprobe decodes a video frame from the address, with its default transport (UDP,
    then TCP) unless told one ("-rtsp_transport", "tcp"), within the first packets (a relayed
    stream joined mid-way needs up to its next key frame)."""
    try:
        done = subprocess.run(
            ["ffprobe", "-v", "error", *transport, "-timeout", "5000000",
             "-analyzeduration", "0", "-probesize", "32", "-select_streams", "v",
             "-read_intervals", f"%+#{packets}", "-show_entries", "frame=width,height", "-of",
             "csv=p=0", url], capture_output=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        return False
    return done.returncode == 0 and b"," in done.stdout


def ffprobe_picture(url):
    """The picture size ffprobe reads in the address's video stream: "WIDTHxHEIGHT"."""
    done = subprocess.run(["ffprobe", "-v", "error", "-rtsp_transport", "tcp", "-select_streams",
                           "v", "-show_entries", "stream=width,height", "-of", "csv=p=0:s=x", url],
                          capture_output=True, timeout=60)
    return done.stdout.decode().strip()


class ProbeTestBase(unittest.TestCase):
    def one(self, layout, host, port, *extra, user="admin", channel="1"):
        args = ["--testar", "--fabricante", layout, "--ip", host, "--porta", port,
                "--canal", channel, "--formato", "json", *extra]
        if user is not None:
            args += ["--usuario", user, "--senha-env", "SENHA"]
        done = rtspurl(*args)
        self.assertIn(done.returncode, (0, 4), done.stderr.decode("utf-8", "replace"))
        results = json_results(done)
        for r in results:
            self.assertNotIn(PASSWORD, r["detalhe"])
        return done, results


class EmulatorTest(ProbeTestBase):
    """The GStreamer server as a device: what plays, what is refused, and ffprobe's word."""

    @classmethod
    def setUpClass(cls):
        cls.devices = {auth: Emulator("C", auth=auth) for auth in ("both", "basic", "digest")}

    @classmethod
    def tearDownClass(cls):
        for device in cls.devices.values():
            device.stop()

    def test_every_scheme_plays_and_a_wrong_password_is_refused(self):
        for auth, device in self.devices.items():
            with self.subTest(auth=auth):
                done, results = self.one("hikvision", "127.0.0.1", device.port, "--stream", "ambos")
                self.assertEqual(done.returncode, 0, results)
                self.assertEqual([r["resultado"] for r in results], ["ok", "ok"])
                self.assertRegex(results[0]["detalhe"],
                                 r"^RTP de H264 por TCP, 320x240, 10 fps, \d+,\d\d s$")
                done = rtspurl("--testar", "--fabricante", "hikvision", "--ip", "127.0.0.1",
                               "--porta", device.port, "--usuario", "admin", "--senha-env",
                               "OUTRA", "--canal", "1", "--formato", "json",
                               env={"OUTRA": "s3nh@:y"})
                self.assertEqual(done.returncode, 4)
                [result] = json_results(done)
                self.assertEqual(result["resultado"], "senha-recusada")
                self.assertTrue(result["detalhe"].startswith("DESCRIBE: RTSP/1.0 401"), result)

    def test_results_agree_with_ffprobe(self):
        port = self.devices["both"].port
        cases = [  # (channel, stream, password, expected)
            ("1", "primario", PASSWORD, "ok"),
            ("1", "secundario", PASSWORD, "ok"),
            ("2", "primario", PASSWORD, "nao-encontrado"),
            ("1", "primario", "errada", "senha-recusada"),
        ]
        for channel, stream, password, expected in cases:
            with self.subTest(channel=channel, stream=stream, password=password):
                done = rtspurl("--testar", "--fabricante", "hikvision", "--ip", "127.0.0.1",
                               "--porta", port, "--usuario", "admin", "--senha-env", "P",
                               "--canal", channel, "--stream", stream, "--formato", "json",
                               env={"P": password})
                [result] = json_results(done)
                self.assertEqual(result["resultado"], expected, result)
                # ffmpeg decodes the userinfo, so it is given the password encoded.
                encoded = subprocess.run(
                    COMMAND + ["--fabricante", "hikvision", "--ip", "127.0.0.1", "--porta", port,
                               "--usuario", "admin", "--senha-env", "P", "--canal", channel,
                               "--stream", stream, "--codificar"],
                    capture_output=True, env=dict(os.environ, P=password)).stdout.decode().strip()
                self.assertEqual(ffprobe_plays(encoded), expected == "ok", encoded)
                if expected == "ok":  # what was measured is what ffprobe reads in the stream
                    self.assertEqual(
                        [result[c] for c in MEASURED],
                        ["H264", ffprobe_picture(encoded), "10", "TCP", "digest"])

    def test_no_login_given_is_a_refused_password(self):
        # Left out, the login is a usage error; given empty on purpose, the device refuses it.
        done = rtspurl("--testar", "--fabricante", "hikvision", "--ip", "127.0.0.1", "--porta",
                       self.devices["both"].port, "--canal", "1", "--usuario", "",
                       "--senha-env", "VAZIA", "--formato", "json", env={"VAZIA": ""})
        self.assertEqual(done.returncode, 4, done.stderr)
        [result] = json_results(done)
        self.assertEqual(result["resultado"], "senha-recusada")
        self.assertIn("sem usuário e senha", result["detalhe"])
        missing = rtspurl("--testar", "--fabricante", "hikvision", "--ip", "127.0.0.1",
                          "--porta", self.devices["both"].port, "--canal", "1")
        self.assertEqual(missing.returncode, 2)
        self.assertIn("falta --usuario", missing.stderr.decode("utf-8"))

    def test_a_run_ends_with_its_summary_whatever_the_format(self):
        port = self.devices["both"].port
        for fmt, out in (("m3u", b"#EXTM3U\n"), ("texto", None)):
            with self.subTest(formato=fmt):
                # Channel 9 is no stream of the device's, channel 1 is: one of three plays.
                done = rtspurl("--testar", "--fabricante", "hikvision", "--ip", "127.0.0.1",
                               "--porta", port, "--canal", "9,1,8", "--usuario", "admin",
                               "--senha-env", "SENHA", "--formato", fmt)
                self.assertEqual(done.returncode, 4)
                self.assertEqual(done.stderr.decode("utf-8").splitlines()[-1],
                                 "rtspurl: 1 de 3 ok; 2 nao-encontrado")
                if fmt == "m3u":
                    self.assertEqual(done.stdout.count(b"#EXTINF"), 1)
        done = rtspurl("--descobrir", "--ip", "127.0.0.1", "--porta", port, "--usuario", "admin",
                       "--senha-env", "SENHA", "--canal", "1", "--formato", "m3u")
        self.assertEqual(done.returncode, 0)
        served = 2 * len(entries_of("C"))
        self.assertEqual(done.stderr.decode("utf-8").splitlines()[-1],
                         f"rtspurl: {served} de {2 * len(ENTRIES)} ok; "
                         f"{2 * len(ENTRIES) - served} nao-encontrado")

    def test_discovery_finds_the_one_maker_that_answers_and_lists_it_first(self):
        done = rtspurl("--descobrir", "--ip", "127.0.0.1", "--porta", self.devices["both"].port,
                       "--usuario", "admin", "--senha-env", "SENHA", "--canal", "1",
                       "--formato", "json")
        self.assertEqual(done.returncode, 0, done.stderr)
        results = json_results(done)
        self.assertEqual(len(results), 2 * len(ENTRIES))
        served = [(e.text, stream, "ok") for e in entries_of("C")
                  for stream in ("primario", "secundario")]
        self.assertEqual([(r["fabricante"], r["stream"], r["resultado"])
                          for r in results[:len(served)]], served)
        self.assertEqual({r["resultado"] for r in results[len(served):]}, {"nao-encontrado"})
        self.assertEqual(set(results[0]), {"fabricante", "stream", "url", "resultado", "detalhe",
                                           *MEASURED})
        # The entries of layout A (Giga Security and Genérico 1) share their address: asked once,
        # listed for each.
        shared = [r for r in results if r["url"].endswith("stream=0.sdp")]
        self.assertGreater(len(entries_of("A")), 1)
        self.assertEqual([r["fabricante"] for r in shared], [e.text for e in entries_of("A")])


class LayoutsTest(ProbeTestBase):
    """Credentials in the path (layout A), none at all (E), and a query (B)."""

    def test_layouts_with_the_login_elsewhere(self):
        for layout in "AEB":
            maker = entries_of(layout)[0].short
            with self.subTest(layout=layout):
                device = Emulator(layout)
                try:
                    done, results = self.one(maker, "127.0.0.1", device.port, "--stream", "ambos")
                    self.assertEqual([r["resultado"] for r in results], ["ok", "ok"], results)
                    self.assertEqual(done.returncode, 0)
                finally:
                    device.stop()


FFPROBE_TRANSPORT = {"auto": (), "udp": ("-rtsp_transport", "udp"),
                     "tcp": ("-rtsp_transport", "tcp")}


class TransportTest(ProbeTestBase):
    """Devices that serve RTP over UDP only or over TCP only: the verdict a player gives, and
    ffprobe's with the same transport."""

    @classmethod
    def setUpClass(cls):
        cls.devices = {t: Emulator("E", transports=t) for t in ("udp", "tcp")}

    @classmethod
    def tearDownClass(cls):
        for device in cls.devices.values():
            device.stop()

    def test_each_transport_as_a_player_chooses_it(self):
        cases = [  # device, --transporte, verdict, start of the detail
            ("udp", "auto", "ok", "RTP de H264 por UDP"),
            ("udp", "udp", "ok", "RTP de H264 por UDP"),
            ("udp", "tcp", "erro", "SETUP: RTSP/1.0 461"),
            ("tcp", "auto", "ok", "RTP de H264 por TCP"),
            ("tcp", "tcp", "ok", "RTP de H264 por TCP"),
            ("tcp", "udp", "erro", "SETUP: RTSP/1.0 461"),
        ]
        for device, choice, verdict, detail in cases:
            with self.subTest(device=device, transporte=choice):
                done, [result] = self.one("motorola-cam-ip", "127.0.0.1",
                                          self.devices[device].port, "--transporte", choice,
                                          user=None)
                self.assertEqual(result["resultado"], verdict, result)
                self.assertTrue(result["detalhe"].startswith(detail), result)
                self.assertEqual(done.returncode, 0 if verdict == "ok" else 4)
                if not ARGS.few:
                    self.assertEqual(ffprobe_plays(result["url"], *FFPROBE_TRANSPORT[choice]),
                                     verdict == "ok")


def redirecting(location):
    """A device that answers DESCRIBE with 302 and a Location (OPTIONS first, as asked)."""

    def handler(server, conn):
        while (request := read_request(conn)) is not None:
            server.requests.append((request[0], request[1]))
            cseq = request[1].get("cseq")
            if request[0].startswith("DESCRIBE"):
                reply(conn, cseq, "302 Found", f"Location: {location(server)}\r\n")
            else:
                reply(conn, cseq)

    return handler


def udp_only(rtp_from):
    """A device that refuses interleaved TCP and, after PLAY, sends one RTP packet over UDP from
    the address rtp_from to the client port asked for."""

    def handler(server, conn):
        client_port = None
        while (request := read_request(conn)) is not None:
            line, headers = request
            cseq = headers.get("cseq")
            if line.startswith("DESCRIBE"):
                reply(conn, cseq, headers="Content-Type: application/sdp\r\n", body=SDP)
            elif line.startswith("SETUP") and "interleaved" in headers.get("transport", ""):
                reply(conn, cseq, "461 Unsupported Transport")
            elif line.startswith("SETUP"):
                client_port = int(headers["transport"].split("client_port=")[1].split("-")[0])
                reply(conn, cseq, headers=f"Transport: {headers['transport']}\r\nSession: 9\r\n")
            elif line.startswith("PLAY"):
                reply(conn, cseq)
                with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as rtp:
                    rtp.bind((rtp_from, 0))
                    rtp.sendto(b"\x80" + bytes(11), ("127.0.0.1", client_port))
            else:
                reply(conn, cseq)

    return handler


class UdpSenderTest(ProbeTestBase):
    """Over UDP, only the device's own packets count: anyone can send to an open port."""

    def test_rtp_from_another_address_is_no_answer(self):
        for rtp_from, verdict in (("127.0.0.1", "ok"), ("127.0.0.2", "sem-resposta")):
            with self.subTest(rtp_from=rtp_from):
                server = Server(udp_only(rtp_from))
                try:
                    _, [result] = self.one("motorola-cam-ip", "127.0.0.1", server.port,
                                           "--tempo-limite", "1.5", user=None)
                    self.assertEqual(result["resultado"], verdict, result)
                finally:
                    server.stop()


class RedirectTest(ProbeTestBase):
    """Redirects followed as FFmpeg follows them, to the emulator; loops refused."""

    def test_a_redirect_is_followed_and_a_loop_is_not(self):
        device = Emulator("E")
        to_device = Server(redirecting(lambda _: f"rtsp://127.0.0.1:{device.port}/profile1"))
        chain = Server(redirecting(lambda _: f"rtsp://127.0.0.1:{to_device.port}/profile1"))
        loop = Server(redirecting(lambda s: f"rtsp://127.0.0.1:{s.port}/profile1"))
        try:
            for server, verdict, detail in (
                    (chain, "ok", f"RTP de H264 por TCP, 320x240, 10 fps (redirecionado para "
                                  f"rtsp://127.0.0.1:"
                                  f"{device.port}/profile1)"),
                    (loop, "erro", "DESCRIBE: RTSP/1.0 302 Found: redirecionamentos em ciclo")):
                with self.subTest(verdict=verdict):
                    _, [result] = self.one("motorola-cam-ip", "127.0.0.1", server.port, user=None)
                    self.assertEqual(result["resultado"], verdict, result)
                    self.assertTrue(result["detalhe"].startswith(detail), result)
                    if not ARGS.few:  # ffprobe follows a loop until it is stopped
                        self.assertEqual(ffprobe_plays(result["url"], seconds=8), verdict == "ok")
        finally:
            for server in (chain, to_device, loop):
                server.stop()
            device.stop()


class PerlServerTest(ProbeTestBase):
    """Debian's rtsp-server-perl, a relay that no one here wrote: ffmpeg publishes a clip into it
    (ANNOUNCE, RECORD) and it serves RTP over UDP only, answering interleaved TCP with 400."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        clip = os.path.join(cls.work.name, "clip.mp4")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                        "testsrc=size=320x240:rate=10", "-t", "10", "-c:v", "libx264", "-tune",
                        "zerolatency", "-pix_fmt", "yuv420p", "-g", "10", clip],
                       check=True, timeout=60)
        cls.port, source = free_port(), free_port()
        cls.server = subprocess.Popen(
            ["rtsp-server-perl", "--clientport", str(cls.port), "--serverport", str(source),
             "--client_listen_address", "127.0.0.1", "--source_listen_address", "127.0.0.1",
             "--rtp_start_port", str(free_port() & ~1)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_listening(source)
        cls.publisher = subprocess.Popen(
            ["ffmpeg", "-v", "error", "-re", "-stream_loop", "-1", "-i", clip, "-c", "copy", "-f",
             "rtsp", f"rtsp://127.0.0.1:{source}/profile1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        url = f"rtsp://127.0.0.1:{cls.port}/profile1"
        deadline = time.monotonic() + 20
        while not ffprobe_plays(url, packets=20) and time.monotonic() < deadline:
            time.sleep(0.2)

    @classmethod
    def tearDownClass(cls):
        for process in (cls.publisher, cls.server):
            process.terminate()
            process.wait(timeout=20)
        cls.work.cleanup()

    def test_udp_only_relay(self):
        for choice, verdict, detail in (("auto", "ok", "RTP de H264 por UDP"),
                                        ("tcp", "erro", "SETUP: RTSP/1.0 400 Bad Request")):
            with self.subTest(transporte=choice):
                _, [result] = self.one("motorola-cam-ip", "127.0.0.1", str(self.port),
                                       "--transporte", choice, user=None)
                self.assertEqual(result["resultado"], verdict, result)
                self.assertTrue(result["detalhe"].startswith(detail), result)
                self.assertEqual(ffprobe_plays(result["url"], *FFPROBE_TRANSPORT[choice],
                                               packets=20), verdict == "ok")


class MisbehavingTest(ProbeTestBase):
    """Whatever a server sends, a clear verdict within the time limit."""

    CASES = [  # kind, verdict, start of the detail
        ("garbage", "erro", 'OPTIONS: a resposta não é RTSP: "'),
        ("http", "erro", "OPTIONS: a resposta não é RTSP, é HTTP"),
        ("megaline", "erro", "OPTIONS: linha da resposta com mais de 8192 bytes"),
        ("negative-length", "erro", 'DESCRIBE: Content-Length inválido: "-40"'),
        ("short-body-then-close", "erro", "a conexão foi fechada no meio da resposta a DESCRIBE"),
        ("short-body-then-wait", "sem-resposta", "resposta incompleta a DESCRIBE"),
        ("close-mid-reply", "erro", "a conexão foi fechada no meio da resposta a DESCRIBE"),
        ("no-video", "erro", "DESCRIBE: SDP sem vídeo"),
        ("silent", "sem-resposta", "sem resposta a OPTIONS"),
        ("trickle", "sem-resposta", "resposta incompleta a OPTIONS"),
    ]

    def test_each_misbehaviour_has_its_verdict_and_ffprobe_agrees(self):
        for kind, verdict, detail in self.CASES:
            with self.subTest(kind=kind):
                server = Server(misbehaving(kind))
                try:
                    start = time.monotonic()
                    done, [result] = self.one("motorola-cam-ip", "127.0.0.1", server.port,
                                              "--tempo-limite", "2", user=None)
                    elapsed = time.monotonic() - start
                    self.assertEqual(done.returncode, 4)
                    self.assertEqual(result["resultado"], verdict, result)
                    self.assertTrue(result["detalhe"].startswith(detail), result)
                    # The limit holds, and it is the one asked for: 1.5 s cover rtspurl's own
                    # start (under Wine too), not a second limit.
                    self.assertLess(elapsed, 2 + 1.5, "the time limit holds")
                    if not ARGS.few:
                        self.assertFalse(ffprobe_plays(result["url"]))
                finally:
                    server.stop()

    def test_a_connection_that_never_completes(self):
        # A listener whose queue is full and that never accepts: the kernel leaves further
        # connections unanswered, as a firewall that drops them would.
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        port = str(listener.getsockname()[1])
        queued = []
        for _ in range(4):
            s = socket.socket()
            s.setblocking(False)
            try:
                s.connect(("127.0.0.1", int(port)))
            except BlockingIOError:
                pass
            queued.append(s)
        try:
            start = time.monotonic()
            done, [result] = self.one("motorola-cam-ip", "127.0.0.1", port, "--tempo-limite", "1.5",
                                      user=None)
            self.assertEqual(result["resultado"], "sem-resposta", result)
            # Where the kernel completes it anyway (SYN cookies), the device stays silent instead.
            self.assertRegex(result["detalhe"], r"^(sem conexão a 127\.0\.0\.1:|sem resposta a OPTIONS)")
            self.assertLess(time.monotonic() - start, 1.5 + 5)
        finally:
            for s in queued:
                s.close()
            listener.close()

    def test_a_closed_port_is_refused(self):
        sock = socket.socket()
        sock.bind(("127.0.0.1", 0))
        port = str(sock.getsockname()[1])
        sock.close()  # bound once, now nobody listens there
        done, [result] = self.one("motorola-cam-ip", "127.0.0.1", port, user=None)
        self.assertEqual(result["resultado"], "recusado")
        self.assertTrue(result["detalhe"].startswith(f"conexão recusada em 127.0.0.1:{port}"))


class DigestQopTest(ProbeTestBase):
    """RFC 2617 Digest with qop=auth, checked by a server of its own."""

    def test_qop_auth_is_answered_and_counted(self):
        for host, given, extra in (("127.0.0.1", "127.0.0.1", ()), ("::1", "::1", ("--codificar",)),
                                   ("::1", "[::1]", ())):
            with self.subTest(given=given):
                device = DigestDevice("usuário", PASSWORD)
                server = Server(device, host)
                try:
                    done, results = self.one("intelbras", given, server.port, "--stream", "ambos",
                                             *extra, user="usuário")
                    self.assertEqual([r["resultado"] for r in results], ["ok", "ok"], results)
                    self.assertEqual(results[0]["detalhe"].split(",")[0], "RTP de H265 por TCP")
                    # nc counts up over the requests of one connection.
                    self.assertIn("00000002", device.counts)
                    lines = [line for line, _ in server.requests]
                    self.assertTrue(lines[0].startswith(f"OPTIONS rtsp://{'[::1]' if ':' in host else host}:"), lines)
                    self.assertTrue(all("usuário" not in line for line in lines), lines)
                finally:
                    server.stop()
        device = DigestDevice("admin", "outra")
        server = Server(device)
        try:
            done, [result] = self.one("intelbras", "127.0.0.1", server.port)
            self.assertEqual(result["resultado"], "senha-recusada")
        finally:
            server.stop()

    def test_the_verdict_is_about_the_address_printed(self):
        # "rtsp://admin:...@::1:PORT/...": no player reads that host, whatever the device says.
        server = Server(DigestDevice("admin", PASSWORD), "::1")
        try:
            done, [result] = self.one("intelbras", "::1", server.port)
            self.assertEqual(result["resultado"], "erro", result)
            self.assertEqual(result["detalhe"],
                             "um player não lê este endereço: o IPv6 vai sem colchetes; use "
                             "--codificar ou escreva o IPv6 entre colchetes")
            self.assertEqual(done.returncode, 4)
            if not ARGS.few:
                self.assertFalse(ffprobe_plays(result["url"]))
        finally:
            server.stop()


class LockoutTest(ProbeTestBase):
    """A wrong password costs one refused login per device, never the lockout."""

    def test_a_refused_login_is_not_offered_again(self):
        device = DigestDevice("admin", "outra", lock_after=5)
        server = Server(device)
        self.addCleanup(server.stop)
        done, results = self.one("intelbras", "127.0.0.1", server.port, "--stream", "ambos",
                                 "--paralelo", "8", channel="1-16")
        self.assertEqual(done.returncode, 4)
        self.assertEqual(len(results), 32)
        self.assertEqual({r["resultado"] for r in results}, {"senha-recusada"})
        self.assertEqual(device.refused, 1)
        self.assertFalse(device.locked)
        unasked = [r for r in results
                   if r["detalhe"] == "não perguntado: o aparelho já recusou esta senha "
                                      "(evita bloqueio)"]
        self.assertEqual(len(unasked), 31, results)
        self.assertEqual(done.stderr.decode("utf-8").splitlines()[-1],
                         "rtspurl: 0 de 32 ok; 32 senha-recusada (31 não perguntados)")

    def test_a_login_taken_for_the_description_and_refused_at_setup_is_refused_once(self):
        # A Hikvision camera may take the login for DESCRIBE and answer SETUP with 401
        # (github.com/google/ExoPlayer/issues/9800, github.com/androidx/media/issues/522): the
        # login is known taken only once PLAY is answered, so the other 7 wait and stay unasked.
        class RefusingSetup(DigestDevice):
            def authorized(self, method, headers):
                if method != "SETUP" or not headers.get("authorization"):
                    return super().authorized(method, headers)
                with self.lock:
                    self.refused += 1
                return False

        device = RefusingSetup("admin", PASSWORD, lock_after=5)
        server = Server(device)
        self.addCleanup(server.stop)
        done, results = self.one("intelbras", "127.0.0.1", server.port, channel="1-8")
        self.assertEqual([r["resultado"] for r in results], ["senha-recusada"] * 8)
        self.assertEqual(device.refused, 1)

    def test_a_taken_login_lets_the_rest_go_at_once_and_other_devices_go_on(self):
        refusing = DigestDevice("admin", "outra", lock_after=5)
        taking = DigestDevice("admin", PASSWORD)
        servers = [Server(refusing), Server(taking)]
        for server in servers:
            self.addCleanup(server.stop)
        rows = "fabricante,ip,porta,canal\n" + "".join(
            f"intelbras,127.0.0.1,{server.port},{channel}\n"
            for channel in range(1, 9) for server in servers)
        started = time.monotonic()
        done = subprocess.run(
            COMMAND + ["--csv", "-", "--testar", "--usuario", "admin", "--senha-env", "SENHA",
                       "--paralelo", "8", "--formato", "json"], input=rows.encode(),
            capture_output=True, env=dict(os.environ, SENHA=PASSWORD, LC_ALL="C.UTF-8"),
            timeout=60)
        results = json_results(done)
        by_port = {}
        for r in results:
            by_port.setdefault(r["porta"], []).append(r["resultado"])
        self.assertEqual(by_port[servers[0].port], ["senha-recusada"] * 8, results)
        self.assertEqual(by_port[servers[1].port], ["ok"] * 8, results)
        self.assertEqual(refusing.refused, 1)
        # The first address of a device alone offers the password; the rest follow once it was
        # taken.
        self.assertEqual(taking.connections_at_first_login, 1)
        self.assertEqual(taking.connections, 8)
        self.assertLess(time.monotonic() - started, 30)


class AtOnce:
    """Wraps a device's handler: how many connections waited at once, at most, on each host and
    in all, for the answer to their first request, which comes a moment late, so that those a
    run holds open together meet (one the run is done with waits for nothing, and is not
    counted)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.open, self.most = {}, {}

    def __call__(self, device):
        def handle(server, conn):
            host = conn.getsockname()[0]
            with self.lock:
                self.open[host] = self.open.get(host, 0) + 1
                self.open["all"] = self.open.get("all", 0) + 1
                for key in (host, "all"):
                    self.most[key] = max(self.most.get(key, 0), self.open[key])
            time.sleep(0.2)
            with self.lock:
                self.open[host] -= 1
                self.open["all"] -= 1
            device(server, conn)
        return handle


class AtOnceTest(ProbeTestBase):
    """Addresses are asked at once across devices, a few at a time on each one: a site's
    hundred devices take little longer than one, and none is crowded."""

    # Loopback's addresses, each a device: as many as are asked at once in all, and one more.
    HOSTS = [f"127.0.{n // 250}.{2 + n % 250}" for n in range(129)]

    def run_rows(self, rows, *extra):
        text = "fabricante,ip,porta,canal\n" + "".join(f"intelbras,{h},{p},{c}\n"
                                                      for h, p, c in rows)
        done = subprocess.run(COMMAND + ["--csv", "-", "--testar", "--usuario", "admin",
                                         "--senha-env", "SENHA", "--formato", "json",
                                         "--tempo-limite", "1", *extra],
                              input=text.encode(), capture_output=True, timeout=120,
                              env=dict(os.environ, SENHA=PASSWORD, LC_ALL="C.UTF-8"))
        return {r["resultado"] for r in json_results(done)}

    def test_devices_are_asked_at_once_and_each_a_few_at_a_time(self):
        # 128 at once in all (the 129th waits), and what --paralelo says for both.
        for extra, hosts, hosts_at_once in (([], 129, 128), (["--paralelo", "4"], 20, 4)):
            with self.subTest(extra=extra):
                gauge = AtOnce()
                servers = [Server(gauge(DigestDevice("admin", PASSWORD)), host=h)
                           for h in self.HOSTS[:hosts]]
                for server in servers:
                    self.addCleanup(server.stop)
                results = self.run_rows([(s.sock.getsockname()[0], s.port, 1) for s in servers],
                                        *extra)
                self.assertEqual(gauge.most["all"], hosts_at_once)
                self.assertEqual(results, {"ok"})
        # One device's 24 addresses: its first alone, then 8 out at a time (--paralelo's
        # default). The first stays out beside 7 others: it plays, and this device's stream
        # never shows its SPS, so it waits to its time limit.
        gauge = AtOnce()
        server = Server(gauge(DigestDevice("admin", PASSWORD)), host="127.0.0.2")
        self.addCleanup(server.stop)
        results = self.run_rows([("127.0.0.2", server.port, c) for c in range(1, 25)])
        self.assertEqual(gauge.most, {"127.0.0.2": 7, "all": 7})
        self.assertEqual(results, {"ok"})

    def test_the_rest_go_once_the_first_plays_not_once_it_ends(self):
        # The device's stream shows no SPS (its SDP has none, its one packet is no key frame):
        # the first address waits for it to its time limit. The second needs no such wait to
        # know the login was taken, PLAY's answer says it.
        server = Server(DigestDevice("admin", PASSWORD))
        self.addCleanup(server.stop)
        done, results = self.one("intelbras", "127.0.0.1", server.port, "--tempo-limite", "1",
                                 channel="1-2")
        self.assertEqual([r["resultado"] for r in results], ["ok", "ok"])
        methods = [line.split(" ")[0] for line, _ in server.requests]
        self.assertLess(methods.index("OPTIONS", 1), methods.index("TEARDOWN"), methods)


class OutputTest(ProbeTestBase):
    """Formats, order, exit codes and progress, on servers that answer at different speeds."""

    @classmethod
    def setUpClass(cls):
        cls.good = Server(DigestDevice("admin", PASSWORD))
        cls.slow = Server(misbehaving("silent"))

    @classmethod
    def tearDownClass(cls):
        cls.good.stop()
        cls.slow.stop()

    def batch(self, rows, *extra):
        text = "fabricante,ip,porta,usuario,canal,stream\r\n" + "".join(
            ",".join(row) + "\r\n" for row in rows)
        return self.batch_input(text, *extra)

    def batch_input(self, text, *extra):
        done = subprocess.run(
            COMMAND + ["--testar", "--csv", "-", "--senha-env", "SENHA", "--tempo-limite", "1.5",
                       *extra], input=text.encode(), capture_output=True,
            env=dict(os.environ, SENHA=PASSWORD), timeout=60)
        return done

    def rows(self):
        return [("intelbras", "127.0.0.1", self.slow.port, "admin", "1", "primario"),
                ("intelbras", "127.0.0.1", self.good.port, "admin", "1", "ambos"),
                ("intelbras", "127.0.0.1", self.good.port, "admin", "a b", "primario")]

    def test_results_come_in_input_order_in_every_format(self):
        expected = ["sem-resposta", "ok", "ok", "erro"]
        done = self.batch(self.rows(), "--paralelo", "4", "--formato", "json")
        self.assertEqual(done.returncode, 4, done.stderr)
        records = json_results(done)
        self.assertEqual([r["resultado"] for r in records], expected)
        self.assertEqual(records[3]["detalhe"],
                         "o endereço tem espaço e não cabe numa linha de pedido RTSP")

        done = self.batch(self.rows(), "--formato", "csv")
        table = list(csv.reader(io.StringIO(done.stdout.decode("utf-8"))))
        self.assertEqual(table[0], ["fabricante", "ip", "porta", "usuario", "canal", "stream",
                                    "url", "resultado", "detalhe", *MEASURED])
        self.assertEqual([row[7] for row in table[1:]], expected)

        done = self.batch(self.rows())
        lines = [line.split("\t") for line in done.stdout.decode("utf-8").splitlines()]
        self.assertEqual([(len(line), line[1]) for line in lines], [(3, v) for v in expected])
        self.assertEqual(lines[1][0], records[1]["url"])

        done = self.batch(self.rows(), "--formato", "m3u")
        playlist = done.stdout.decode("utf-8").splitlines()
        self.assertEqual(playlist[0], "#EXTM3U")
        self.assertEqual(playlist[2::2], [records[1]["url"], records[2]["url"]])

        # From a file as from a pipe: the rows of a run that tests are not made apart.
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "aparelhos.csv")
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write("fabricante,ip,porta,usuario,canal,stream\r\n" + "".join(
                    ",".join(row) + "\r\n" for row in self.rows()))
            done = subprocess.run(
                COMMAND + ["--testar", "--csv", path, "--senha-env", "SENHA", "--tempo-limite",
                           "1.5", "--formato", "json"], capture_output=True,
                env=dict(os.environ, SENHA=PASSWORD), timeout=60)
        self.assertEqual([r["resultado"] for r in json_results(done)], expected, done.stdout + done.stderr)

    def test_exit_codes_the_higher_wins(self):
        good = self.rows()[1:2]
        self.assertEqual(self.batch(good).returncode, 0)
        text = ("fabricante,ip,porta,usuario,canal,stream\r\n" +
                ",".join(good[0]) + "\r\nninguem,h,1,u,1,primario\r\n")
        self.assertEqual(self.batch_input(text).returncode, 1)
        self.assertEqual(self.batch(self.rows()).returncode, 4)
        # A skipped row (1) and an address that failed (4) together: 4.
        self.assertEqual(self.batch(self.rows() + [("ninguem", "h", "1", "u", "1", "primario")])
                         .returncode, 4)

    @staticmethod
    def with_stderr_on_a_terminal(args, text=b""):
        """Runs rtspurl with its standard error on a pty: exit code, stdout, what the pty saw."""
        master, slave = pty.openpty()
        process = subprocess.Popen(COMMAND + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=slave, env=dict(os.environ, SENHA=PASSWORD))
        os.close(slave)
        out, _ = process.communicate(text, timeout=60)
        seen = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the pty's other side is closed
                break
            if not chunk:
                break
            seen += chunk
        os.close(master)
        return process.returncode, out, seen

    def test_progress_only_on_a_terminal(self):
        done = self.batch(self.rows())
        self.assertNotIn(b"testando", done.stderr)
        text = "fabricante,ip,porta,usuario,canal,stream\r\n" + "".join(
            ",".join(row) + "\r\n" for row in self.rows())
        _, out, seen = self.with_stderr_on_a_terminal(
            ["--testar", "--csv", "-", "--senha-env", "SENHA", "--tempo-limite", "1"],
            text.encode())
        self.assertIn(b"testando 0 de 3", seen)
        self.assertIn(b"testando 3 de 3", seen)
        self.assertEqual(len(out.decode().splitlines()), 4)
        # One address needs no count.
        code, _, seen = self.with_stderr_on_a_terminal(
            ["--testar", "--fabricante", "intelbras", "--ip", "127.0.0.1", "--porta",
             self.good.port, "--usuario", "admin", "--senha-env", "SENHA", "--canal", "1"])
        self.assertEqual(code, 0, seen)
        self.assertNotIn(b"testando", seen)

    def test_a_full_disk_ends_the_test_with_exit_three(self):
        text = "fabricante,ip,porta,usuario,canal,stream\r\n" + "".join(
            ",".join(row) + "\r\n" for row in self.rows())
        with open("/dev/full", "wb") as full:
            done = subprocess.run(
                COMMAND + ["--testar", "--csv", "-", "--senha-env", "SENHA", "--tempo-limite", "1"],
                input=text.encode(), stdout=full, stderr=subprocess.PIPE,
                env=dict(os.environ, SENHA=PASSWORD), timeout=60)
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertIn("não foi possível escrever a saída", done.stderr.decode("utf-8"))

    def test_a_name_is_tried_at_every_address_it_has(self):
        # A name with an IPv6 and an IPv4 address, from a hosts file of the test's own mounted
        # over /etc/hosts for rtspurl alone (a mount namespace: root only). The device listens
        # on one of the two: the other refuses, and the next address must be tried.
        hosts = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"rtspurl-hosts-{os.getpid()}")
        with open(hosts, "w") as f:
            f.write("::1 camera.test\n127.0.0.1 camera.test\n")
        try:
            wrap = ["unshare", "-m", "sh", "-c",
                    f'mount --bind "{hosts}" /etc/hosts && exec "$@"', "sh"]
            probe = subprocess.run(wrap + ["getent", "ahosts", "camera.test"],
                                   capture_output=True, text=True)
            if probe.returncode != 0 or "::1" not in probe.stdout:
                self.skipTest("no mount namespace here to give a name two addresses: "
                              + probe.stderr.strip())
            for listening in ("127.0.0.1", "::1"):
                with self.subTest(listening=listening):
                    server = Server(DigestDevice("admin", PASSWORD), listening)
                    try:
                        done = subprocess.run(
                            wrap + COMMAND + ["--testar", "--fabricante", "intelbras", "--ip",
                                              "camera.test", "--porta", server.port, "--usuario",
                                              "admin", "--senha-env", "SENHA", "--canal", "1",
                                              "--formato", "json"],
                            capture_output=True, env=dict(os.environ, SENHA=PASSWORD),
                            timeout=60)
                        [result] = json_results(done)
                        self.assertEqual(result["resultado"], "ok", result)
                    finally:
                        server.stop()
        finally:
            os.unlink(hosts)

    def test_a_name_that_does_not_resolve(self):
        done, [result] = self.one("intelbras", "nao-existe.invalid", "554")
        self.assertEqual(result["resultado"], "erro")
        self.assertTrue(result["detalhe"].startswith('não foi possível resolver "nao-existe.invalid"'))

    def test_bad_values_are_usage_errors(self):
        for extra in (["--tempo-limite", "0"], ["--tempo-limite", "x"], ["--paralelo", "0"],
                      ["--paralelo", "999"]):
            with self.subTest(extra=extra):
                done = rtspurl("--testar", "--fabricante", "hikvision", "--ip", "h", *extra)
                self.assertEqual(done.returncode, 2)
        done = rtspurl("--tempo-limite", "3", "--fabricante", "hikvision", "--ip", "h")
        self.assertEqual(done.returncode, 2)
        for extra in (["--fabricante", "hikvision"], ["--stream", "ambos"], ["--csv", "-"]):
            done = rtspurl("--descobrir", "--ip", "h", *extra)
            self.assertEqual(done.returncode, 2, extra)


@unittest.skipIf(os.name != "posix", "namespaces are Linux's")
class DeadDeviceTest(unittest.TestCase):
    """A recorder that is off, on a site's network made of namespaces: the laptop (10.56.0.1)
    knows its card's address (10.56.0.4) but nothing answers there, as on a LAN where the
    device is unplugged, so every connection waits out the time limit."""

    def setUp(self):
        spaces = namespaces.Namespaces(self)
        self.laptop, _ = spaces.site(["10.56.0.9/24"])
        spaces.run("-n", self.laptop, "neigh", "add", "10.56.0.4", "lladdr",
                   "02:00:00:00:00:04", "dev", "eth1", "nud", "permanent")

    def test_a_device_that_is_off_is_said_once_within_one_time_limit(self):
        # 16 channels, both streams: 32 addresses, 8 at a time. Each asked would take four turns
        # of the time limit; the device's first says it for all.
        command = namespaces.command_in(self, self.laptop, COMMAND)
        env = dict(os.environ, SENHA=PASSWORD, LC_ALL="C.UTF-8")
        started = time.monotonic()
        done = subprocess.run(["ip", "netns", "exec", self.laptop] + command +
                              ["--fabricante", "intelbras", "--ip", "10.56.0.4", "--canal", "1-16",
                               "--stream", "ambos", "--usuario", "admin", "--senha-env", "SENHA",
                               "--testar", "--tempo-limite", "2", "--formato", "json"],
                              capture_output=True, text=True, env=env, timeout=120)
        took = time.monotonic() - started
        self.assertEqual(done.returncode, 4, done.stderr)
        results = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual([r["resultado"] for r in results], ["sem-resposta"] * 32)
        self.assertTrue(results[0]["detalhe"].startswith("sem conexão a 10.56.0.4:554, 2,0"))
        for r in results[1:]:
            self.assertTrue(r["detalhe"].startswith(
                "não perguntado: o aparelho 10.56.0.4:554 não responde (sem conexão a "
                "10.56.0.4:554, 2,0"), r["detalhe"])
        lines = done.stderr.splitlines()
        self.assertRegex(lines[-2], r"^rtspurl: o aparelho 10\.56\.0\.4:554 não responde "
                                    r"\(sem conexão a 10\.56\.0\.4:554, 2,0\d s\): 31 outros "
                                    r"endereços dele não foram perguntados$")
        self.assertEqual(lines[-1], "rtspurl: 0 de 32 ok; 32 sem-resposta (31 não perguntados)")
        self.assertLess(took, 3 * 2 + WINE_START)  # one limit and some, not four


# Under Wine, the set that exercises what differs there: sockets (many at once too), CNG's MD5,
# CryptoAPI's Base64.
FEW = ["EmulatorTest.test_every_scheme_plays_and_a_wrong_password_is_refused",
       "EmulatorTest.test_discovery_finds_the_one_maker_that_answers_and_lists_it_first",
       "DigestQopTest.test_qop_auth_is_answered_and_counted",
       "MisbehavingTest.test_a_closed_port_is_refused",
       "TransportTest.test_each_transport_as_a_player_chooses_it",
       "OutputTest.test_results_come_in_input_order_in_every_format",
       "LockoutTest.test_a_refused_login_is_not_offered_again",
       "AtOnceTest.test_devices_are_asked_at_once_and_each_a_few_at_a_time",
       "DeadDeviceTest.test_a_device_that_is_off_is_said_once_within_one_time_limit"]

if __name__ == "__main__":
    if ARGS.few:
        suite = unittest.TestLoader().loadTestsFromNames(FEW, sys.modules[__name__])
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        sys.exit(0 if result.wasSuccessful() else 1)
    unittest.main(argv=sys.argv[:1] + (["-k", ARGS.only] if ARGS.only else []), verbosity=2)
