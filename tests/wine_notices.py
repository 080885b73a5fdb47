"""Wine start-up retries (cmake/wine-run.py) kept out of the standard error the tests compare,
and shown at the end of the run, where ctest keeps the test's output."""
import atexit
import os
import sys
import tempfile

_fd, _path = tempfile.mkstemp(prefix="wine-run-notices-")
os.close(_fd)
os.environ["WINE_RUN_NOTICES"] = _path


@atexit.register
def _show():
    with open(_path) as f:
        text = f.read()
    os.remove(_path)
    if text:
        sys.stderr.write(text)
