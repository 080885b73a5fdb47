#!/usr/bin/env python3
"""rtspurl --procurar at a site of mixed devices, in network namespaces the test makes: each
device answers the searches its maker's devices answer (emulated from the published
descriptions), and the list holds each device once, with what every answer said of it and what
to do. Nothing logs in: every emulator counts the requests that carried credentials.

Usage: maker_discovery_test.py --emulator DEVICE_EMULATOR [--] [RUNNER...] RTSPURL
"""
import json
import os
import subprocess
import sys
import unittest

import namespaces
import program_arguments
import wine_notices  # noqa: F401  (before any program starts)

ARGS, COMMAND = program_arguments.parse(program_arguments.parser())
HERE = os.path.dirname(os.path.abspath(__file__))
MAKERS = os.path.join(HERE, "maker_discovery_emulator.py")
GREETER = os.path.join(HERE, "greeting_emulator.py")
WINE_START = 3 if COMMAND[0].endswith("wine-run.py") else 0


def search(test, laptop, limit, output, command=None):
    """rtspurl --procurar on the laptop, as the installer runs it."""
    command = command or namespaces.command_in(test, laptop, COMMAND)
    return subprocess.run(["ip", "netns", "exec", laptop] + command +
                          ["--procurar", "--tempo-limite", limit, "--formato", output],
                          capture_output=True, text=True, timeout=180)

def ready(test, spaces, lan, command):
    """An emulator on the site's network, once it says it listens ("ready")."""
    process = spaces.start(lan, command, stdout=subprocess.PIPE, text=True)
    test.assertEqual(process.stdout.readline().strip(), "ready")
    return process


def onvif_camera(spaces, lan, address, *words, password="x"):
    """The ONVIF emulator as a camera at `address`: its service on 80, its streams named on 554,
    answering the search."""
    camera = spaces.start(lan, [
        sys.executable, os.path.join(HERE, "onvif_emulator.py"), "--user", "admin", "--password",
        password, "--rtsp-port", "554", "--http-port", "80", "--bind", address, "--discovery",
        *words], stdout=subprocess.PIPE, text=True)
    camera.stdout.readline()  # its port: it listens
    return camera


# The site: each device's address, the searches it answers, and its facts.
SITE = [
    # A Hikvision camera with ONVIF off (firmware 5.5 on), its UPnP on.
    ("10.56.0.64", ["--protocols", "sadp,upnp", "--vendor", "Hikvision", "--name", "Portão"]),
    # A Hikvision recorder fresh from the factory.
    ("10.56.0.65", ["--protocols", "sadp", "--model", "DS-7608NI-K2", "--serial", "NVR0001",
                    "--mac", "a4-14-37-00-00-02", "--channels", "8", "--not-activated",
                    "--sadp-unicast"]),
    # An Intelbras camera on Dahua's search.
    ("10.56.0.108", ["--protocols", "dhip", "--vendor", "Intelbras", "--model", "VIP 3230 B",
                     "--serial", "INT0001", "--mac", "3c-ef-8c-00-00-03"]),
    # A Xiongmai recorder.
    ("10.56.0.120", ["--protocols", "netip", "--name", "NVR-Loja", "--serial", "XM0001",
                     "--mac", "00-12-41-00-00-04", "--channels", "4"]),
    # A camera that answers UPnP alone.
    ("10.56.0.130", ["--protocols", "upnp", "--vendor", "Acme", "--model", "IPC-1",
                     "--serial", "UP0001", "--mac", "00-00-00-00-00-05"]),
]


