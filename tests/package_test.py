#!/usr/bin/env python3
"""The packages as users get them: the Debian package unpacked into a scratch root (and, with
--install, installed with dpkg and removed again), `cmake --install` into a scratch prefix, and
the Windows zip unpacked, its sums checked and its rtspurl.exe run under Wine.

Usage: package_test.py --release-build DIR --windows-build DIR [--install]

The version is the one CMake gave both builds; the packages are looked for under the names it
makes them.
"""
import argparse
import gzip
import hashlib
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

import manual_checks

ROOT = pathlib.Path(__file__).resolve().parent.parent
parser = argparse.ArgumentParser()
parser.add_argument("--release-build", required=True)
parser.add_argument("--windows-build", required=True)
parser.add_argument("--install", action="store_true", help="also dpkg -i and dpkg -r (as root)")
ARGS = parser.parse_args()


def packaged_version(build):
    """The version CMake wrote into a build's CPack configuration."""
    text = (pathlib.Path(build) / "CPackConfig.cmake").read_text()
    return re.search(r'set\(CPACK_PACKAGE_VERSION "([^"]+)"\)', text).group(1)


ARGS.version = packaged_version(ARGS.release_build)
assert packaged_version(ARGS.windows_build) == ARGS.version, "two versions in one tree"
ARGS.release_build = os.path.abspath(ARGS.release_build)
ARGS.deb = os.path.join(ARGS.release_build, f"rtspurl_{ARGS.version}_amd64.deb")
ARGS.zip = os.path.abspath(os.path.join(ARGS.windows_build,
                                        f"GeradorURL-{ARGS.version}-windows-x64.zip"))
ARGS.wine_prefix = os.path.abspath(os.path.join(ARGS.windows_build, "wine-prefix"))

# What each package holds, beside its folders.
DEB_FILES = {
    "usr/bin/rtspurl",
    "usr/share/man/man1/rtspurl.1.gz",
    "usr/share/bash-completion/completions/rtspurl",
    "usr/share/doc/rtspurl/copyright",
    "usr/share/doc/rtspurl/changelog.gz",
}
ZIP_TOP = f"GeradorURL-{ARGS.version}-windows-x64/"
# The programs, the README, the sums, and every example the source tree has.
ZIP_FILES = {"GeradorURL.exe", "rtspurl.exe", "LEIA-ME.txt", "SHA256SUMS.txt"} | {
    "exemplos/" + p.name for p in (ROOT / "exemplos").iterdir()}


def run(*args, **kw):
    kw.setdefault("capture_output", True)
    kw.setdefault("text", True)
    kw.setdefault("timeout", 300)
    return subprocess.run(list(args), **kw)


def files_under(root):
    return {p.relative_to(root).as_posix() for p in pathlib.Path(root).rglob("*") if p.is_file()}


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.root = pathlib.Path(cls.tmp.name) / "root"
        done = run("dpkg-deb", "-x", ARGS.deb, str(cls.root))
        assert done.returncode == 0, done.stderr

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        return run("dpkg-deb", "-f", ARGS.deb, name, check=True).stdout.strip()

    def test_named_and_described_as_debian_expects(self):
        self.assertEqual(self.field("Package"), "rtspurl")
        self.assertEqual(self.field("Version"), ARGS.version)
        self.assertEqual(self.field("Architecture"), "amd64")
        # The libraries the binary links, as dpkg-shlibdeps names their packages.
        depends = self.field("Depends")
        for package in ("libc6", "libexpat1", "libnettle8", "libstdc++6"):
            self.assertRegex(depends, rf"(^|, ){re.escape(package)}( |,|$)")
        self.assertEqual(files_under(self.root), DEB_FILES)

    def test_lintian_finds_no_error_or_warning(self):
        done = run("lintian", "--fail-on", "error,warning", ARGS.deb)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotRegex(done.stdout, r"(?m)^[EW]: ")

    def test_the_unpacked_program_page_and_completion_work(self):
        rtspurl = [str(self.root / "usr/bin/rtspurl")]
        done = run(*rtspurl, "--version", cwd="/")
        self.assertEqual(done.stdout, f"rtspurl {ARGS.version}\n")
        with gzip.open(self.root / "usr/share/man/man1/rtspurl.1.gz") as page:
            self.assertIn(f'"rtspurl {ARGS.version}"'.encode(), page.read())
        text, warnings, code = manual_checks.render_manual(
            self.root / "usr/share/man/man1/rtspurl.1.gz")
        self.assertEqual((code, warnings), (0, ""))
        for option in manual_checks.help_options(rtspurl):
            self.assertRegex(text, rf"(?<![\w-]){option}(?![\w-])")
        offered = manual_checks.complete(
            ["rtspurl", "--fabricante", ""],
            script=self.root / "usr/share/bash-completion/completions/rtspurl")
        self.assertEqual(offered, manual_checks.short_names(rtspurl))
        copyright_text = (self.root / "usr/share/doc/rtspurl/copyright").read_text()
        self.assertTrue(copyright_text.startswith("Format: "))

    @unittest.skipUnless(ARGS.install, "dpkg -i only where asked (CI, as root)")
    def test_installed_with_dpkg_it_is_on_path_with_its_manual_and_completion(self):
        known = run("dpkg-query", "-W", "-f", "${Status}", "rtspurl")
        if "installed" in known.stdout:
            self.skipTest("an rtspurl is already installed here: left as it is")
        done = run("dpkg", "-i", ARGS.deb)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        try:
            path = shutil.which("rtspurl", path="/usr/local/bin:/usr/bin:/bin")
            self.assertEqual(path, "/usr/bin/rtspurl")
            with tempfile.TemporaryDirectory() as elsewhere:
                version = run("rtspurl", "--version", cwd=elsewhere,
                              env=dict(os.environ, PATH="/usr/bin:/bin"))
            self.assertEqual(version.stdout, f"rtspurl {ARGS.version}\n")
            located = run("man", "-w", "rtspurl", env=dict(os.environ, MANPATH=""))
            self.assertEqual(located.stdout.strip(), "/usr/share/man/man1/rtspurl.1.gz")
            text, warnings, code = manual_checks.render_manual("rtspurl", path=False)
            self.assertEqual((code, warnings), (0, ""))
            self.assertIn("CÓDIGOS DE SAÍDA", text)
            # Loaded by bash-completion from its folder, as an interactive shell would.
            offered = manual_checks.complete(["rtspurl", "--fabricante", ""])
            self.assertEqual(offered, manual_checks.short_names(["rtspurl"]))
        finally:
            removed = run("dpkg", "-r", "rtspurl")
            self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertFalse(pathlib.Path("/usr/bin/rtspurl").exists())
        self.assertFalse(pathlib.Path("/usr/share/man/man1/rtspurl.1.gz").exists())


