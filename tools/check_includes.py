#!/usr/bin/env python3
"""Includes run one way, from the modes down to the composer.

Reads every #include "..." line under src/ and fails, naming the file and the line, when one
reaches a room that its own room does not stand on, or a portable room includes a platform
header. Usage: tools/check_includes.py [SRC]
"""
import pathlib
import re
import sys

# Each room: its name, the paths under src/ it holds (a folder ends in '/', else a file's stem),
# the rooms below it that it may include, and whether it must build on any platform.
ROOMS = [
    ("text", ["text/"], [], False),
    ("url", ["url/"], [], True),
    ("ui", ["ui/generate_command", "ui/layout_definition", "ui/url_window"], ["url", "text"], True),
    ("ui/win32", ["ui/win32/"], ["ui", "text"], False),
    ("window", ["ui/untPrincipal"], ["ui/win32", "ui", "url", "text"], False),
    ("app", ["app/"], ["window", "ui/win32", "ui", "url", "text"], False),
    ("rtsp", ["rtsp/"], ["text"], False),
    ("xml", ["xml/"], ["text"], False),
    ("onvif", ["onvif/"], ["xml", "rtsp", "text"], False),
    ("discovery", ["discovery/"], ["onvif", "xml", "rtsp", "text"], False),
    ("cli/system", ["cli/system/"], ["text"], False),
    ("cli/wording", ["cli/wording/"], ["text"], True),
    ("cli/sheets", ["cli/sheets/"], ["cli/wording", "xml", "text"], False),
    ("cli/help", ["cli/help/"], ["cli/wording", "text"], True),
    ("cli/output", ["cli/output/"],
     ["cli/sheets", "cli/wording", "cli/system", "rtsp", "url", "text"], False),
    ("cli/addresses", ["cli/addresses/"],
     ["cli/output", "cli/sheets", "cli/wording", "cli/system", "discovery", "onvif", "rtsp",
      "url", "text"], False),
    ("cli/testing", ["cli/testing/"],
     ["cli/addresses", "cli/output", "cli/wording", "cli/system", "rtsp", "url", "text"], False),
    ("cli/batch", ["cli/batch/"],
     ["cli/addresses", "cli/output", "cli/sheets", "cli/wording", "cli/system", "rtsp", "url",
      "text"], False),
    ("cli", ["cli/"],
     ["cli/testing", "cli/batch", "cli/addresses", "cli/output", "cli/help", "cli/sheets",
      "cli/wording", "cli/system", "discovery", "onvif", "rtsp", "url", "text"], False),
]

# What a portable room must not include: the platform's own headers.
PLATFORM_HEADER = re.compile(r"^(windows|winsock2?|ws2\w*|commctrl|shellapi|objbase|unistd|"
                             r"sys/\w+|termios|signal|iconv)\.h$", re.IGNORECASE)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def room_of(path):
    """The room a path under src/ belongs to: the one whose place matches it most closely."""
    best = None
    for name, places, _, _ in ROOMS:
        for place in places:
            matches = path.startswith(place) if place.endswith("/") else (
                path.rsplit(".", 1)[0] == place)
            if matches and (best is None or len(place) > best[1]):
                best = (name, len(place))
    return best[0] if best else None


def check(src):
    rules = {name: (set(below), portable) for name, _, below, portable in ROOMS}
    problems = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        path = file.relative_to(src).as_posix()
        room = room_of(path)
        if room is None:
            problems.append(f"{path}: in no room; add its folder to ROOMS in {__file__}")
            continue
        below, portable = rules[room]
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, header = m.groups()
            if kind == "<":
                if portable and PLATFORM_HEADER.match(header):
                    problems.append(f"{path}:{number}: {room} builds on every platform but "
                                    f"includes <{header}>")
                continue
            target = room_of(header)
            if target is None:
                problems.append(f"{path}:{number}: includes \"{header}\", which is in no room")
            elif target != room and target not in below:
                problems.append(f"{path}:{number}: {room} includes \"{header}\" of {target}, "
                                f"which does not sit below it")
    return problems


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).resolve().parent.parent / "src")
    problems = check(src)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"{len(problems)} include(s) run against the rooms' order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