@unittest.skipIf(os.name != "posix", "namespaces are Linux's")
class MixedSiteTest(unittest.TestCase):
    def setUp(self):
        spaces = namespaces.Namespaces(self)
        self.laptop, lan = spaces.site([a + "/24" for a, _ in SITE] + ["10.56.0.70/24"])
        self.devices = []
        for address, words in SITE:
            device = ready(self, spaces, lan,
                           [sys.executable, MAKERS, "--bind", address] + words)
            self.devices.append(device)
        # A camera that answers ONVIF and SADP both: one device, two protocols.
        onvif_camera(spaces, lan, "10.56.0.70", "--join-group", "--hardware", "DS-2CD2347G2")
        both = ready(self, spaces, lan, [
            sys.executable, MAKERS, "--bind", "10.56.0.70", "--protocols", "sadp", "--model",
            "DS-2CD2347G2", "--serial", "BOTH0001", "--mac", "a4-14-37-00-00-06"])
        self.devices.append(both)
        self.command = namespaces.command_in(self, self.laptop, COMMAND)

    def logins(self):
        """Ends the emulators: the requests with credentials each saw."""
        counts = []
        for device in self.devices:
            device.stdin.close()
            counts.append(device.stdout.read().strip())
        return counts

    def test_each_device_is_found_once_with_what_to_do(self):
        done = search(self, self.laptop, "2", "json", self.command)
        self.assertEqual(done.returncode, 0, done.stderr)
        records = {r["ip"]: r for r in map(json.loads, done.stdout.splitlines())}
        self.assertEqual(list(records), ["10.56.0.64", "10.56.0.65", "10.56.0.70", "10.56.0.108",
                                         "10.56.0.120", "10.56.0.130"], done.stdout)
        seen = {ip: (r["protocolos"], r["fabricante"], r["modelo"], r["serie"], r["mac"],
                     r["canais"]) for ip, r in records.items()}
        self.assertEqual(seen, {
            "10.56.0.64": ("SADP, UPnP", "Hikvision", "DS-2CD2143G2-I",
                           "DS-2CD2143G2-I20210101AAWRF00000001", "a4:14:37:00:00:01", "1"),
            "10.56.0.65": ("SADP", "Hikvision", "DS-7608NI-K2", "NVR0001", "a4:14:37:00:00:02",
                           "8"),
            "10.56.0.70": ("ONVIF, SADP", "Hikvision", "DS-2CD2347G2", "BOTH0001",
                           "a4:14:37:00:00:06", "1"),
            "10.56.0.108": ("DHIP", "Intelbras", "VIP 3230 B", "INT0001", "3c:ef:8c:00:00:03",
                            "1"),
            "10.56.0.120": ("NETIP", "Xiongmai", "", "XM0001", "00:12:41:00:00:04", "4"),
            "10.56.0.130": ("UPnP", "Acme", "IPC-1", "UP0001", "", ""),
        })
        self.assertEqual(records["10.56.0.64"]["nome"], "Portão")
        self.assertEqual(records["10.56.0.70"]["url"], "http://10.56.0.70/onvif/device_service")
        self.assertIn("não ao ONVIF", records["10.56.0.64"]["dica"])
        self.assertIn("não está ativado", records["10.56.0.65"]["dica"])
        self.assertIn("Dahua/Intelbras", records["10.56.0.108"]["dica"])
        self.assertEqual(records["10.56.0.70"]["dica"], "")
        self.assertIn("rtspurl: dica: 10.56.0.65 (Hikvision DS-7608NI-K2) não está ativado",
                      done.stderr)
        self.assertTrue(done.stderr.endswith("rtspurl: 6 aparelhos encontrados\n"), done.stderr)
        self.assertEqual(self.logins(), ["logins 0"] * len(self.devices))



# Devices that answer no discovery, only on their servers, as each report shows that maker's.
GREETERS = [
    # Nothing but an RTSP realm: Digest and Basic of "IP Camera(...)"
    # (github.com/google/ExoPlayer/issues/9800).
    ("10.56.0.140", ["--rtsp-realm", "IP Camera(C1214)", "--rtsp-realm", "IP Camera(C1214)",
                     "--no-http"]),
    # Dahua's RTSP server, its realm the serial (github.com/scottlamb/retina/issues/62).
    ("10.56.0.141", ["--rtsp-server", "Dahua Rtsp Server", "--rtsp-realm", "Login to 4K02D8DPAZ1",
                     "--no-http"]),
    # A Xiongmai recorder's servers (nmap-service-probes).
    ("10.56.0.142", ["--rtsp-server", "H264DVR 1.0", "--http-server", "uc-httpd 1.0.0"]),
    # An Intelbras page on Dahua's RTSP server (nmap-service-probes), its title where a heavy
    # login page still holds it.
    ("10.56.0.143", ["--rtsp-server", "Dahua Rtsp Server", "--rtsp-realm", "Login to INT0002",
                     "--http-title", "Intelbras", "--page-bytes", "65536"]),
    # A web page no row names: the site's router.
    ("10.56.0.150", ["--no-rtsp", "--http-server", "lighttpd/1.4.69", "--http-title", "Roteador"]),
]