class ReadmeTest(unittest.TestCase):
    def test_the_install_lines_name_the_packages_the_build_made(self):
        readme = (ROOT / "README.md").read_text(encoding="utf-8")
        for pattern, made in ((r"apt install \./(build/release/rtspurl_\*_amd64\.deb)", ARGS.deb),
                              (r"`(build/windows/GeradorURL-\*-windows-x64\.zip)`", ARGS.zip)):
            line = re.search(pattern, readme)
            self.assertIsNotNone(line, pattern)
            self.assertEqual([str(p) for p in ROOT.glob(line.group(1))], [made])
        self.assertIn("cmake --install build/release", readme)


class CmakeInstallTest(unittest.TestCase):
    def test_installs_program_page_and_completion_under_the_prefix(self):
        with tempfile.TemporaryDirectory() as prefix:
            done = run("cmake", "--install", ARGS.release_build, "--prefix", prefix)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(files_under(prefix),
                             {f.replace("usr/", "", 1) for f in DEB_FILES})
            with tempfile.TemporaryDirectory() as elsewhere:
                help_text = run(f"{prefix}/bin/rtspurl", "--help", cwd=elsewhere)
            self.assertEqual(help_text.returncode, 0)
            self.assertIn("--fabricante", help_text.stdout)
            located = run("man", "-w", "rtspurl", env=dict(os.environ, MANPATH=f"{prefix}/share/man"))
            self.assertEqual(located.stdout.strip(), f"{prefix}/share/man/man1/rtspurl.1.gz")


def version_resource(exe):
    """The fixed file version (major, minor, patch, build) and the ProductVersion string of a
    Windows program's version resource."""
    data = pathlib.Path(exe).read_bytes()
    at = data.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO's signature
    if at < 0:
        return None, None
    ms, ls = struct.unpack_from("<II", data, at + 8)
    key = "ProductVersion\0".encode("utf-16-le")
    start = data.find(key) + len(key)
    start += (-start) % 4  # the value starts on a 32-bit boundary
    end = data.find(b"\0\0", start)
    end += (end - start) % 2
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF), data[start:end].decode("utf-16-le")


class WindowsZipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.root = pathlib.Path(cls.tmp.name)
        with zipfile.ZipFile(ARGS.zip) as archive:
            cls.names = archive.namelist()
            archive.extractall(cls.root)
        cls.top = cls.root / ZIP_TOP

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_named_with_the_version_and_holding_what_a_user_needs(self):
        self.assertTrue(all(n.startswith(ZIP_TOP) for n in self.names), self.names)
        self.assertEqual(files_under(self.top), ZIP_FILES)
        readme = (self.top / "LEIA-ME.txt").read_bytes()
        self.assertEqual(readme.replace(b"\r\n", b"\n"), (ROOT / "README.md").read_bytes())
        self.assertNotIn(b"\n", readme.replace(b"\r\n", b""))  # Windows' line ends throughout

    def test_every_file_is_in_the_sums_and_matches(self):
        sums = (self.top / "SHA256SUMS.txt").read_text()
        listed = dict(reversed(line.split("  ", 1)) for line in sums.splitlines())
        self.assertEqual(set(listed), ZIP_FILES - {"SHA256SUMS.txt"})
        done = run("sha256sum", "--check", "--strict", "SHA256SUMS.txt", cwd=self.top)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        beside = pathlib.Path(ARGS.zip + ".sha256").read_text().split()
        self.assertEqual(beside, [hashlib.sha256(pathlib.Path(ARGS.zip).read_bytes()).hexdigest(),
                                  pathlib.Path(ARGS.zip).name])

    def test_the_programs_carry_the_version(self):
        major, minor, patch = (int(p) for p in ARGS.version.split("."))
        fixed, product = version_resource(self.top / "rtspurl.exe")
        self.assertEqual(fixed, (major, minor, patch, 0))
        self.assertEqual(product, ARGS.version)
        self.assertIn(f'version="{ARGS.version}.0"'.encode(),
                      (self.top / "GeradorURL.exe").read_bytes())
        wine_run = ROOT / "cmake/wine-run.py"
        server = ROOT / "cmake/wine-server.sh"
        run(str(server), "start", ARGS.wine_prefix, check=True)
        try:
            with tempfile.TemporaryDirectory() as logs:
                done = run(sys.executable, str(wine_run), ARGS.wine_prefix, logs,
                           str(self.top / "rtspurl.exe"), "--version")
        finally:
            run(str(server), "stop", ARGS.wine_prefix, check=True)
        self.assertEqual(done.stdout.replace("\r\n", "\n"), f"rtspurl {ARGS.version}\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
