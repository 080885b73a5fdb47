#!/usr/bin/env python3
"""The README's and --help's examples that ask a device (--testar, --procurar, --onvif), run as
they are written, against device emulators at the very addresses they name: a laptop whose card
eth0 (192.168.1.10) is cabled to a network holding the recorder 192.168.1.108 and the camera
192.168.1.64, each a network namespace of the test's own. What the README shows after an example
must come out of it, so that the documentation cannot drift from the program.

Usage: readme_examples_test.py --emulator DEVICE_EMULATOR [--] RTSPURL
"""
import fcntl
import os
import re
import select
import shlex
import shutil
import subprocess
import sys
import tempfile
import termios
import unittest

import namespaces
import program_arguments

parser = program_arguments.parser()
ARGS, COMMAND = program_arguments.parse(parser)
HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(HERE, os.pardir, "README.md")
PASSWORD = "s3nha"  # the one the README sets
EXIT_NOT_OK = 4  # the exit-code table's "an address did not open"
ASKS_A_DEVICE = {"--testar", "--procurar", "--onvif", "--descobrir"}


def asks_a_device(command):
    return bool(ASKS_A_DEVICE & set(shlex.split(command)))


def readme_tasks():
    """(commands, shown): each sh block's commands that ask a device, and the lines of the plain
    block right after it ("..." left out), which the README shows as their output."""
    blocks = []  # (language, lines, whether prose came between it and the block before)
    language, lines, prose = None, [], False
    with open(README, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("```"):
                if language is None:
                    language, lines = line[3:] or "-", []
                else:
                    blocks.append((language, lines, prose))
                    language, prose = None, False
            elif language is not None:
                lines.append(line)
            elif line.strip():
                prose = True
    tasks = []
    for i, (language, lines, _) in enumerate(blocks):
        commands = [line.split("  #")[0] for line in lines
                    if line.startswith("rtspurl ") and asks_a_device(line)]
        if language != "sh" or not commands:
            continue
        after = blocks[i + 1] if i + 1 < len(blocks) else None
        shown = after[1] if after and after[0] == "-" and not after[2] else []
        tasks.append((commands, [line for line in shown if line != "..."]))
    return tasks


def masked(line):
    return re.sub(r"\b\d+,\d+ s\b", "N s", line)  # how long an address took to answer


@unittest.skipIf(shutil.which("ip") is None, "no ip (Debian's iproute2)")
class ReadmeExamplesTest(unittest.TestCase):
    def setUp(self):
        spaces = namespaces.Namespaces(self)
        self.laptop = spaces.make("pc")
        site = spaces.make("site")
        spaces.cable(self.laptop, "eth0", "192.168.1.10/24", site, "192.168.1.64/24",
                     "192.168.1.65/24", "192.168.1.108/24")
        # The recorder: Intelbras's address, 15 of its 16 channels recorded; the camera: its
        # ONVIF service on 80, its two streams on 554.
        # The streams at the sizes the camera's ONVIF profiles claim.
        for bind, layout, channels, sizes in (("192.168.1.108:554", "B", "1-15", "1280x720"),
                                              ("192.168.1.64:554", "C", "1", "1920x1080,640x360")):
            device = spaces.start(site, [ARGS.emulator, "--size", sizes, "--bind", bind, layout,
                                         "admin", PASSWORD, channels, "300"],
                                  stdout=subprocess.PIPE, text=True)
            self.assertTrue(device.stdout.readline().startswith("port "))
        camera = spaces.start(site, [
            sys.executable, os.path.join(HERE, "onvif_emulator.py"), "--user", "admin",
            "--password", PASSWORD, "--rtsp-port", "554", "--http-port", "80", "--bind",
            "192.168.1.64", "--discovery", "--join-group", "--hardware", "DS-2CD2143G2"],
            stdout=subprocess.PIPE, text=True)
        self.assertEqual(camera.stdout.readline().strip(), "80")
        # What the makers' own searches find: the camera again (Hikvision's SADP), a camera
        # fresh from the factory, and the recorder on Dahua's search, as Intelbras builds them.
        for words in (["--bind", "192.168.1.64", "--protocols", "sadp", "--model",
                       "DS-2CD2143G2-I", "--mac", "a4-14-37-12-34-56"],
                      ["--bind", "192.168.1.65", "--protocols", "sadp", "--model",
                       "DS-2CD1043G2-I", "--serial", "DS-2CD1043G2-I20240101AAWRK00000002",
                       "--mac", "a4-14-37-65-43-21", "--not-activated"],
                      ["--bind", "192.168.1.108", "--protocols", "dhip", "--vendor", "Intelbras",
                       "--model", "MHDX 1116", "--serial", "ABC1234567890", "--mac",
                       "3c-ef-8c-10-20-30", "--channels", "16"]):
            device = spaces.start(site, [sys.executable,
                                         os.path.join(HERE, "maker_discovery_emulator.py")] +
                                  words, stdout=subprocess.PIPE, text=True)
            self.assertEqual(device.stdout.readline().strip(), "ready")

    def run_example(self, command):
        """Runs the command on the laptop as a user would: SENHA set as the README says, and a
        terminal to type the password into when it asks. (exit code, stdout and stderr lines)"""
        # "> file" is the shell's: the output is looked at here instead. The files an example
        # reads are the repository's; those it writes (--fotos) go to a folder of the test's.
        words = shlex.split(command.split(" >")[0])
        self.assertEqual(words[0], "rtspurl")
        words = [os.path.join(HERE, os.pardir, w) if w.startswith("exemplos/") else w
                 for w in words]
        argv = ["ip", "netns", "exec", self.laptop] + COMMAND + words[1:]
        env = dict(os.environ, SENHA=PASSWORD, LC_ALL="C.UTF-8")
        work = tempfile.mkdtemp(prefix="readme-example-")
        self.addCleanup(shutil.rmtree, work, True)
        if "--perguntar-senha" not in words:
            done = subprocess.run(argv, capture_output=True, env=env, stdin=subprocess.DEVNULL,
                                  timeout=120, cwd=work)
            return done.returncode, done.stdout.decode(), done.stderr.decode()
        master, terminal = os.openpty()

        def own_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        process = subprocess.Popen(argv, stdin=terminal, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=env, start_new_session=True,
                                   preexec_fn=own_terminal, cwd=work)
        os.close(terminal)
        prompt = b""
        while b"Senha:" not in prompt:  # typed once it asks, as a person would
            ready, _, _ = select.select([master], [], [], 30)
            self.assertTrue(ready, f"{command}: no password prompt")
            prompt += os.read(master, 1024)
        os.write(master, PASSWORD.encode() + b"\n")
        out, err = process.communicate(timeout=120)
        os.close(master)
        return process.returncode, out.decode(), err.decode()

    def test_the_readme_shows_what_its_examples_print(self):
        tasks = readme_tasks()
        # test the addresses; find and ask the devices; the whole job
        self.assertGreaterEqual(len(tasks), 3)
        for commands, shown in tasks:
            with self.subTest(commands=commands):
                printed = []
                for command in commands:
                    code, out, err = self.run_example(command)
                    self.assertIn(code, (0, EXIT_NOT_OK), f"{command}:\n{out}{err}")
                    printed += out.splitlines() + err.splitlines()
                    self.assertTrue(out, f"{command} wrote nothing:\n{err}")
                for line in shown:
                    self.assertIn(masked(line), [masked(p) for p in printed],
                                  "\n".join(printed))

    def test_the_help_examples_that_ask_a_device_end_ok(self):
        help_text = subprocess.run(COMMAND + ["--help"], capture_output=True, text=True).stdout
        commands = [line.strip() for line in help_text.splitlines()
                    if line.startswith("  rtspurl ") and asks_a_device(line)]
        self.assertGreaterEqual(len(commands), 2)
        for command in commands:
            with self.subTest(command=command):
                code, out, err = self.run_example(command)
                self.assertIn(code, (0, EXIT_NOT_OK), f"{command}:\n{out}{err}")
                verdicts = [line.split("\t")[-2] for line in out.splitlines()]
                self.assertIn("ok", verdicts, out + err)
                self.assertEqual(code == 0, set(verdicts) == {"ok"}, out + err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