def few_descriptors(hard=None):
    """A session whose descriptors start lower than a sweep holds at once (1024 on Debian, fewer
    in some containers), as rtspurl finds it on a fresh machine; its hard limit as it was, or
    `hard`. Wine's own server holds the Windows build's sockets, so only the native one starts
    so."""
    import resource

    def limit():
        if not COMMAND[0].endswith("wine-run.py"):
            _, was = resource.getrlimit(resource.RLIMIT_NOFILE)
            resource.setrlimit(resource.RLIMIT_NOFILE, (256, hard or was))
    return limit


@unittest.skipIf(os.name != "posix", "namespaces are Linux's")
class SweepTest(unittest.TestCase):
    """--procurar --ip over a /24 where some devices answer no discovery, only their servers:
    each named from what it says before any login, within the time limit and 2 s."""

    def setUp(self):
        spaces = namespaces.Namespaces(self)
        self.laptop, lan = spaces.site([a + "/24" for a, _ in GREETERS] +
                                       ["10.56.0.70/24", "10.56.0.151/24"])
        self.devices = []
        for address, words in GREETERS:
            device = ready(self, spaces, lan,
                           [sys.executable, GREETER, "--bind", address] + words)
            self.devices.append(device)
        onvif_camera(spaces, lan, "10.56.0.70", "--hardware", "DS-2CD2347G2")
        # A web server no one here wrote, serving an Intelbras page: Python's own.
        import socket
        import tempfile
        import time
        folder = tempfile.mkdtemp(prefix="pagina-")
        self.addCleanup(__import__("shutil").rmtree, folder, True)
        with open(os.path.join(folder, "index.html"), "w") as page:
            page.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                       "<title>Intelbras</title></head><body></body></html>\n")
        server = spaces.start(lan, [sys.executable, "-m", "http.server", "80", "--bind",
                                    "10.56.0.151", "--directory", folder],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(server.terminate)  # it reads no standard input: ended by its PID
        for _ in range(100):
            waited = subprocess.run(["ip", "netns", "exec", lan, sys.executable, "-c",
                                     "import socket; socket.create_connection(('10.56.0.151', 80))"],
                                    capture_output=True)
            if waited.returncode == 0:
                break
            time.sleep(0.1)
        self.command = namespaces.command_in(self, self.laptop, COMMAND)

    def sweep(self, descriptors):
        return subprocess.run(["ip", "netns", "exec", self.laptop] + self.command +
                              ["--procurar", "--ip", "10.56.0.0/24", "--tempo-limite", "2",
                               "--formato", "json"], capture_output=True, text=True, timeout=180,
                              preexec_fn=descriptors)

    @unittest.skipIf(COMMAND[0].endswith("wine-run.py"), "Windows has no descriptor limit")
    def test_a_system_that_allows_few_connections_gets_a_sweep_that_fits(self):
        done = self.sweep(few_descriptors(hard=256))
        # What fits is asked, and said; the ONVIF camera still answers the Probe.
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("rtspurl: aviso: o sistema deixa o rtspurl abrir só 256 arquivos e "
                      "conexões: a faixa é perguntada 61 endereços por vez", done.stderr)
        self.assertIn("10.56.0.70", [json.loads(line)["ip"] for line in done.stdout.splitlines()])

    def test_a_device_that_answers_only_its_servers_is_named(self):
        import time
        started = time.monotonic()
        done = self.sweep(few_descriptors())
        took = time.monotonic() - started
        self.assertEqual(done.returncode, 0, done.stderr)
        records = {r["ip"]: r for r in map(json.loads, done.stdout.splitlines())}
        seen = {ip: (r["protocolos"], r["fabricante"], r["serie"]) for ip, r in records.items()}
        self.assertEqual(seen, {
            "10.56.0.70": ("ONVIF, HTTP", "", ""),  # its streams are served elsewhere
            "10.56.0.140": ("RTSP", "Hikvision", ""),
            "10.56.0.141": ("RTSP", "Dahua", "4K02D8DPAZ1"),
            "10.56.0.142": ("RTSP, HTTP", "Xiongmai", ""),
            "10.56.0.143": ("RTSP, HTTP", "Intelbras", "INT0002"),
            "10.56.0.150": ("HTTP", "", ""),
            "10.56.0.151": ("HTTP", "Intelbras", ""),
        }, done.stdout)
        self.assertIn("não responde ao ONVIF", records["10.56.0.140"]["dica"])
        self.assertEqual(records["10.56.0.70"]["url"], "http://10.56.0.70/onvif/device_service")
        self.assertEqual(records["10.56.0.150"]["dica"], "")
        self.assertIn("rtspurl: dica: 10.56.0.141 (Dahua) é da Dahua pelo que os servidores dele "
                      "dizem, mas não responde ao ONVIF", done.stderr)
        # The whole /24, 248 addresses nobody holds among them, within the limit and 2 s.
        self.assertLess(took, 2 + 2 + WINE_START)
        logins = []
        for device in self.devices:
            device.stdin.close()
            logins.append(device.stdout.read().strip())
        self.assertEqual(logins, ["logins 0"] * len(self.devices))


@unittest.skipIf(os.name != "posix", "namespaces are Linux's")
class MakerFirstTest(unittest.TestCase):
    """--procurar --testar and --descobrir over what the search found: each device's own maker's
    address, for the channels it said it has, so that a device costs one login; a device that
    refuses it is offered no other."""

    # address, its maker's search, its RTSP server
    SITE = [
        ("10.56.0.64", ["--protocols", "sadp"], ["--login-user", "admin"]),
        # A recorder of 8 channels whose password is another.
        ("10.56.0.65", ["--protocols", "sadp", "--model", "DS-7608NI-K2", "--serial", "NVR1",
                        "--mac", "a4-14-37-00-00-02", "--channels", "8"], []),
        ("10.56.0.108", ["--protocols", "dhip", "--vendor", "Intelbras", "--serial", "INT1",
                         "--mac", "3c-ef-8c-00-00-03"], ["--login-user", "admin"]),
        # A maker the list does not hold.
        ("10.56.0.120", ["--protocols", "netip", "--serial", "XM1", "--mac", "00-12-41-00-00-04"],
         ["--rtsp-server", "H264DVR"]),
    ]

    ONVIF_CAMERA = "10.56.0.70"

    def setUp(self):
        spaces = self.spaces = namespaces.Namespaces(self)
        self.laptop, lan = self.lan_pair = spaces.site(
            [a + "/24" for a, _, _ in self.SITE] + [self.ONVIF_CAMERA + "/24"])
        self.servers = []
        for address, search, server in self.SITE:
            ready(self, spaces, lan, [sys.executable, MAKERS, "--bind", address] + search)
            rtsp = ready(self, spaces, lan,
                         [sys.executable, GREETER, "--bind", address, "--no-http"] + server)
            self.servers.append(rtsp)
        self.command = namespaces.command_in(self, self.laptop, COMMAND)

    def run_search(self, *words):
        return subprocess.run(
            ["ip", "netns", "exec", self.laptop] + self.command +
            ["--procurar", "--tempo-limite", "2", "--usuario", "admin", "--senha-env", "SENHA",
             "--formato", "json", *words],
            capture_output=True, text=True, timeout=180, env=dict(os.environ, SENHA="s3nha"))

    def logins(self):
        counts = []
        for server in self.servers:
            server.stdin.close()
            counts.append(server.stdout.read().strip())
        return counts

    def test_each_device_is_tested_on_its_makers_address_for_its_channels(self):
        done = self.run_search("--testar")
        self.assertEqual(done.returncode, 4, done.stderr)
        seen = [(r["ip"], r["fabricante"], r["canal"], r["resultado"])
                for r in map(json.loads, done.stdout.splitlines())]
        self.assertEqual(seen, [("10.56.0.64", "Hikvision", "1", "ok")] +
                         [("10.56.0.65", "Hikvision", str(c), "senha-recusada")
                          for c in range(1, 9)] +
                         [("10.56.0.108", "Intelbras", "1", "ok")], done.stdout)
        self.assertIn("rtspurl: aviso: 10.56.0.120: não disse de que fabricante da lista é",
                      done.stderr)
        # One login each; the recorder's other 7 channels are not offered the refused one.
        self.assertEqual(self.logins(), ["logins 1", "logins 1", "logins 1", "logins 0"])

    def test_onvif_asks_the_onvif_camera_and_tests_the_others_on_their_makers_addresses(self):
        # The whole site in one command: the camera that answers ONVIF gives its own addresses;
        # the others, their maker's, both streams of each channel, in the same columns.
        lan = self.lan_pair[1]
        onvif_camera(self.spaces, lan, self.ONVIF_CAMERA, "--join-group", "--no-snapshot",
                     password="s3nha")
        rtsp = ready(self, self.spaces, lan, [sys.executable, GREETER, "--bind",
                                              self.ONVIF_CAMERA, "--no-http", "--login-user",
                                              "admin"])
        self.servers.append(rtsp)
        done = self.run_search("--onvif", "--testar")
        self.assertEqual(done.returncode, 4, done.stderr)
        seen = [(r["fabricante"], r["perfil"], r["url_aparelho"], r["serie"], r["resultado"])
                for r in map(json.loads, done.stdout.splitlines())]
        onvif_streams = [("Emulador", p, f"rtsp://{self.ONVIF_CAMERA}:554/h264/ch1/{s}/av_stream",
                          "0001", "ok") for p, s in (("Principal", "main"), ("Secundário", "sub"))]
        hikvision = [("Hikvision", f"canal {c}, {s}",
                      f"rtsp://{ip}:554/h264/ch{c}/{token}/av_stream", serial, result)
                     for ip, serial, channels, result in (
                         ("10.56.0.64", "DS-2CD2143G2-I20210101AAWRF00000001", 1, "ok"),
                         ("10.56.0.65", "NVR1", 8, "senha-recusada"))
                     for c in range(1, channels + 1)
                     for s, token in (("primario", "main"), ("secundario", "sub"))]
        intelbras = [("Intelbras", f"canal 1, {s}", "rtsp://10.56.0.108:554/cam/realmonitor?"
                      f"channel=1&subtype={n}", "INT1", "ok")
                     for n, s in enumerate(("primario", "secundario"))]
        self.assertEqual(seen, onvif_streams + hikvision + intelbras, done.stdout)
        self.assertIn("rtspurl: aviso: 10.56.0.120: não respondeu ao ONVIF nem disse de que "
                      "fabricante da lista é: use --procurar --descobrir para ele", done.stderr)
        self.assertTrue(done.stderr.endswith(
            "rtspurl: 6 de 22 ok; 16 senha-recusada (15 não perguntados)\n"), done.stderr)
        # One login a stream where it is taken; the recorder that refuses it sees one.
        self.assertEqual(self.logins(), ["logins 2", "logins 1", "logins 2", "logins 0",
                                         "logins 2"])

    def test_a_device_of_no_maker_of_the_list_is_tried_with_every_maker(self):
        done = self.run_search("--descobrir")
        records = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual({r["ip"] for r in records if r["resultado"] == "ok"},
                         {"10.56.0.64", "10.56.0.108"}, done.stdout)
        tried = {r["fabricante"] for r in records if r["ip"] == "10.56.0.120"}
        self.assertEqual(len(tried), 6, done.stdout)
        self.assertEqual({r["fabricante"] for r in records if r["ip"] == "10.56.0.64"},
                         {"Hikvision"})
        # The refusing devices saw one login; the others one for each of their two streams.
        self.assertEqual(self.logins(), ["logins 2", "logins 1", "logins 2", "logins 1"])


@unittest.skipIf(os.name != "posix", "namespaces are Linux's")
class RogueReplyTest(unittest.TestCase):
    def test_a_description_on_another_host_is_not_fetched(self):
        # A rogue reply whose LOCATION points at another device's description: the search asks
        # each device only for its own.
        spaces = namespaces.Namespaces(self)
        laptop, lan = spaces.site(["10.56.0.200/24", "10.56.0.201/24"])
        for words in (["--bind", "10.56.0.201", "--http-port", "8080", "--model", "Alvo"],
                      ["--bind", "10.56.0.200", "--upnp-location",
                       "http://10.56.0.201:8080/desc.xml"]):
            ready(self, spaces, lan, [sys.executable, MAKERS, "--protocols", "upnp"] + words)
        done = search(self, laptop, "1", "json")
        self.assertEqual(done.returncode, 0, done.stderr)
        records = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual([(r["ip"], r["protocolos"], r["modelo"]) for r in records],
                         [("10.56.0.200", "UPnP", ""), ("10.56.0.201", "UPnP", "Alvo")])
        self.assertIn("rtspurl: aviso: 10.56.0.200: a descrição UPnP está em outro host "
                      "(10.56.0.201): não foi pedida\n", done.stderr)


    def test_a_description_that_never_ends_costs_its_bound(self):
        # Its web server trickles a byte at a time without end: the search ends its wait for it,
        # and the device is listed with what its answer said.
        import time
        spaces = namespaces.Namespaces(self)
        laptop, lan = spaces.site(["10.56.0.202/24"])
        ready(self, spaces, lan, [sys.executable, MAKERS, "--bind", "10.56.0.202", "--protocols",
                                  "upnp", "--endless-description"])
        command = namespaces.command_in(self, laptop, COMMAND)
        started = time.monotonic()
        done = search(self, laptop, "1", "json", command)
        took = time.monotonic() - started
        self.assertEqual(done.returncode, 0, done.stderr)
        [record] = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual((record["ip"], record["protocolos"], record["modelo"]),
                         ("10.56.0.202", "UPnP", ""))
        wine_start = 3 if COMMAND[0].endswith("wine-run.py") else 0
        self.assertLess(took, 1 + 0.4 + 1.5 + wine_start)


@unittest.skipIf(os.name != "posix", "namespaces are Linux's")
class OtherNetworkTest(unittest.TestCase):
    def test_a_device_on_another_network_is_found_with_which_to_change(self):
        # A camera fresh from the factory at its maker's address (192.168.1.64) on the cable of a
        # laptop on 10.56.0.0/24: its answer to the group still comes.
        spaces = namespaces.Namespaces(self)
        laptop, lan = spaces.site(["192.168.1.64/24"])
        ready(self, spaces, lan,
              [sys.executable, MAKERS, "--bind", "192.168.1.64", "--protocols", "sadp"])
        done = search(self, laptop, "1", "json")
        self.assertEqual(done.returncode, 0, done.stderr)
        [record] = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual(record["ip"], "192.168.1.64")
        self.assertIn("está em outra rede que a deste computador (placa eth1 10.56.0.1/24)",
                      record["dica"])


# Answers the DHIP search from each of many addresses, as a site of as many devices would: one
# socket an address, a little apart as devices answer.
MANY_DHIP = r'''
import json, socket, struct, sys, time
addresses = sys.argv[1:]
listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("", 37810))
listener.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton("239.255.255.251") + socket.inet_aton(addresses[0]))
senders = []
for address in addresses:
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((address, 0))
    senders.append((address, s))
print("ready", flush=True)
data, asker = listener.recvfrom(65535)
for i, (address, s) in enumerate(senders):
    body = json.dumps({"method": "client.notifyDevInfo", "params": {"deviceInfo": {
        "SerialNo": f"S{i}", "Mac": "02:00:%02x:%02x:%02x:01" % (i >> 16 & 255, i >> 8 & 255,
                                                                 i & 255),
        "IPv4Address": {"IPAddress": address}}}}).encode()
    s.sendto(struct.pack("<I4sIIIIII", 32, b"DHIP", 0, 0, len(body), 0, len(body), 0) + body,
             asker)
    if i % 64 == 63:
        time.sleep(0.005)
sys.stdin.read()
'''


@unittest.skipIf(os.name != "posix", "namespaces are Linux's")
class AnswersBoundTest(unittest.TestCase):
    def test_a_search_keeps_as_many_answers_as_its_bound(self):
        for count in (1024, 1025):
            with self.subTest(answers=count):
                spaces = namespaces.Namespaces(self)
                laptop, lan = spaces.make(f"pc{count}"), spaces.make(f"lan{count}")
                spaces.cable(laptop, "eth1", "10.56.0.1/16", lan, "10.56.0.2/16")
                addresses = [f"10.56.{4 + i // 250}.{1 + i % 250}" for i in range(count)]
                batch = "".join(f"addr add {a}/16 dev eth0\n" for a in addresses)
                subprocess.run(["ip", "-n", lan, "-batch", "-"], input=batch, text=True,
                               check=True)
                devices = ready(self, spaces, lan,
                                [sys.executable, "-c", MANY_DHIP] + addresses)
                done = search(self, laptop, "2", "csv")
                self.assertEqual(done.returncode, 0, done.stderr[-2000:])
                self.assertEqual(len(done.stdout.splitlines()), 1 + 1024)  # the header, then
                capped = "a busca parou em 1024 respostas: as outras ficaram de fora"
                self.assertEqual(capped in done.stderr, count > 1024, done.stderr[-2000:])
                self.assertTrue(done.stderr.endswith("rtspurl: 1024 aparelhos encontrados\n"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
