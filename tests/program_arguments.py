"""The command line of a test that runs the real program: --emulator (the device emulator's
path), the test's own options, then the program and its words (under Wine in the cross build).

    parser = program_arguments.parser()
    parser.add_argument("--few", action="store_true")
    ARGS, COMMAND = program_arguments.parse(parser)
"""
import argparse
import os


def parser():
    """A parser that takes --emulator; add the test's own options to it."""
    result = argparse.ArgumentParser()
    result.add_argument("--emulator", required=True)
    return result


def parse(result):
    """The options, and the program's command with its paths made absolute, so that it runs the
    same from any folder a test changes to."""
    result.add_argument("command", nargs=argparse.REMAINDER)
    args = result.parse_args()
    command = [os.path.abspath(a) if os.path.exists(a) else a for a in args.command if a != "--"]
    return args, command
