#!/usr/bin/python3
"""rtspurl's configs for go2rtc, Frigate and MediaMTX read back as those tools read them: the
YAML by PyYAML, each tool's documented structure checked; every address by Go's net/url (go2rtc
and MediaMTX are Go, and Frigate's streams pass through go2rtc); Frigate's input paths through
Python's str.format, which Frigate runs on each of them; go2rtc's ${VAR} expanded in the text
before the YAML is read, as go2rtc does.

Usage: config_formats_test.py --emulator DEVICE_EMULATOR [--] [RUNNER...] RTSPURL
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import yaml

import program_arguments
import rtsp_emulator
import wine_notices  # noqa: F401  (before any program starts)

parser = program_arguments.parser()
ARGS, COMMAND = program_arguments.parse(parser)
HERE = os.path.dirname(os.path.abspath(__file__))
# What players and Go's parser split an address at, and what Frigate's format reads.
HOSTILE = "p@ss:w/rd#?%41 {x} çã"
NAME = {"go2rtc": r"^[a-z0-9_]+$", "mediamtx": r"^[a-z0-9_]+$",
        # Frigate's own check of a camera's name
        "frigate": r"^[a-zA-Z0-9_-]+$"}


def rtspurl(*args, password=HOSTILE, stdin=None, expect=0, test=None):
    done = subprocess.run(COMMAND + list(args), input=stdin, capture_output=True, timeout=180,
                          env=dict(os.environ, SENHA=password, LC_ALL="C.UTF-8"))
    if test is not None:
        test.assertEqual(done.returncode, expect, done.stderr.decode("utf-8", "replace"))
    return done.stdout.decode("utf-8")


def go_reads(addresses):
    """(user, password, host) per address, as Go's net/url reads it."""
    with tempfile.TemporaryDirectory() as cache:
        done = subprocess.run(["go", "run", os.path.join(HERE, "go_url_reader.go")],
                              input="\n".join(addresses) + "\n", capture_output=True, text=True,
                              env=dict(os.environ, GOCACHE=cache, GO111MODULE="off"),
                              timeout=120)
    if done.returncode != 0:
        raise AssertionError("go run failed: " + done.stderr)
    return [tuple(line.split("\t")) if line != "error" else None
            for line in done.stdout.splitlines()]


def streams_of(tool, config):
    """{name: [(address, roles)]} from a config, checked for the tool's documented structure."""
    section = {"go2rtc": "streams", "frigate": "cameras", "mediamtx": "paths"}[tool]
    assert list(config) == [section], config
    out = {}
    for name, entry in (config[section] or {}).items():
        assert isinstance(name, str) and re.match(NAME[tool], name), name
        if tool == "go2rtc":
            assert isinstance(entry, str), entry
            out[name] = [(entry, None)]
        elif tool == "mediamtx":
            assert list(entry) == ["source"], entry
            out[name] = [(entry["source"], None)]
        else:
            assert list(entry) == ["ffmpeg"] and list(entry["ffmpeg"]) == ["inputs"], entry
            inputs = entry["ffmpeg"]["inputs"]
            assert all(sorted(i) == ["path", "roles"] for i in inputs), inputs
            # Frigate: each camera exactly one input to detect on, at most one to record.
            roles = [r for i in inputs for r in i["roles"]]
            assert roles.count("detect") == 1 and roles.count("record") <= 1, roles
            out[name] = [(i["path"].format(**os.environ), i["roles"]) for i in inputs]
    return out


