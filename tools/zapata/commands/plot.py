"""Figures of a finished zapata run.

    zapata-plot RUN_DIR [--lang es|en] [--boundary KIND] [--pml-cells N]

Reads asentamientosDominio.txt, acelero2.txt and puntosModelar.txt from
RUN_DIR and writes there asentamientos.png (settlement of each column at
the last step), historia.png (response under the centre of the footing in
time, with the steady response fitted after the amplitude ramp) and
bulbo-esfuerzos.png (percentage vertical stress over the section). A run
with a value that is not finite is refused: one line, exit status 1.
"""

import os
import sys

from .. import analysis as za
from .. import arguments
from .. import files
from .. import figures as zf
from .. import results as zr
from .. import version as zv
from . import run_tool

PROG = "zapata-plot"
SETTLEMENT_PNG = "asentamientos.png"
HISTORY_PNG = "historia.png"
STRESS_PNG = "bulbo-esfuerzos.png"


def main(argv):
    parser = arguments.Parser(prog=PROG, description=__doc__.split("\n")[0])
    zv.add_version(parser, PROG)
    parser.add_argument("run_dir", metavar="RUN_DIR",
                        help="directory of a finished run")
    zf.add_edge_options(parser)
    parser.add_argument("--lang", choices=("es", "en"), default="es",
                        help="language of the figures (default: es, Spanish, as "
                             "the program)")
    args = parser.parse_args(argv)
    run_dir = args.run_dir
    # Read and check all three before drawing, so a broken run leaves no
    # half set.
    settlement, history, points = za.read_run(run_dir)
    edges = zf.edges_of(args, history)
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError as e:
        raise zr.ResultFileError(
            f"{e.name} is not available to {sys.executable} "
            "(Debian: python3-matplotlib)")

    figures = (
        (SETTLEMENT_PNG, zf.settlement_figure(plt, settlement, history, edges, args.lang)),
        (HISTORY_PNG, zf.history_figure(plt, history, edges, args.lang)),
        (STRESS_PNG, zf.stress_figure(plt, points, history, edges, args.lang)),
    )
    for name, fig in figures:
        with files.replaced(os.path.join(run_dir, name)) as f:
            fig.savefig(f, format="png", dpi=120)
        plt.close(fig)
        print(os.path.join(run_dir, name))
    return 0


def start(argv):
    """The tool run on the command line `argv`: its exit status, a line for a fault."""
    run_tool(PROG, main, argv, (zr.ResultFileError,))
