#!/usr/bin/env python3
"""Deletes or changes one guard, limit or branch, rebuilds, runs the tests, and puts it back.

    tools/try-without.py FILE OLD NEW [CTEST_REGEX]

OLD must occur exactly once in FILE. The change must make a test fail ("caught"); when every
test still passes ("not caught"), the guard has no test yet. The file is put back as it was
however the run ends. The native preset is used; exit 0 when caught, 1 when not, 2 on misuse.
"""
import pathlib
import subprocess
import sys


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path, old, new = pathlib.Path(argv[1]), argv[2], argv[3]
    regex = argv[4] if len(argv) == 5 else None
    original = path.read_bytes()
    text = original.decode("utf-8")
    if text.count(old) != 1:
        print(f"{path}: the text to change occurs {text.count(old)} times, not once",
              file=sys.stderr)
        return 2
    root = pathlib.Path(__file__).resolve().parent.parent
    try:
        path.write_bytes(text.replace(old, new).encode("utf-8"))
        build = subprocess.run(["cmake", "--build", "--preset", "native", "-j2"], cwd=root,
                               capture_output=True, text=True)
        if build.returncode != 0:
            print("the change does not build:\n" + build.stdout[-2000:], file=sys.stderr)
            return 2
        tests = subprocess.run(["ctest", "-j2", "--output-on-failure"] +
                               (["-R", regex] if regex else []),
                               cwd=root / "build" / "native", capture_output=True, text=True)
    finally:
        path.write_bytes(original)
    failed = [line for line in tests.stdout.splitlines() if "***Failed" in line]
    if tests.returncode != 0:
        print("caught by:\n  " + "\n  ".join(failed or [tests.stdout[-500:]]))
        return 0
    print("not caught: every test passed with the change in")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