@unittest.skipIf(shutil.which("go") is None, "no Go (Debian's golang-go)")
class ConfigsTest(unittest.TestCase):
    def test_each_tool_reads_every_address_with_the_login_as_typed(self):
        expected = rtspurl("--fabricante", "hikvision", "--ip", "10.0.0.5", "--usuario", "ad:m@n",
                           "--canal", "1-2", "--stream", "ambos", "--senha-env", "SENHA",
                           "--codificar", test=self).split()
        for tool in ("go2rtc", "frigate", "mediamtx"):
            with self.subTest(tool=tool):
                text = rtspurl("--fabricante", "hikvision", "--ip", "10.0.0.5", "--usuario",
                               "ad:m@n", "--canal", "1-2", "--stream", "ambos", "--senha-env",
                               "SENHA", "--formato", tool, test=self)
                streams = streams_of(tool, yaml.safe_load(text))
                addresses = [a for entries in streams.values() for a, _ in entries]
                # The very addresses --codificar writes, in the order they were asked for.
                self.assertEqual(addresses, expected)
                self.assertEqual(go_reads(addresses),
                                 [("ad:m@n", HOSTILE, "10.0.0.5:554")] * 4)
                if tool == "frigate":  # one camera a channel: main records, sub detects
                    self.assertEqual(list(streams), ["hikvision_10_0_0_5_1",
                                                     "hikvision_10_0_0_5_2"])
                    self.assertEqual([roles for _, roles in streams["hikvision_10_0_0_5_1"]],
                                     [["record"], ["detect"]])
                else:
                    self.assertEqual(list(streams), [
                        "hikvision_10_0_0_5_1", "hikvision_10_0_0_5_1_sub",
                        "hikvision_10_0_0_5_2", "hikvision_10_0_0_5_2_sub"])

    def test_frigate_reads_braces_in_a_path_as_they_are(self):
        text = rtspurl("--fabricante", "hikvision", "--ip", "h", "--usuario", "u", "--canal",
                       "{1}", "--senha-env", "SENHA", "--formato", "frigate", test=self)
        [[(address, roles)]] = streams_of("frigate", yaml.safe_load(text)).values()
        self.assertIn("/h264/ch{1}/main/", address)
        self.assertEqual(roles, ["detect", "record"])  # one stream does both

    def test_names_from_the_list_fit_each_tool_and_are_unique(self):
        sheet = ("fabricante,ip,canal,nome\r\nhikvision,10.0.0.1,1,Câmera do Portão\r\n"
                 "hikvision,10.0.0.2,1,Câmera do Portão\r\nintelbras,10.0.0.3,2,\r\n"
                 # a name that is one already made unique: made unique in its turn
                 "motorola-cam-ip,10.0.0.4,,Câmera do Portão canal 1 2\r\n").encode()
        for tool in ("go2rtc", "frigate", "mediamtx"):
            with self.subTest(tool=tool):
                text = rtspurl("--csv", "-", "--usuario", "u", "--senha-env", "SENHA",
                               "--formato", tool, stdin=sheet, test=self)
                self.assertEqual(list(streams_of(tool, yaml.safe_load(text))), [
                    "camera_do_portao_canal_1", "camera_do_portao_canal_1_2",
                    "intelbras_10_0_0_3_2", "camera_do_portao_canal_1_2_2"])

    def test_the_password_variable_is_what_each_tool_expands(self):
        secret = "s3:n/h@#"
        encoded = "s3%3An%2Fh%40%23"  # a variable's value goes in as it is: encoded by the user
        go2rtc = rtspurl("--fabricante", "intelbras", "--ip", "10.0.0.7", "--usuario", "admin",
                         "--canal", "3", "--senha-variavel", "CAMERAS", "--formato", "go2rtc",
                         test=self)
        self.assertNotIn(secret, go2rtc)
        expanded = go2rtc.replace("${CAMERAS}", encoded)  # go2rtc: in the text, before YAML
        [address] = [a for [(a, _)] in streams_of("go2rtc", yaml.safe_load(expanded)).values()]
        self.assertEqual(go_reads([address]), [("admin", secret, "10.0.0.7:554")])
        frigate = rtspurl("--fabricante", "intelbras", "--ip", "10.0.0.7", "--usuario", "admin",
                          "--canal", "3", "--senha-variavel", "FRIGATE_CAMERAS", "--formato",
                          "frigate", test=self)
        os.environ["FRIGATE_CAMERAS"] = encoded
        try:
            [[(address, _)]] = streams_of("frigate", yaml.safe_load(frigate)).values()
        finally:
            del os.environ["FRIGATE_CAMERAS"]
        self.assertEqual(go_reads([address]), [("admin", secret, "10.0.0.7:554")])

    def test_discovery_s_config_holds_the_variable_not_the_password(self):
        device = rtsp_emulator.Emulator(ARGS.emulator, "C", "admin", HOSTILE)
        self.addCleanup(device.stop)
        camera = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "onvif_emulator.py"), "--user", "admin",
             "--password", HOSTILE, "--rtsp-port", device.port], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(camera.wait, 30)
        self.addCleanup(camera.stdout.close)
        self.addCleanup(camera.stdin.close)
        port = camera.stdout.readline().strip()
        text = rtspurl("--descobrir", "--ip", "127.0.0.1", "--porta", device.port,
                       "--porta-onvif", port, "--usuario", "admin", "--senha-env", "SENHA",
                       "--canal", "1", "--senha-variavel", "CAMERAS", "--formato", "go2rtc",
                       test=self)
        streams = streams_of("go2rtc", yaml.safe_load(text))
        self.assertEqual(len(streams), 4)  # the device's two own, and the maker's two
        self.assertTrue(all("${CAMERAS}@" in a for [(a, _)] in streams.values()), streams)
        self.assertNotIn("p%40ss", text)

    def test_after_a_test_only_what_played(self):
        device = rtsp_emulator.Emulator(ARGS.emulator, "B", "admin", "s3nha", channel="1")
        self.addCleanup(device.stop)
        text = rtspurl("--fabricante", "intelbras", "--ip", "127.0.0.1", "--porta", device.port,
                       "--usuario", "admin", "--canal", "1-2", "--stream", "ambos", "--senha-env",
                       "SENHA", "--testar", "--formato", "frigate", password="s3nha", expect=4,
                       test=self)
        streams = streams_of("frigate", yaml.safe_load(text))
        self.assertEqual(list(streams), [f"intelbras_127_0_0_1_{device.port}_1"])
        self.assertEqual([a.split("@")[1] for a, _ in streams[f"intelbras_127_0_0_1_{device.port}_1"]],
                         [f"127.0.0.1:{device.port}/cam/realmonitor?channel=1&subtype={s}"
                          for s in (0, 1)])

    def test_a_device_s_own_profiles_are_its_main_and_sub_streams(self):
        camera = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "onvif_emulator.py"), "--user", "admin",
             "--password", HOSTILE, "--rtsp-port", "554"], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(camera.wait, 30)
        self.addCleanup(camera.stdout.close)
        self.addCleanup(camera.stdin.close)
        port = camera.stdout.readline().strip()
        text = rtspurl("--onvif", "--ip", "127.0.0.1", "--porta-onvif", port, "--usuario",
                       "admin", "--senha-env", "SENHA", "--formato", "frigate", test=self)
        [(name, inputs)] = streams_of("frigate", yaml.safe_load(text)).items()
        self.assertEqual([(a.rsplit("/", 2)[1], roles) for a, roles in inputs],
                         [("main", ["record"]), ("sub", ["detect"])])
        self.assertEqual(go_reads([a for a, _ in inputs]), [("admin", HOSTILE, "127.0.0.1:554")] * 2)

    def test_a_device_s_address_is_never_read_otherwise_than_it_gave_it(self):
        # A device's address holding "${FRIGATE_MQTT_PASSWORD}" (go2rtc would fill it from its
        # own environment and send that secret to the device) and letters past ASCII: escaped
        # in the configs, kept as given in JSON.
        camera = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "onvif_emulator.py"), "--user", "admin",
             "--password", HOSTILE, "--rtsp-port", "554", "--bad-uri", "expanding"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(camera.wait, 30)
        self.addCleanup(camera.stdout.close)
        self.addCleanup(camera.stdin.close)
        port = camera.stdout.readline().strip()
        ask = ["--onvif", "--ip", "127.0.0.1", "--porta-onvif", port, "--usuario", "admin",
               "--senha-env", "SENHA"]
        given = "rtsp://127.0.0.1:554/h264/ch1/${FRIGATE_MQTT_PASSWORD}/câmera/main"
        import json
        [first, _] = [json.loads(line) for line in
                      rtspurl(*ask, "--formato", "json", test=self).splitlines()]
        self.assertEqual(first["url_aparelho"], given)
        os.environ["FRIGATE_MQTT_PASSWORD"] = "segredo-do-mqtt"
        try:
            for tool in ("go2rtc", "frigate", "mediamtx"):
                with self.subTest(tool=tool):
                    text = rtspurl(*ask, "--formato", tool, test=self)
                    self.assertTrue(text.isascii(), text)
                    # go2rtc expands its variables in the text before reading the YAML.
                    expanded = re.sub(r"\$\{(\w+)\}", lambda m: os.environ.get(m[1], ""), text)
                    addresses = [a for entries in streams_of(tool, yaml.safe_load(expanded))
                                 .values() for a, _ in entries]
                    self.assertEqual(len(addresses), 2)
                    self.assertTrue(all("segredo-do-mqtt" not in a for a in addresses), addresses)
                    self.assertEqual(addresses[0].split("@", 1)[1],
                                     "127.0.0.1:554/h264/ch1/%24{FRIGATE_MQTT_PASSWORD}/c%C3%A2mera/"
                                     "main")
                    self.assertEqual(go_reads(addresses[:1]),
                                     [("admin", HOSTILE, "127.0.0.1:554")])
        finally:
            del os.environ["FRIGATE_MQTT_PASSWORD"]

    def test_a_config_of_nothing_is_still_one(self):
        sheet = b"fabricante,ip\r\nnenhum,10.0.0.1\r\n"
        for tool in ("go2rtc", "frigate", "mediamtx"):
            with self.subTest(tool=tool):
                text = rtspurl("--csv", "-", "--formato", tool, stdin=sheet, expect=1, test=self)
                self.assertEqual(streams_of(tool, yaml.safe_load(text)), {})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
