"""The report of a finished zapata run, as a PDF.

    zapata-report RUN_DIR [--lang es|en] [--boundary damping|pml] [--pml-cells N]

Reads the three result files of RUN_DIR (and its stderr.txt, when the
program's stderr was saved there) and writes RUN_DIR/informe.pdf: a first
page with the case's sixteen parameters, the grid and the numbers derived
from it, the program's warnings and the key results, then the figures of
zapata-plot, one a page. A run with a value that is not finite is refused:
one line, exit status 1, no report.
"""

import os
import sys

from .. import analysis as za
from .. import arguments
from .. import files
from .. import figures as zf
from .. import reports as zp
from .. import results as zr
from .. import version as zv

PROG = "zapata-report"


def main(argv):
    parser = arguments.Parser(prog=PROG, description=__doc__.split("\n")[0])
    zv.add_version(parser, PROG)
    parser.add_argument("run_dir", metavar="RUN_DIR",
                        help="directory of a finished run")
    zf.add_edge_options(parser)
    parser.add_argument("--lang", choices=("es", "en"), default="es",
                        help="language of the report's text (default: es, "
                             "Spanish, as the program)")
    args = parser.parse_args(argv)
    settlement, history, points = za.read_run(args.run_dir)
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError as e:
        raise zr.ResultFileError(
            f"{e.name} is not available to {sys.executable} "
            "(Debian: python3-matplotlib)")
    path = os.path.join(args.run_dir, zp.REPORT_NAME)
    zp.run_report(plt, path, args.run_dir, settlement, history, points,
                  zf.edges_of(args, history), args.lang)
    print(path)
    return 0


def start(argv):
    """The tool run on the command line `argv`: its exit status, a line for a fault."""
    try:
        sys.exit(main(argv))
    except zr.ResultFileError as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        sys.exit(1)
    except OSError as e:
        print(f"{PROG}: {files.error_text(e)}", file=sys.stderr)
        sys.exit(1)
    except KeyboardInterrupt:
        print(f"{PROG}: interrupted", file=sys.stderr)
        sys.exit(130)
