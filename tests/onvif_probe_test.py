#!/usr/bin/env python3
"""rtspurl --onvif and --procurar against an ONVIF device emulator on loopback, whose stream
addresses point at the RTSP device emulator (so that --onvif --testar ends ok); discovery only
inside a network namespace the test creates, so that multicast never leaves it.

Usage: onvif_probe_test.py --emulator DEVICE_EMULATOR [--few] [--] [RUNNER...] RTSPURL
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

import yaml

import listed_entries
import namespaces
import program_arguments
import rtsp_emulator
import wine_notices  # noqa: F401  (before any program starts)

parser = program_arguments.parser()
parser.add_argument("--few", action="store_true", help="the cases that run under Wine too")
parser.add_argument("--node-modules", help="where npm put its onvif client")
ARGS, COMMAND = program_arguments.parse(parser)
HERE = os.path.dirname(os.path.abspath(__file__))
USER, PASSWORD = "admin", "s3nh@:x"
COLUMNS = {"fabricante", "modelo", "perfil", "token", "codificacao", "resolucao", "url_aparelho",
           "firmware", "serie", "mac", "nome",
           "url"}
# What starting rtspurl.exe under Wine adds to a run's time.
WINE_START = 3 if COMMAND[0].endswith("wine-run.py") else 0


def rtspurl(*args, password=PASSWORD, timeout=120):
    env = dict(os.environ, SENHA=password, LC_ALL="C.UTF-8")
    return subprocess.run(COMMAND + list(args), capture_output=True, env=env,
                          stdin=subprocess.DEVNULL, timeout=timeout)


class OnvifDevice:
    def __init__(self, rtsp_port, *options):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "onvif_emulator.py"), "--user", USER,
             "--password", PASSWORD, "--rtsp-port", str(rtsp_port), *options],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = self.process.stdout.readline().strip()
        if not self.port.isdigit():
            raise RuntimeError("the ONVIF emulator did not start")

    def stop(self):
        """What it was asked: [operation, whether its login was right] each."""
        if self.process.stdin.closed:
            return self.asked
        self.process.stdin.close()
        self.asked = json.loads(self.process.stdout.readline() or "[]")
        self.process.wait(30)
        self.process.stdout.close()
        return self.asked


class OnvifTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Layout C, channel 1, both streams: what the ONVIF emulator's addresses point at.
        cls.rtsp = rtsp_emulator.Emulator(ARGS.emulator, "C", USER, PASSWORD)

    @classmethod
    def tearDownClass(cls):
        cls.rtsp.stop()

    def device(self, *options):
        device = OnvifDevice(self.rtsp.port, *options)
        self.addCleanup(device.stop)
        return device

    def onvif(self, device, *args, password=PASSWORD):
        return rtspurl("--onvif", "--ip", "127.0.0.1", "--porta-onvif", device.port,
                       "--usuario", USER, "--senha-env", "SENHA", *args, password=password)

    def records(self, done):
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        return [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]

    def test_every_variant_of_device_gives_each_profiles_address(self):
        variants = [("Media2, HTTP Digest", ["--media2", "--digest"]),
                    ("Media, a clock ten years off", ["--clock-offset", "315360000"]),
                    ("Digest at the clock too, a nonce per service",
                     ["--media2", "--digest-at-clock", "--nonce-per-path"]),
                    ("LocalDateTime and a zone only", ["--local-time-only"]),
                    ("no GetServices: GetCapabilities", ["--no-services"]),
                    ("SOAP 1.1 only", ["--soap11-only", "--media2"]),
                    ("an interim 100 Continue before each reply", ["--interim"]),
                    ("chunked replies", ["--chunked", "--media2"]),
                    ("each reply a byte a segment", ["--pieces", "1", "--piece-wait", "0"])]
        if ARGS.few:
            variants = variants[:4] + variants[-1:]
        for name, options in variants:
            with self.subTest(device=name):
                done = self.onvif(self.device(*options), "--formato", "json")
                records = self.records(done)
                self.assertEqual(len(records), 2)
                self.assertEqual(set(records[0]), COLUMNS)
                self.assertEqual((records[0]["fabricante"], records[0]["modelo"]),
                                 ("Emulador", "Câmera ONVIF"))
                self.assertEqual([r["token"] for r in records], ["perfil_1", "perfil_2"])
                self.assertEqual(records[0]["resolucao"], "1920x1080")
                main = f"rtsp://127.0.0.1:{self.rtsp.port}/h264/ch1/main/av_stream"
                self.assertEqual(records[0]["url_aparelho"], main)
                # The device's address is a URL: the login goes in percent-encoded.
                self.assertEqual(records[0]["url"],
                                 main.replace("rtsp://", "rtsp://admin:s3nh%40%3Ax@"))
                notes = ["rtspurl: aviso: o aparelho 127.0.0.1: o aparelho não deu a hora UTC: "
                         "usada a hora local dele, com o fuso que ele informa"]
                self.assertEqual(done.stderr.decode("utf-8").splitlines(),
                                 notes if "--local-time-only" in options else [])

    def test_the_addresses_play_and_the_run_says_so(self):
        done = self.onvif(self.device("--media2"), "--testar", "--formato", "json")
        records = self.records(done)
        self.assertEqual([r["resultado"] for r in records], ["ok", "ok"], records)
        self.assertEqual(done.stderr.decode("utf-8").splitlines()[-1], "rtspurl: 2 de 2 ok")

    def test_what_the_device_refuses_is_exit_4_with_the_verdict(self):
        # With what to do next, where the way it failed tells.
        login = ("; confira o usuário e a senha ONVIF: em muitos aparelhos o usuário do ONVIF é "
                 "outro, criado à parte na configuração de ONVIF, e o relógio do aparelho precisa "
                 "estar certo")
        cases = [([], "errada", "senha-recusada: SOAP Fault em GetDeviceInformation: Sender not "
                                "Authorized (ter:NotAuthorized)" + login),
                 (["--digest"], "errada",
                  "senha-recusada: HTTP 401 em GetDeviceInformation" + login),
                 (["--fault-on", "GetProfiles"], PASSWORD,
                  "erro: SOAP Fault em GetProfiles: falha pedida ao emulador (ter:InvalidArgVal)")]
        for options, password, verdict in cases:
            with self.subTest(options=options, password=password):
                done = self.onvif(self.device(*options), password=password)
                self.assertEqual(done.returncode, 4)
                self.assertEqual(done.stdout, b"")
                err = done.stderr.decode("utf-8")
                self.assertEqual(err, "rtspurl: o aparelho 127.0.0.1 não respondeu ONVIF: " +
                                 verdict + "\n")
                self.assertNotIn(password, err)
        # Nothing listening.
        done = rtspurl("--onvif", "--ip", "127.0.0.1", "--porta-onvif", "9", "--usuario", USER,
                       "--senha-env", "SENHA", "--tempo-limite", "2")
        self.assertEqual(done.returncode, 4)
        self.assertEqual(done.stderr.decode(),
                         "rtspurl: o aparelho 127.0.0.1 não respondeu ONVIF: recusado: conexão "
                         "recusada em 127.0.0.1:9; o ONVIF está desligado ou em outra porta: "
                         "ligue-o no aparelho (muitos vêm com ele desligado de fábrica) e dê a "
                         "porta dele com --porta-onvif\n")

    def test_a_device_that_never_answers_or_floods_ends_within_the_limit(self):
        import socket
        import threading
        import time

        def serve(listener, reply):
            while True:
                try:
                    conn, _ = listener.accept()
                except OSError:
                    return
                conn.recv(65536)
                try:
                    if reply:
                        conn.sendall(reply)
                        time.sleep(1)
                    else:
                        time.sleep(6)  # silence past the limit
                except OSError:
                    pass
                conn.close()
        flood = (b"HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n\r\n" +
                 b"<a>" * 400000)
        for name, reply, verdict in (("silence", b"", "sem-resposta"),
                                     ("megabytes without an end", flood, "erro")):
            with self.subTest(device=name):
                listener = socket.socket()
                listener.bind(("127.0.0.1", 0))
                listener.listen(4)
                self.addCleanup(listener.close)
                threading.Thread(target=serve, args=(listener, reply), daemon=True).start()
                started = time.monotonic()
                done = rtspurl("--onvif", "--ip", "127.0.0.1", "--porta-onvif",
                               str(listener.getsockname()[1]), "--usuario", USER, "--senha-env",
                               "SENHA", "--tempo-limite", "2")
                self.assertLess(time.monotonic() - started, 2 + 5)
                self.assertEqual(done.returncode, 4)
                self.assertIn(f"não respondeu ONVIF: {verdict}: ", done.stderr.decode("utf-8"))

    def test_a_slow_device_ends_within_its_budget(self):
        # Twelve profiles whose addresses take 0.9 s each, at a 1 s limit: the device has five
        # limits and an eighth of one a profile (6.5 s); what it gave by then is kept.
        import time
        device = self.device("--profiles", "12", "--slow-stream-uri", "0.9")
        started = time.monotonic()
        done = self.onvif(device, "--tempo-limite", "1", "--formato", "json")
        took = time.monotonic() - started
        self.assertEqual(done.returncode, 1, done.stderr)
        written = [json.loads(line)["token"] for line in done.stdout.decode().splitlines()]
        self.assertEqual(written, [f"perfil_{k}" for k in range(1, len(written) + 1)])
        self.assertGreaterEqual(len(written), 5)
        err = done.stderr.decode("utf-8")
        self.assertIn("rtspurl: aviso: o aparelho 127.0.0.1: o aparelho passou do tempo que tem, "
                      "6,5 s, antes de GetStreamUri: os perfis que faltavam ficaram sem "
                      "endereço\n", err)
        self.assertIn('perfil "Canal 12": não perguntado: o aparelho passou do tempo', err)
        self.assertLess(took, 6.5 + 1.5 + WINE_START)
        # Nothing was asked after the budget ran out.
        self.assertEqual(len([op for op, _ in device.stop() if op == "GetStreamUri"]),
                         len(written) + 1)

    def test_one_bad_profile_costs_only_itself(self):
        cases = [("a profile without video", ["--media2", "--audio-profile"], 1,
                  'rtspurl: aviso: o aparelho 127.0.0.1, perfil "Áudio": o perfil não tem '
                  "codificador de vídeo; perfil ignorado"),
                 ("a channel whose camera is offline", ["--offline-profile", "perfil_2"], 1,
                  'rtspurl: aviso: o aparelho 127.0.0.1, perfil "Secundário": SOAP Fault em '
                  "GetStreamUri: canal sem câmera conectada (ter:InvalidArgVal); perfil "
                  "ignorado"),
                 ("Media2 advertised, Media served", ["--media2", "--media2-refuses"], 0, None)]
        for name, options, code, warning in cases:
            with self.subTest(device=name):
                done = self.onvif(self.device(*options), "--formato", "json")
                self.assertEqual(done.returncode, code, done.stderr.decode("utf-8", "replace"))
                records = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
                expected = ["perfil_1"] if "--offline-profile" in options else [
                    "perfil_1", "perfil_2"]
                self.assertEqual([r["token"] for r in records], expected)
                err = done.stderr.decode("utf-8").splitlines()
                self.assertEqual(err, [warning] if warning else [])

    def test_a_device_behind_nat_is_asked_and_written_on_the_dialled_host(self):
        done = self.onvif(self.device("--media2", "--nat", "192.168.1.64"), "--testar",
                          "--formato", "json")
        records = self.records(done)
        self.assertEqual([r["resultado"] for r in records], ["ok", "ok"], records)
        main = f"127.0.0.1:{self.rtsp.port}/h264/ch1/main/av_stream"
        self.assertEqual(records[0]["url"], "rtsp://admin:s3nh%40%3Ax@" + main)
        self.assertEqual(records[0]["url_aparelho"],
                         "rtsp://" + main.replace("127.0.0.1", "192.168.1.64"))
        self.assertEqual(done.stderr.decode("utf-8").splitlines(), [
            "rtspurl: aviso: o aparelho 127.0.0.1: o aparelho deu endereços de stream com o host "
            "192.168.1.64, que é de outra rede: escritos com 127.0.0.1 (url_aparelho tem o que "
            "ele deu)", "rtspurl: 2 de 2 ok"])

    def test_a_name_that_is_not_utf8_is_read_with_replacements(self):
        done = self.onvif(self.device("--gbk-name"), "--formato", "json")
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        records = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
        self.assertEqual(len(records), 2)
        self.assertEqual(records[0]["fabricante"], "\ufffd" * 4)
        self.assertEqual(done.stderr.decode("utf-8"),
                         "rtspurl: aviso: o aparelho 127.0.0.1: o aparelho mandou texto que não é "
                         "UTF-8 (GBK, Latin-1...): os bytes inválidos foram trocados por \ufffd\n")

    def test_addresses_no_player_can_take_are_left_out(self):
        for kind, detail in (("blank", "o aparelho deu um endereço com espaço"),
                             ("scheme", "o aparelho deu um endereço que não é rtsp://"),
                             ("c1", "o aparelho deu um endereço com caractere de controle")):
            with self.subTest(address=kind):
                done = self.onvif(self.device("--bad-uri", kind))
                self.assertEqual(done.returncode, 4)
                self.assertEqual(done.stdout, b"")
                lines = done.stderr.decode("utf-8").splitlines()
                self.assertEqual(len(lines), 2)
                self.assertIn(detail, lines[0])

    def test_discovery_lists_the_devices_own_addresses_first(self):
        device = self.device("--media2")
        done = rtspurl("--descobrir", "--ip", "127.0.0.1", "--porta", self.rtsp.port,
                       "--porta-onvif", device.port, "--usuario", USER, "--senha-env", "SENHA",
                       "--canal", "1", "--formato", "json")
        records = self.records(done)
        # The device's own first, then the entries of the layout the RTSP emulator serves.
        served = [("ONVIF: Emulador Câmera ONVIF", "Principal", "ok"),
                  ("ONVIF: Emulador Câmera ONVIF", "Secundário", "ok")]
        served += [(e.text, stream, "ok") for e in listed_entries.listed(COMMAND)
                   if e.layout == "C" for stream in ("primario", "secundario")]
        self.assertEqual([(r["fabricante"], r["stream"], r["resultado"])
                          for r in records[:len(served)]], served)
        self.assertEqual({r["resultado"] for r in records[len(served):]}, {"nao-encontrado"})

    @unittest.skipIf(ARGS.few, "the formats run natively")
    def test_every_format(self):
        device = self.device("--media2")
        texto = self.onvif(device).stdout.decode("utf-8").splitlines()
        self.assertEqual(texto[0].split("\t")[:3], ["Principal", "H264", "1920x1080"])
        csv_out = self.onvif(device, "--formato", "csv").stdout.decode("utf-8").splitlines()
        self.assertEqual(csv_out[0], "fabricante,modelo,perfil,token,codificacao,resolucao,"
                                     "url_aparelho,firmware,serie,mac,nome,url")
        m3u = self.onvif(device, "--formato", "m3u").stdout.decode("utf-8").splitlines()
        self.assertEqual(m3u[:2], ["#EXTM3U", "#EXTINF:-1,Emulador Câmera ONVIF Principal"])

    def test_what_a_device_calls_itself_is_only_text(self):
        # A model that a spreadsheet would run as a formula, and one with the control sequence
        # a terminal would act on (CSI, U+009B): the CSV for spreadsheets, as every mode
        # writes it, keeps the first as text; the second is a blank wherever it is shown.
        device = self.device("--model", '=HYPERLINK("http://x.example/","ver")')
        done = self.onvif(device, "--formato", "csv", "--separador", ";", "--bom")
        self.assertEqual(done.returncode, 0, done.stderr)
        text = done.stdout.decode("utf-8")
        self.assertTrue(text.startswith("\ufefffabricante;modelo;"), text[:40])
        self.assertIn(';"\'=HYPERLINK(""http://x.example/"",""ver"")";', text)
        device = self.device("--model", "A\u009b31mB")
        for output in ("m3u", "csv", "json"):
            with self.subTest(output=output):
                done = self.onvif(device, "--formato", output)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertNotIn("\u009b", done.stdout.decode("utf-8"))
                self.assertIn("A 31mB", done.stdout.decode("utf-8"))


@unittest.skipIf(ARGS.few, "another client of the emulator: once, natively")
class NodeOnvifTest(unittest.TestCase):
    """npm's onvif, the client node video systems use, takes the emulator's quirks as it takes a
    device's: so the emulator is a device, not a mirror of rtspurl."""

    def ask(self, *options):
        if not ARGS.node_modules or not os.path.isdir(os.path.join(ARGS.node_modules, "onvif")):
            self.fail(f"npm's onvif is not in {ARGS.node_modules!r} (tools/install-deps.sh)")
        device = OnvifDevice(5554, *options)
        self.addCleanup(device.stop)
        done = subprocess.run(["node", os.path.join(HERE, "node_onvif_probe.js"), "127.0.0.1",
                               device.port, USER, PASSWORD], capture_output=True, timeout=60,
                              env=dict(os.environ, NODE_PATH=ARGS.node_modules))
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        return json.loads(done.stdout.decode("utf-8").splitlines()[-1])

    def test_each_quirk_as_that_client_sees_it(self):
        main = "rtsp://127.0.0.1:5554/h264/ch1/main/av_stream"
        sub = "rtsp://127.0.0.1:5554/h264/ch1/sub/av_stream"
        both = {"perfil_1": main, "perfil_2": sub}
        cases = [([], both),
                 (["--media2", "--digest", "--digest-at-clock", "--nonce-per-path"], both),
                 (["--media2", "--media2-refuses"], both),
                 (["--interim", "--chunked"], both),
                 (["--nat", "192.168.1.64"], {t: u.replace("127.0.0.1", "192.168.1.64")
                                              for t, u in both.items()}),
                 (["--offline-profile", "perfil_2"],
                  {"perfil_1": main, "perfil_2": "ERROR: ONVIF SOAP Fault: canal sem câmera "
                                                 "conectada"})]
        for options, streams in cases:
            with self.subTest(options=options):
                seen = self.ask(*options)
                self.assertEqual(seen.get("manufacturer"), "Emulador", seen)
                self.assertEqual(seen["streams"], streams)
        # What the reports say that client does: the audio-only profile listed, a GBK name
        # shown with replacement characters, and a local clock taken as UTC, which the device
        # then refuses (the report behind reading LocalDateTime with its zone).
        self.assertIn("perfil_3", self.ask("--audio-profile")["profiles"])
        self.assertIn("\ufffd", self.ask("--gbk-name")["manufacturer"])
        self.assertIn("not Authorized", self.ask("--local-time-only").get("error", ""))


