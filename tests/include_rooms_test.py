#!/usr/bin/env python3
"""The include check: the project's own tree passes, and each way of breaking the rooms' order
is refused with the file and line at fault."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
CHECK = ROOT / "tools" / "check_includes.py"


def run(src):
    return subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)


class IncludeRoomsTest(unittest.TestCase):
    def test_the_project_keeps_the_order(self):
        result = run(ROOT / "src")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_what_runs_back_up_is_named(self):
        cases = [
            # (file, its text, what the message must say)
            ("cli/sheets/csv_reader.cpp", '#include "cli/sheets/csv_reader.h"\n'
             '#include "cli/options.h"\n',
             'cli/sheets/csv_reader.cpp:2: cli/sheets includes "cli/options.h" of cli'),
            ("cli/output/record_writer.h", '#include "cli/addresses/request.h"\n',
             'cli/output/record_writer.h:1: cli/output includes "cli/addresses/request.h" of '
             'cli/addresses'),
            ("rtsp/probe.cpp", '#include "cli/system/environment.h"\n',
             'rtsp/probe.cpp:1: rtsp includes "cli/system/environment.h" of cli/system'),
            ("ui/generate_command.cpp", '#include "ui/win32/text.h"\n',
             'ui/generate_command.cpp:1: ui includes "ui/win32/text.h" of ui/win32'),
            ("url/compose_url.cpp", "#include <windows.h>\n",
             "url/compose_url.cpp:1: url builds on every platform but includes <windows.h>"),
            ("cli/addresses/x.cpp", '#include "nowhere/y.h"\n',
             'cli/addresses/x.cpp:1: includes "nowhere/y.h", which is in no room'),
            ("gadgets/z.cpp", "", "gadgets/z.cpp: in no room"),
        ]
        for path, text, message in cases:
            with self.subTest(path=path), tempfile.TemporaryDirectory() as tmp:
                file = pathlib.Path(tmp) / path
                file.parent.mkdir(parents=True)
                file.write_text(text, encoding="utf-8")
                result = run(tmp)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)

    def test_a_room_may_include_itself_and_what_is_below(self):
        with tempfile.TemporaryDirectory() as tmp:
            file = pathlib.Path(tmp) / "cli/testing/t.cpp"
            file.parent.mkdir(parents=True)
            file.write_text('#include "cli/testing/t.h"\n#include "cli/addresses/request.h"\n'
                            '#include "rtsp/probe.h"\n#include <vector>\n', encoding="utf-8")
            result = run(tmp)
            self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
