#!/usr/bin/env python3
"""The window never opens a connection: GeradorURL.exe imports no socket or HTTP library, while
rtspurl.exe, which may, does (so the check is seen to find one).

Usage: imports_test.py OBJDUMP GERADORURL_EXE RTSPURL_EXE
"""
import re
import subprocess
import sys
import unittest

OBJDUMP, WINDOW, CLI = sys.argv[1:4]
NETWORK = {"ws2_32.dll", "wsock32.dll", "mswsock.dll", "winhttp.dll", "wininet.dll",
           "iphlpapi.dll", "dnsapi.dll", "urlmon.dll"}


def imports(exe):
    listing = subprocess.run([OBJDUMP, "-p", exe], capture_output=True, text=True,
                             check=True).stdout
    return {name.lower() for name in re.findall(r"DLL Name: (\S+)", listing)}


class ImportsTest(unittest.TestCase):
    def test_the_window_imports_no_network_library(self):
        found = imports(WINDOW)
        self.assertIn("user32.dll", found)  # the table was read
        self.assertEqual(found & NETWORK, set())

    def test_rtspurl_imports_winsock(self):
        self.assertIn("ws2_32.dll", imports(CLI))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