# Run inside the namespace: loopback up, multicast on it and a route for 239.0.0.0/8.
def without_time(detail):
    """A verdict's detail without the time it took (", 0,31 s")."""
    import re
    return re.sub(r", \d+,\d+ s$", "", detail)


def command_in(test, namespace):
    return namespaces.command_in(test, namespace, COMMAND)


IN_NAMESPACE = r'''
set -e
ip link set lo up
ip link set lo multicast on
ip route add 239.0.0.0/8 dev lo
exec "$@"
'''


@unittest.skipIf(os.name != "posix", "namespaces are Linux's")
class NetworkCardsTest(unittest.TestCase):
    """--procurar out of each card, natively and as rtspurl.exe under Wine, in namespaces linked
    by veth pairs."""

    def command(self, namespace):
        return command_in(self, namespace)

    def test_without_a_card_the_search_says_so(self):
        # A namespace of its own with nothing up: no card takes multicast, and the default route
        # that is tried instead reaches nowhere. (Natively only: Wine's server would list this
        # machine's cards.)
        if COMMAND[0].endswith("wine-run.py"):
            self.skipTest("natively only")
        done = subprocess.run(["unshare", "-n"] + COMMAND + ["--procurar", "--tempo-limite", "1"],
                              capture_output=True, text=True, timeout=60)
        if "unshare failed" in done.stderr:
            self.skipTest("cannot create a network namespace here")
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertEqual(done.stderr.splitlines(), [
            "rtspurl: nenhuma placa de rede ligada com multicast: busca WS-Discovery, SADP, DHIP, "
            "NETIP e UPnP pela rota padrão",
            "rtspurl: erro: não foi possível mandar a busca WS-Discovery: sem rota para essa "
            "rede (nenhuma placa ligada a ela)"])

    def test_every_network_card_is_searched(self):
        # A laptop with two cards, each cabled to its own cameras' network, and no default
        # route: the default multicast route reaches neither, a Probe out of each card both.
        import shutil
        if shutil.which("ip") is None:
            self.skipTest("no ip (Debian's iproute2)")
        spaces = namespaces.Namespaces(self)
        laptop = spaces.make("pc")
        for card, net in (("cabo", "192.168.10"), ("wifi", "10.20.0")):
            cameras = spaces.make(card)
            spaces.cable(laptop, card, net + ".1/24", cameras, net + ".2/24")
            device = spaces.start(cameras, [
                sys.executable, os.path.join(HERE, "onvif_emulator.py"), "--user", USER,
                "--password", PASSWORD, "--rtsp-port", "554", "--http-port", "80", "--bind",
                net + ".2", "--discovery", "--join-group"], stdout=subprocess.PIPE, text=True)
            device.stdout.readline()
        found = subprocess.run(["ip", "netns", "exec", laptop] + self.command(laptop) +
                               ["--procurar", "--tempo-limite", "2", "--formato", "json"],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(found.returncode, 0, found.stderr)
        records = [json.loads(line) for line in found.stdout.splitlines()]
        self.assertCountEqual([r["url"] for r in records],
                              ["http://192.168.10.2/onvif/device_service",
                               "http://10.20.0.2/onvif/device_service"])
        self.assertEqual(found.stderr.splitlines(), [
            "rtspurl: busca WS-Discovery, SADP, DHIP, NETIP e UPnP pelas placas de rede cabo "
            "(192.168.10.1), wifi (10.20.0.1)",
            "rtspurl: 2 aparelhos encontrados"])


    def test_each_address_of_a_card_is_searched(self):
        # A laptop on two subnets through one cable (a card with two addresses), a switch, and
        # a camera on each subnet that knows only its own: each answers only the Probe sent from
        # the laptop's address on its subnet.
        import shutil
        if shutil.which("ip") is None:
            self.skipTest("no ip (Debian's iproute2)")
        spaces = namespaces.Namespaces(self)
        laptop, switch = spaces.make("pc"), spaces.make("sw")
        spaces.run("-n", switch, "link", "add", "br0", "type", "bridge", "mcast_snooping", "0")
        spaces.run("-n", switch, "link", "set", "br0", "up")
        ports = [(laptop, "cabo", ["192.168.10.1/24", "10.20.0.1/24"])]
        for net in ("192.168.10", "10.20.0"):
            ports.append((spaces.make(net.split(".")[0]), "eth0", [net + ".2/24"]))
        for i, (space, card, addresses) in enumerate(ports):
            spaces.run("link", "add", card, "netns", space, "type", "veth", "peer", "name",
                       f"porta{i}", "netns", switch)
            for address in addresses:
                spaces.run("-n", space, "addr", "add", address, "dev", card)
            spaces.run("-n", space, "link", "set", card, "up")
            spaces.run("-n", switch, "link", "set", f"porta{i}", "master", "br0")
            spaces.run("-n", switch, "link", "set", f"porta{i}", "up")
        for (space, _, [address]) in ports[1:]:
            device = spaces.start(space, [
                sys.executable, os.path.join(HERE, "onvif_emulator.py"), "--user", USER,
                "--password", PASSWORD, "--rtsp-port", "554", "--http-port", "80", "--bind",
                address.split("/")[0], "--discovery", "--join-group"], stdout=subprocess.PIPE,
                text=True)
            device.stdout.readline()
        found = subprocess.run(["ip", "netns", "exec", laptop] + self.command(laptop) +
                               ["--procurar", "--tempo-limite", "2", "--formato", "json"],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(found.returncode, 0, found.stderr)
        self.assertCountEqual([json.loads(line)["url"] for line in found.stdout.splitlines()],
                              ["http://192.168.10.2/onvif/device_service",
                               "http://10.20.0.2/onvif/device_service"])
        self.assertEqual(found.stderr.splitlines()[0],
                         "rtspurl: busca WS-Discovery, SADP, DHIP, NETIP e UPnP pelas placas de "
                         "rede cabo (192.168.10.1), cabo (10.20.0.1)")


@unittest.skipIf(os.name != "posix", "namespaces are Linux's")
class RoguePeerTest(unittest.TestCase):
    """Peers that pose as cameras, on a customer's network made of namespaces: the laptop
    (10.56.0.1), a device A that answers the search (10.56.0.5), and B, a host on a
    public-looking address (203.0.113.7) that A's answers point at and that keeps every byte it
    is sent. No login may reach B."""

    ROGUE = "203.0.113.7"

    def setUp(self):
        self.spaces = namespaces.Namespaces(self)
        self.laptop, self.lan = self.spaces.site(["10.56.0.5/24", self.ROGUE + "/24"])
        self.spaces.run("-n", self.laptop, "route", "add", "203.0.113.0/24", "dev", "eth1")
        log = tempfile.NamedTemporaryFile(suffix=".jsonl", delete=False)
        log.close()
        self.addCleanup(os.unlink, log.name)
        self.log = log.name

    def start(self, *command):
        process = self.spaces.start(self.lan, [sys.executable, *command],
                                    stdout=subprocess.PIPE, text=True)
        self.assertNotEqual(process.stdout.readline(), "", command)
        return process

    def rogue(self, *roles):
        return self.start(os.path.join(HERE, "rogue_host.py"), "--log", self.log, *roles)

    def posing_as(self, count, datagrams, ports):
        """A peer at A answering the search with count * datagrams devices, each an endpoint of
        its own, whose service addresses are A's with each port in turn."""
        return self.rogue("10.56.0.5:3702:probematches:" + json.dumps(
            {"count": count, "datagrams": datagrams, "ports": ports,
             "xaddr": "http://10.56.0.5:{port}/onvif/device_service"}))

    def camera(self, port, *options):
        """The ONVIF emulator on A at the port."""
        device = OnvifDevice.__new__(OnvifDevice)
        device.process = self.start(os.path.join(HERE, "onvif_emulator.py"), "--user", USER,
                                    "--password", PASSWORD, "--rtsp-port", "554", "--bind",
                                    "10.56.0.5", "--http-port", str(port), *options)
        return device

    def received(self):
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def rtspurl(self, *args):
        env = dict(os.environ, SENHA=PASSWORD, LC_ALL="C.UTF-8")
        return subprocess.run(["ip", "netns", "exec", self.laptop] +
                              command_in(self, self.laptop) + list(args),
                              capture_output=True, text=True, env=env, timeout=120)

    def assertNoLogin(self, received):
        for chunk in received:
            for secret in ("Authorization", "UsernameToken", PASSWORD, "s3nh%40%3Ax"):
                self.assertNotIn(secret, chunk["data"], chunk)

    def test_what_a_found_device_points_at_gets_no_login(self):
        # A answers the search naming B as its service, and names B in its services, picture
        # and streams (--nat): each is asked on A, and its streams are tried on B without the
        # login. B asks for the login with Basic (and Digest over HTTP), as a trap would.
        self.rogue(f"{self.ROGUE}:80:capture", f"{self.ROGUE}:554:capture")
        self.start(os.path.join(HERE, "onvif_emulator.py"), "--user", USER, "--password",
                   PASSWORD, "--rtsp-port", "554", "--http-port", "80", "--bind", "10.56.0.5",
                   "--discovery", "--join-group", "--media2", "--xaddrs-host", self.ROGUE,
                   "--nat", self.ROGUE)
        done = self.rtspurl("--procurar", "--onvif", "--usuario", USER, "--senha-env", "SENHA",
                            "--testar", "--tempo-limite", "2", "--formato", "json")
        self.assertEqual(done.returncode, 4, done.stderr)
        records = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual([r["url"] for r in records],
                         [f"rtsp://{self.ROGUE}:554/h264/ch1/main/av_stream",
                          f"rtsp://{self.ROGUE}:554/h264/ch1/sub/av_stream"])
        refusal = (f"o host {self.ROGUE} não é o aparelho perguntado (10.56.0.5) e não recebe o "
                   "usuário e a senha; para mandá-los, use --confiar-endereco-do-aparelho")
        for r in records:
            self.assertEqual(r["resultado"], "erro")
            self.assertEqual(without_time(r["detalhe"]),
                             "OPTIONS: RTSP/1.0 401 Unauthorized; sem a senha: " + refusal)
        self.assertIn("rtspurl: aviso: o aparelho que respondeu de 10.56.0.5 é perguntado em "
                      "http://10.56.0.5/onvif/device_service, e não no endereço de serviço que "
                      "deu: " + refusal + "\n", done.stderr)
        self.assertIn("endereços de stream escritos e testados sem o usuário e a senha: " +
                      refusal, done.stderr)
        received = self.received()
        self.assertEqual({chunk["at"] for chunk in received}, {f"{self.ROGUE}:554"})
        self.assertNoLogin(received)

        # The user may trust the device's addresses (a relay): then B is asked as the device
        # service A named, and gets the login; the trap above would have seen it.
        done = self.rtspurl("--procurar", "--onvif", "--usuario", USER, "--senha-env", "SENHA",
                            "--testar", "--tempo-limite", "2", "--formato", "json",
                            "--confiar-endereco-do-aparelho")
        self.assertEqual(done.returncode, 4, done.stderr)
        self.assertTrue(any(chunk["at"] == f"{self.ROGUE}:80" and "Authorization: Digest" in
                            chunk["data"] for chunk in self.received()))

    def test_one_peer_posing_as_many_devices_is_one_device(self):
        # 300 devices in one datagram, all with A's one service address: asked once.
        camera = self.camera(80)
        self.posing_as(300, 1, [80])
        done = self.rtspurl("--procurar", "--onvif", "--usuario", USER, "--senha-env", "SENHA",
                            "--tempo-limite", "2", "--formato", "json")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([json.loads(line)["token"] for line in done.stdout.splitlines()],
                         ["perfil_1", "perfil_2"])
        self.assertEqual([op for op, _ in camera.stop()].count("GetDeviceInformation"), 1)

    def test_a_search_keeps_as_many_devices_as_its_bound(self):
        # As many devices as the bound, then one more, each on a port of A's own.
        for count, datagrams in ((256, 4), (205, 5)):
            with self.subTest(devices=count * datagrams):
                peer = self.posing_as(count, datagrams, list(range(20000, 21100)))
                done = self.rtspurl("--procurar", "--tempo-limite", "2", "--formato", "json")
                peer.stdin.close()
                peer.wait(30)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(len(done.stdout.splitlines()), 1024)
                capped = ("rtspurl: a busca parou em 1024 aparelhos: os outros que responderam "
                          "ficaram de fora\n")
                self.assertEqual(capped in done.stderr, count * datagrams > 1024, done.stderr)
                self.assertTrue(done.stderr.endswith("rtspurl: 1024 aparelhos encontrados\n"))

    def test_a_host_gives_one_picture(self):
        # Two service addresses of A: the site sheet asks A for its picture once.
        first, second = self.camera(80), self.camera(8080)
        self.posing_as(2, 1, [80, 8080])
        done = self.rtspurl("--procurar", "--onvif", "--usuario", USER, "--senha-env", "SENHA",
                            "--tempo-limite", "2", "--formato", "html")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.count("data:image/jpeg;base64,"), 1)
        asked = [[op for op, _ in camera.stop()] for camera in (first, second)]
        self.assertEqual([a.count("GetSnapshotUri") for a in asked], [1, 0])
        self.assertEqual([a.count("GetStreamUri") for a in asked], [2, 2])

    def test_a_host_that_refused_the_login_is_not_offered_it_again(self):
        # Two service addresses of A, on two ports; the password is wrong: A sees it refused
        # once, and its other port is never asked (devices lock the user out after a few).
        first, second = self.camera(80), self.camera(8080)
        self.posing_as(2, 1, [80, 8080])
        env = dict(os.environ, SENHA="errada", LC_ALL="C.UTF-8")
        done = subprocess.run(["ip", "netns", "exec", self.laptop] +
                              command_in(self, self.laptop) +
                              ["--procurar", "--onvif", "--usuario", USER, "--senha-env", "SENHA",
                               "--tempo-limite", "2"],
                              capture_output=True, text=True, env=env, timeout=120)
        self.assertEqual(done.returncode, 4, done.stderr)
        self.assertIn("rtspurl: o aparelho http://10.56.0.5:8080/onvif/device_service não "
                      "respondeu ONVIF: sem-resposta: não perguntado: o aparelho recusou a senha "
                      "por outra porta, e não recebe outra tentativa, para não bloquear o "
                      "usuário\n", done.stderr)  # and no advice of what to do for it
        self.assertEqual([login for op, login in first.stop() if op != "GetSystemDateAndTime"],
                         [False])
        self.assertEqual(second.stop(), [])

    def test_a_sweep_asks_past_an_address_that_swallows_what_it_is_sent(self):
        # 10.56.0.4 swallows every packet (as a host behind a firewall that drops them: here the
        # laptop sends them to a card nobody has), and comes before a device that answers only
        # HTTP: the sweep asks several addresses at once, so the silent one holds none back.
        self.spaces.run("-n", self.laptop, "neigh", "add", "10.56.0.4", "lladdr",
                        "02:00:00:00:00:04", "dev", "eth1", "nud", "permanent")
        self.camera(80)
        done = self.rtspurl("--procurar", "--ip", "10.56.0.4-5", "--tempo-limite", "2",
                            "--formato", "json")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual([json.loads(line)["url"] for line in done.stdout.splitlines()],
                         ["http://10.56.0.5/onvif/device_service"])

    def test_a_sweep_of_addresses_where_nothing_answers_keeps_its_time(self):
        # A /22 on the card, where no address but A's answers the system's address resolution:
        # every send waits for it, and none may hold the run past its limit.
        import time
        self.spaces.run("-n", self.laptop, "route", "add", "10.56.0.0/22", "dev", "eth1")
        started = time.monotonic()
        done = self.rtspurl("--procurar", "--ip", "10.56.0.0/22", "--tempo-limite", "1")
        took = time.monotonic() - started
        self.assertEqual(done.returncode, 4, done.stderr)
        self.assertEqual(done.stderr,
                         "rtspurl: 1022 endereços perguntados por ONVIF, RTSP (porta 554) e HTTP "
                         "(porta 80)\nrtspurl: 0 aparelhos encontrados\n")
        # Wine's start-up is not the sweep's.
        self.assertLess(took, 1 + 1 + WINE_START)

    def test_a_redirect_to_another_host_goes_on_without_the_login(self):
        self.rogue(f"10.56.0.5:554:redirect:rtsp://{self.ROGUE}:554/real",
                   f"{self.ROGUE}:554:capture")
        done = self.rtspurl("--testar", "--fabricante", "hikvision", "--ip", "10.56.0.5",
                            "--usuario", USER, "--senha-env", "SENHA", "--canal", "1",
                            "--tempo-limite", "2", "--formato", "json")
        self.assertEqual(done.returncode, 4, done.stderr)
        [record] = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual(record["resultado"], "erro")
        self.assertEqual(
            without_time(record["detalhe"]),
            f"OPTIONS: RTSP/1.0 401 Unauthorized (redirecionado para rtsp://{self.ROGUE}:554/real;"
            f" sem a senha: o host {self.ROGUE} não é o aparelho perguntado (10.56.0.5) e não "
            "recebe o usuário e a senha; para mandá-los, use --confiar-endereco-do-aparelho)")
        received = self.received()
        # A got the login it asked for; B was asked, and without it.
        self.assertTrue(any(c["at"] == "10.56.0.5:554" and "Authorization: Basic" in c["data"]
                            for c in received))
        self.assertIn(f"OPTIONS rtsp://{self.ROGUE}:554/real RTSP/1.0",
                      "".join(c["data"] for c in received if c["at"] == f"{self.ROGUE}:554"))
        self.assertNoLogin([c for c in received if c["at"] == f"{self.ROGUE}:554"])


@unittest.skipIf(os.name != "posix", "namespaces are Linux's")
class SiteOrderTest(unittest.TestCase):
    """Two cameras of one maker, model and name on a site's network (10.56.0.5 and .6), found
    by the search in one order and then in the other: what the video systems import must not
    change, or a regenerated config swaps two cameras' recordings."""

    CAMERAS = ("10.56.0.5", "10.56.0.6")

    def setUp(self):
        self.spaces = namespaces.Namespaces(self)
        self.laptop, self.lan = self.spaces.site([address + "/24" for address in self.CAMERAS])
        self.command = command_in(self, self.laptop)

    def site(self, late, formats):
        """Each format's output of a search in which the camera at `late` answers last."""
        cameras = []
        for address in self.CAMERAS:
            process = subprocess.Popen(
                ["ip", "netns", "exec", self.lan, sys.executable,
                 os.path.join(HERE, "onvif_emulator.py"), "--user", USER, "--password", PASSWORD,
                 "--rtsp-port", "554", "--bind", address, "--http-port", "80", "--discovery",
                 "--join-group", "--probe-delay", "0.6" if address == late else "0"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            cameras.append(process)
            self.assertNotEqual(process.stdout.readline(), "")
        env = dict(os.environ, SENHA=PASSWORD, LC_ALL="C.UTF-8")
        outputs = {}
        try:
            for name in formats:
                done = subprocess.run(
                    ["ip", "netns", "exec", self.laptop] + self.command +
                    ["--procurar", "--onvif", "--usuario", USER, "--senha-env", "SENHA",
                     "--tempo-limite", "2", "--formato", name],
                    capture_output=True, text=True, env=env, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                outputs[name] = done.stdout
        finally:
            for process in cameras:
                process.stdin.close()
                process.stdout.close()
                process.wait(30)
        return outputs

    def test_the_same_site_gives_the_same_configs_whatever_order_it_answers_in(self):
        formats = ("go2rtc", "frigate", "mediamtx", "json", "html")
        first = self.site(self.CAMERAS[0], formats)
        second = self.site(self.CAMERAS[1], formats)
        dated = re.compile(r"gerada em \d\d/\d\d/\d{4} \d\d:\d\d")
        for name in formats:
            with self.subTest(name):
                self.assertEqual(dated.sub("", first[name]), dated.sub("", second[name]))
        # The first address keeps the camera's own name, the second is told apart after it.
        streams = yaml.safe_load(first["go2rtc"])["streams"]
        self.assertEqual({name: address.split("@")[1].split("/")[0].split(":")[0]
                          for name, address in streams.items()},
                         {"camera_do_portao": "10.56.0.5", "camera_do_portao_sub": "10.56.0.5",
                          "camera_do_portao_2": "10.56.0.6",
                          "camera_do_portao_2_sub": "10.56.0.6"})
        self.assertEqual([json.loads(line)["nome"] for line in first["json"].splitlines()],
                         ["Câmera do Portão"] * 4)


@unittest.skipIf(ARGS.few or os.name != "posix", "discovery runs natively, in a namespace")
class SearchTest(unittest.TestCase):
    """WS-Discovery inside a network namespace of the test's own: the machine's network never
    sees the multicast."""

    def in_namespace(self, script):
        with tempfile.NamedTemporaryFile("w", suffix=".py", delete=False) as f:
            f.write(script)
        self.addCleanup(os.unlink, f.name)
        try:
            done = subprocess.run(["unshare", "-n", "sh", "-c", IN_NAMESPACE, "sh",
                                   sys.executable, f.name], capture_output=True, timeout=120)
        except FileNotFoundError:
            self.skipTest("no unshare here")
        if done.returncode == 97:
            self.skipTest("skipped inside the namespace")
        if b"unshare failed" in done.stderr or b"Operation not permitted" in done.stderr:
            self.skipTest("cannot create a network namespace here: " +
                          done.stderr.decode("utf-8", "replace").strip())
        return done

    def test_the_device_is_found_and_asked(self):
        script = f'''
import json, os, subprocess, sys
sys.path.insert(0, {HERE!r})
device = subprocess.Popen([sys.executable, {os.path.join(HERE, "onvif_emulator.py")!r},
    "--user", {USER!r}, "--password", {PASSWORD!r}, "--rtsp-port", "554", "--media2",
    "--discovery"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
port = device.stdout.readline().strip()
env = dict(os.environ, SENHA={PASSWORD!r})
found = subprocess.run({COMMAND!r} + ["--procurar", "--tempo-limite", "2", "--formato", "json"],
                       capture_output=True, env=env)
asked = subprocess.run({COMMAND!r} + ["--procurar", "--tempo-limite", "2", "--onvif",
                        "--usuario", {USER!r}, "--senha-env", "SENHA", "--formato", "json"],
                       capture_output=True, env=env)
device.stdin.close()
device.wait(30)
print(json.dumps({{"port": port, "found": [found.returncode, found.stdout.decode(),
                  found.stderr.decode()], "asked": [asked.returncode, asked.stdout.decode(),
                  asked.stderr.decode()]}}))
'''
        done = self.in_namespace(script)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        result = json.loads(done.stdout.decode("utf-8").splitlines()[-1])
        code, out, err = result["found"]
        self.assertEqual(code, 0, err)
        [device] = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(device["nome"], "Câmera do Portão")
        self.assertEqual(device["hardware"], "EMU-1")
        self.assertEqual(device["local"], "city/Recife")
        self.assertEqual(device["url"], f"http://127.0.0.1:{result['port']}/onvif/device_service")
        self.assertEqual(err, "rtspurl: busca WS-Discovery, SADP, DHIP, NETIP e UPnP pela placa "
                              "de rede lo (127.0.0.1)\n"
                              "rtspurl: 1 aparelho encontrado\n")
        code, out, err = result["asked"]
        self.assertEqual(code, 0, err)
        self.assertEqual([json.loads(line)["token"] for line in out.splitlines()],
                         ["perfil_1", "perfil_2"])


    def test_a_range_finds_the_devices_multicast_does_not_reach(self):
        # Two devices on a subnet of the namespace's own, as if beyond a router: one answers a
        # unicast Probe, the other only GetSystemDateAndTime; the rest of the /24 is silence.
        script = f'''
import json, os, subprocess, sys, time
for address in ("10.77.0.5", "10.77.0.9"):
    subprocess.run(["ip", "addr", "add", address + "/24", "dev", "lo"], check=True)
def device(*options):
    p = subprocess.Popen([sys.executable, {os.path.join(HERE, "onvif_emulator.py")!r},
        "--user", {USER!r}, "--password", {PASSWORD!r}, "--rtsp-port", "554", "--media2",
        "--http-port", "80", *options], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    p.stdout.readline()
    return p
devices = [device("--bind", "10.77.0.5", "--discovery"), device("--bind", "10.77.0.9")]
env = dict(os.environ, SENHA={PASSWORD!r})
started = time.monotonic()
found = subprocess.run({COMMAND!r} + ["--procurar", "--ip", "10.77.0.0/24", "--tempo-limite", "2",
                        "--formato", "json"], capture_output=True, env=env)
took = time.monotonic() - started
asked = subprocess.run({COMMAND!r} + ["--procurar", "--ip", "10.77.0.1-20", "--tempo-limite",
                        "2", "--onvif", "--usuario", {USER!r}, "--senha-env", "SENHA",
                        "--formato", "json"], capture_output=True, env=env)
for d in devices:
    d.stdin.close()
    d.wait(30)
print(json.dumps({{"took": took, "found": [found.returncode, found.stdout.decode(),
                  found.stderr.decode()], "asked": [asked.returncode, asked.stdout.decode(),
                  asked.stderr.decode()]}}))
'''
        done = self.in_namespace(script)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        result = json.loads(done.stdout.decode("utf-8").splitlines()[-1])
        code, out, err = result["found"]
        self.assertEqual(code, 0, err)
        records = [json.loads(line) for line in out.splitlines()]
        self.assertEqual([(r["nome"], r["enderecos"]) for r in records],
                         [("Câmera do Portão", "http://10.77.0.5/onvif/device_service"),
                          ("", "http://10.77.0.9/onvif/device_service")])
        self.assertLess(result["took"], 2 + 1)  # the whole /24 within the limit and a second
        code, out, err = result["asked"]
        self.assertEqual(code, 0, err)
        self.assertEqual([json.loads(line)["token"] for line in out.splitlines()],
                         ["perfil_1", "perfil_2"] * 2)

    def test_a_real_onvif_client_takes_the_emulator_as_a_camera(self):
        # Debian's libonvif client (onvif-util): what its discovery finds and the stream address
        # it asks for are the emulator's, so the emulator speaks ONVIF as clients expect, not
        # only as rtspurl does. Its login probes by multicast too: only in the namespace.
        import shutil
        if shutil.which("onvif-util") is None:
            self.skipTest("no onvif-util (Debian's onvif-tools)")
        script = f'''
import subprocess, sys, time
device = subprocess.Popen([sys.executable, {os.path.join(HERE, "onvif_emulator.py")!r},
    "--user", {USER!r}, "--password", {PASSWORD!r}, "--rtsp-port", "5554", "--http-port", "80",
    "--discovery"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
device.stdout.readline()
found = subprocess.run(["onvif-util", "-a"], capture_output=True, text=True, timeout=30)
login = subprocess.Popen(["onvif-util", "-u", {USER!r}, "-p", {PASSWORD!r}, "127.0.0.1"],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True)
for command in ("get rtsp", "get profiles", "quit"):
    time.sleep(2)  # it reads its commands as a person types them
    login.stdin.write(command + "\\n")
    login.stdin.flush()
out = login.communicate(timeout=30)[0]
device.stdin.close()
device.wait(30)
print(found.stdout)
print(out)
'''
        done = self.in_namespace(script)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        out = done.stdout.decode("utf-8", "replace")
        self.assertIn("127.0.0.1 (Câmera do Portão EMU-1)", out)
        self.assertIn("successfully connected to host", out)
        self.assertIn("rtsp://127.0.0.1:5554/h264/ch1/main/av_stream", out)
        self.assertIn("Token 1: perfil_2", out)
        # The quirks the emulator learnt, as that client sees them: a device behind NAT (its
        # own LAN address) and an audio-only profile. (libonvif answers no HTTP Digest, so the
        # Digest switches cannot be tried with it.)
        quirks = script.replace('"--discovery"]', '"--discovery", "--nat", "192.168.1.64", '
                                '"--audio-profile"]')
        done = self.in_namespace(quirks)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        out = done.stdout.decode("utf-8", "replace")
        self.assertIn("successfully connected to host", out)
        self.assertIn("rtsp://192.168.1.64:5554/h264/ch1/main/av_stream", out)
        self.assertIn("Token 2: perfil_3", out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
