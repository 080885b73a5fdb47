#!/usr/bin/env python3
"""rtspurl's manual page read by man and its completion run by bash, against what the program
itself says: every option --help names is in both, the values it takes are offered.

Usage: manual_test.py MANUAL COMPLETION RTSPURL
"""
import os
import pathlib
import sys
import tempfile
import unittest

import manual_checks

MANUAL, COMPLETION = (os.path.abspath(a) for a in sys.argv[1:3])
RTSPURL = [os.path.abspath(sys.argv[3])]


class ManualTest(unittest.TestCase):
    def test_man_shows_every_section_and_option_without_a_warning(self):
        text, warnings, code = manual_checks.render_manual(MANUAL)
        self.assertEqual(code, 0, warnings)
        self.assertEqual(warnings, "")
        headings = [line for line in text.splitlines() if line and not line[0].isspace()]
        for section in manual_checks.SECTIONS:
            self.assertIn(section, headings)
        self.assertEqual([h for h in headings if h in manual_checks.SECTIONS],
                         manual_checks.SECTIONS)
        # No word broken at a line's end: an option cut there could not be copied.
        self.assertNotRegex(text, r"\w[\u2010-]\n")
        options = manual_checks.help_options(RTSPURL)
        self.assertIn("--fabricante", options)
        for option in options:
            # Whole, never split at a line's end, and with ASCII dashes to copy.
            self.assertRegex(text, rf"(?<![\w-]){option}(?![\w-])", option)
        version = manual_checks.subprocess.run(RTSPURL + ["--version"], capture_output=True,
                                               text=True, check=True).stdout.strip()
        self.assertIn(version, text.splitlines()[-1])
        self.assertIn("130", text)  # the last exit code

    def test_bash_offers_every_option_and_what_each_value_may_be(self):
        def complete(*words, **kw):
            return manual_checks.complete(["rtspurl", *words], script=COMPLETION, **kw)

        self.assertEqual(sorted(complete("--")), manual_checks.help_options(RTSPURL))
        names = manual_checks.short_names(RTSPURL)
        self.assertEqual(len(names), 6)
        self.assertEqual(complete("--fabricante", ""), names)
        self.assertEqual(complete("--fabricante", "moto"),
                         [n for n in names if n.startswith("moto")])
        self.assertEqual(complete("--fabricante=hik"), ["hikvision"])  # the value after '='
        self.assertEqual(complete("--fab"), ["--fabricante"])
        self.assertEqual(complete("--bom=--fab"), [])  # a switch takes no value, nor an option
        self.assertIn("go2rtc", complete("--formato", ""))
        self.assertEqual(complete("--transporte", ""), ["auto", "tcp", "udp"])
        # ';' would end the command: it is typed, not offered.
        self.assertEqual(sorted(complete("--separador", "")), [",", "tab"])
        self.assertEqual(complete("--ip", ""), [])
        env = dict(os.environ, RTSPURL_SENHA_TESTE="x")
        self.assertIn("RTSPURL_SENHA_TESTE", complete("--senha-env", "RTSPURL_S", env=env))
        with tempfile.TemporaryDirectory() as tmp:
            (pathlib.Path(tmp) / "aparelhos.csv").write_text("x")
            (pathlib.Path(tmp) / "fotos").mkdir()
            self.assertEqual(sorted(complete("--csv", "", cwd=tmp)), ["aparelhos.csv", "fotos"])
            self.assertEqual(complete("--fotos", "", cwd=tmp), ["fotos"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
