"""The report of a finished zapata run, as a PDF, and its answer as JSON.

    zapata-report RUN_DIR [-o FILE] [--lang es|en] [--project NAME] [--case NAME]
                  [--boundary damping|pml] [--pml-cells N]

Reads the three result files of RUN_DIR (and its stderr.txt, when the
program's stderr was saved there; zapataRigida.txt for a run of the rigid
footing) and writes RUN_DIR/informe.pdf, or FILE: the title block, the
results with their units, the figures of zapata-plot, then the case's
parameters, the grid, the options and the program's warnings; and beside
it the same numbers as JSON (informe.json, or FILE with .json). A run with
a value that is not finite is refused: one line, exit status 1, no report;
a command line not understood: one line, exit status 2.
"""

import os
import sys

from .. import analysis as za
from .. import answers as zans
from .. import arguments
from .. import figures as zf
from .. import reports as zp
from .. import results as zr
from .. import version as zv
from . import run_tool

PROG = "zapata-report"


def make_parser():
    parser = arguments.Parser(prog=PROG, description=__doc__.split("\n")[0])
    zv.add_version(parser, PROG)
    parser.add_argument("run_dir", metavar="RUN_DIR",
                        help="directory of a finished run")
    parser.add_argument("-o", "--output", metavar="FILE",
                        help=f"the report's file (default: RUN_DIR/{zp.REPORT_NAME}); "
                             "its JSON beside it")
    parser.add_argument("--lang", choices=("es", "en"), default="es",
                        help="language of the report's text (default: es, "
                             "Spanish, as the program)")
    parser.add_argument("--project", metavar="NAME",
                        help="the project's name, for the title block")
    parser.add_argument("--case", metavar="NAME",
                        help="the case's name, for the title block (default: "
                             "the run directory's name)")
    zf.add_edge_options(parser)
    return parser


def main(argv):
    args = make_parser().parse_args(argv)
    if args.output is not None and not args.output.strip():
        raise arguments.ArgumentError("-o: an empty file name")
    footing = None
    if os.path.exists(os.path.join(args.run_dir, zr.FOOTING_FILE)):
        settlement, history, points, footing = za.read_rigid_run(args.run_dir)
    else:
        settlement, history, points = za.read_run(args.run_dir)
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError as e:
        raise zr.ResultFileError(
            f"{e.name} is not available to {sys.executable} "
            "(Debian: python3-matplotlib)")
    edges = zf.edges_of(args, history)
    path = args.output or os.path.join(args.run_dir, zp.REPORT_NAME)
    warnings = zp.run_warnings(args.run_dir, "en")
    answer = zans.envelope(
        PROG, zp.input_name(args.run_dir), args.project,
        args.case or os.path.basename(os.path.abspath(args.run_dir)), history.options,
        {"lang": args.lang, "run_dir": os.path.abspath(args.run_dir)}, history.params,
        edges, warnings or ())
    answer["results"] = zans.run_results(history, footing)
    zp.run_report(plt, path, args.run_dir, settlement, history, points, edges, args.lang,
                  args.project, args.case, footing, answer["results"],
                  zp.run_warnings(args.run_dir, args.lang))
    print(path)
    print(zans.write_json(zans.json_beside(path), answer))
    return 0


def start(argv):
    """The tool run on the command line `argv`: its exit status, a line for a fault."""
    run_tool(PROG, main, argv, (zr.ResultFileError,))
