"""The project's version for the tools' --version: the VERSION file that the
installation writes beside the tools, or, in the source tree, the version
the top-level CMakeLists.txt declares."""

import os
import re

from . import TOOLS_DIR


def version():
    """"X.Y.Z", or "unknown" when neither source tells."""
    try:
        with open(os.path.join(TOOLS_DIR, "VERSION")) as f:
            return f.read().strip()
    except OSError:
        pass
    try:
        with open(os.path.join(TOOLS_DIR, "..", "CMakeLists.txt")) as f:
            match = re.search(r"project\(zapata VERSION ([0-9.]+)", f.read())
    except OSError:
        match = None
    return match.group(1) if match else "unknown"


def add_version(parser, prog):
    """--version on an argparse parser: "PROG X.Y.Z", as zapata prints its own."""
    parser.add_argument("--version", action="version",
                        version=f"{prog} {version()}",
                        help="show the version and exit")
