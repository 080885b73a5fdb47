#!/usr/bin/env python3
"""cmake/wine-run.py against a stand-in for wine: randomization off, a start that fails in Wine's
own start-up made again at most twice and counted, a program that ran never started again.

Usage: wine_run_test.py WINE_RUN_PY
"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

WINE_RUN = os.path.abspath(sys.argv.pop(1))

# Stands in for wine: each start counted in $FAKE_DIR/starts; the first $FAIL_STARTS starts fail
# the way $FAILURE says, later ones print what the program would and exit 0.
FAKE_WINE = r"""#!/bin/bash
n=$(( $(cat "$FAKE_DIR/starts" 2>/dev/null || echo 0) + 1 ))
echo $n >"$FAKE_DIR/starts"
cat /proc/self/personality >"$FAKE_DIR/personality"
if [ "$n" -le "$FAIL_STARTS" ]; then
  case "$FAILURE" in
    teb) echo "0024:err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018" >&2; exit 1 ;;
    loader) echo "wine: could not load kernel32.dll, status c0000135" >&2; exit 1 ;;
    program) echo "rtspurl: erro: the program ran" >&2; exit 3 ;;
    program-after-teb-line) echo "0024:err:virtual:virtual_alloc_first_teb x" >&2; echo "the program ran" >&2; exit 3 ;;
    other-wine-error) echo "0024:err:module:import_dll Library x.dll not found" >&2; exit 1 ;;
  esac
fi
echo "output of $*"
"""

ADDR_NO_RANDOMIZE = 0x0040000


class WineRunTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        bin_dir = os.path.join(self.dir.name, "bin")
        os.mkdir(bin_dir)
        fake = os.path.join(bin_dir, "wine")
        with open(fake, "w") as f:
            f.write(FAKE_WINE)
        os.chmod(fake, stat.S_IRWXU)
        self.logs = os.path.join(self.dir.name, "logs")
        self.env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"],
                        FAKE_DIR=self.dir.name)
        self.env.pop("WINE_RUN_NOTICES", None)

    def tearDown(self):
        self.dir.cleanup()

    def run_program(self, failure, fail_starts, notices=None):
        env = dict(self.env, FAILURE=failure, FAIL_STARTS=str(fail_starts))
        if notices:
            env["WINE_RUN_NOTICES"] = notices
        done = subprocess.run([WINE_RUN, os.path.join(self.dir.name, "prefix"), self.logs,
                               "prog.exe", "--x"], env=env, capture_output=True, text=True,
                              timeout=60)
        with open(os.path.join(self.dir.name, "starts")) as f:
            starts = int(f.read())
        return done, starts

    def retries_counted(self):
        path = os.path.join(self.logs, "retries.log")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return f.read().splitlines()

    def test_wine_runs_without_address_space_randomization(self):
        done, _ = self.run_program("none", 0)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(self.dir.name, "personality")) as f:
            self.assertTrue(int(f.read(), 16) & ADDR_NO_RANDOMIZE)

    def test_which_failures_are_started_again(self):
        cases = [  # failure, failing starts, exit code, starts, retries counted
            ("teb", 1, 0, 2, 1),
            ("teb", 2, 0, 3, 2),
            ("loader", 1, 0, 2, 1),
            ("teb", 3, 1, 3, 2),  # at most twice
            ("program", 1, 3, 1, 0),  # the program ran: never again
            ("program-after-teb-line", 1, 3, 1, 0),
            ("other-wine-error", 1, 1, 1, 0),
        ]
        for failure, fail_starts, code, starts, retries in cases:
            with self.subTest(failure=failure, fail_starts=fail_starts):
                self.tearDown()
                self.setUp()
                done, started = self.run_program(failure, fail_starts)
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertEqual(started, starts)
                counted = self.retries_counted()
                self.assertEqual(len(counted), retries, counted)
                said = [line for line in done.stderr.splitlines() if "retry" in line]
                self.assertEqual(said, counted)
                if code == 0:  # the program's output once, from the start that ran
                    self.assertEqual(done.stdout, "output of prog.exe --x\n")
                if failure == "teb" and retries:
                    self.assertIn("failed to map the shared user data", counted[0])
                    self.assertIn(f"retry 1 of 2", counted[0])

    def test_notices_go_to_the_file_a_caller_names(self):
        notices = os.path.join(self.dir.name, "notices")
        done, _ = self.run_program("teb", 1, notices=notices)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stderr, "")  # the program's standard error stays its own
        with open(notices) as f:
            self.assertEqual(f.read().splitlines(), self.retries_counted())

    def test_a_silent_failure_shows_wines_log(self):
        done, _ = self.run_program("other-wine-error", 1)
        self.assertIn("prog ended with 1 and nothing on standard error", done.stderr)
        self.assertIn("import_dll Library x.dll not found", done.stderr)


if __name__ == "__main__":
    unittest.main()
