"""The command line of every tool, one convention for all: a command line
the tool cannot take is refused with one line on standard error, "PROG:
what is wrong", and exit status 2, before anything is read or written.

    parser = Parser(prog=PROG, ...)     argparse, refusing by UsageError
    sys.exit(run(PROG, main, argv))     the tool's main with that convention
"""

import argparse
import sys

USAGE_STATUS = 2


class UsageError(Exception):
    """A command line the tool refuses: one line, exit status 2."""


class Parser(argparse.ArgumentParser):
    """argparse's parser, whose refusal is a UsageError instead of its
    usage text and message on two lines."""

    def error(self, message):
        raise UsageError(message)


def refuse(prog, error, err=None):
    """The one line of a refused command line; the exit status."""
    print(f"{prog}: {error}", file=err or sys.stderr)
    return USAGE_STATUS
