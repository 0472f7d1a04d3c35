"""Frequency sweep of a zapata analysis.

    zapata-sweep INPUT_FILE --fr 2:40:2 [--jobs N] [--out DIR] [--zapata PATH]
                 [--operating FR] [--rotating] [--report] [--vary NAME=LIST]
                 [--hosts FILE [--no-shared-fs] | --slurm [--wait]]

Runs one analysis per frequency, each in DIR/fr_<value>/ from a copy of
INPUT_FILE whose twelfth answer (the frequency fr) is replaced, in parallel
(GNU parallel when present, else xargs -P). Then fits from every acelero2.txt
the steady response at the load frequency (zapata.collect) and
writes DIR/sweep.csv, DIR/sweep.png and a summary.

--vary NAME=LIST varies another answer as well (or instead): one run for
each combination of the lists, in a directory named by its values.

--method=transient makes one run without dead load under a Ricker pulse for
each band of the frequencies that one pulse holds, in DIR/pulso_FC/, and
takes the response at every frequency from the transforms of the load and
the response (zapata.transient).

--hosts FILE runs them over ssh on the hosts listed (GNU parallel's
--sshloginfile), --slurm submits them as a Slurm job array with the collect
step as a job after it (zapata.runners). To run them some other
way, --prepare-only writes the run directories and DIR/runs.txt and stops;
once they have run, --collect-only, with the same arguments, reads them
into the CSV and figure.
"""

import math
import os

from .. import analysis as za
from .. import arguments
from .. import collect as zc
from .. import plan
from .. import reports as zp
from .. import results as zr
from .. import runners as zrun
from .. import version as zv
from .. import transient as zt
from ..plan import (FR_ANSWER, SweepError, answer_value, edge_check_runs, find_zapata,
                    grid_points, history_options, parse_vary, plan_runs, prepare_runs,
                    pulse_plan, read_input)
from . import add_study_arguments
from . import run_tool
from . import script

PROG = "zapata-sweep"
def main(argv):
    parser = arguments.Parser(prog=PROG, description=__doc__.split("\n")[0])
    zv.add_version(parser, PROG)
    parser.add_argument("input", metavar="INPUT_FILE",
                        help="the thirteen answers of the analysis, one a line")
    parser.add_argument("--fr",
                        help="frequencies, Hz: first:last:step (last included), "
                             "or a comma list")
    parser.add_argument("--method", choices=("harmonic", "transient"), default="harmonic",
                        help="harmonic: one analysis per frequency (the default); "
                             "transient: one analysis without dead load under a Ricker "
                             "pulse for each band of the frequencies that one pulse holds "
                             "(a ratio of 13 or so), the response at every frequency from "
                             "the transforms of load and response")
    parser.add_argument("--vary", action="append", default=[], metavar="NAME=LIST",
                        help="another answer to vary, by its short name (B, H_1, "
                             "dx, dz, ro_1, E_1, v_1, ro_2, E_2, v_2, Qe, fr, "
                             "Q0), LIST as for --fr; repeatable: one run for "
                             "each combination of the lists and of --fr")
    parser.add_argument("--out", default="sweep",
                        help="directory of the sweep (default: ./sweep)")
    parser.add_argument("--operating", metavar="FR", type=arguments.option_type(
                            arguments.real, "--operating", positive=True),
                        help="operating frequency of the machine, Hz: marked "
                             "on the figure and summarised (default: the "
                             "input's fr)")
    parser.add_argument("--rotating", action="store_true",
                        help="a rotating machine: each run's load amplitude is "
                             "Qe (f / fr)^2, Qe and fr of the input")
    parser.add_argument("--report", action="store_true",
                        help="also write DIR/informe.pdf: the case, the runs' "
                             "warnings, the summary, the curves and the table")
    parser.add_argument("--lang", choices=("es", "en"), default="es",
                        help="language of the summary and the report "
                             "(default: es, Spanish, as the program)")
    add_study_arguments(parser, "sweep",
                        "with the absorbing layer, run the first, the last and every "
                        "EVERY-th frequency again with a layer half as thick again, in "
                        "bordes_<name>/, and print how much uz moves (the edge error) "
                        "beside each row",
                        "only read the finished run directories into sweep.csv and "
                        "sweep.png")
    args = parser.parse_args(argv)
    try:
        zrun.check_arguments(args)
    except zrun.RunnerError as e:
        raise arguments.ArgumentError(str(e)) from None

    varied = parse_vary(args.vary, args.fr, args.rotating)
    # Nothing has run yet: an input it cannot read or use is refused as the
    # command line is, in one line with status 2, as zapata-design does.
    try:
        original = read_input(args.input)
        if args.method == "transient":
            if len(varied) != 1 or varied[0][0] != "fr":
                raise SweepError("--method=transient takes the frequencies of --fr alone "
                                 "(no --vary)")
            runs = pulse_plan(original, varied[0][1], args.out, args.rotating)
            for run in runs:
                # Three periods, as for a block: a row's window is judged by
                # the periods it holds as well (four at least).
                low = min(float(f) for f in run.band)
                steps = args.steps or max(zt.pulse_steps(float(run.pulse), low, start=0),
                                          window_steps(low))
                run.options = tuple(zrun.zapata_args(run.fr, args.boundary, args.pml_cells,
                                                     steps)) + history_options(run.history)
            if args.boundary != "damping" and args.edge_check:
                # One run more for each pulse gives the edge error at every
                # frequency of its band.
                runs += edge_check_runs(runs, 1, lambda run, cells: tuple(
                    zrun.zapata_args(run.fr, args.boundary, cells,
                                     zr.run_steps(run.options))) + history_options(run.history))
        else:
            runs = plan_runs(original, varied, args.out, args.rotating)
            for run in runs:
                run.options = tuple(zrun.run_args(args, run.fr))
            if args.boundary != "damping" and args.edge_check:
                runs += edge_check_runs(runs, args.edge_check, lambda run, cells:
                                        zrun.zapata_args(run.fr, args.boundary, cells,
                                                         args.steps))
    except (SweepError, zrun.RunnerError) as e:
        raise arguments.ArgumentError(str(e)) from None
    operating = args.operating
    if operating is None:
        fr_input = answer_value(original, FR_ANSWER)
        operating = float(fr_input) if fr_input is not None and fr_input > 0 else None
    outcomes = {}
    if args.collect_only:
        status = None
    else:
        try:
            zapata = zrun.program(args, find_zapata)
        except (SweepError, zrun.RunnerError) as e:
            raise arguments.ArgumentError(str(e)) from None
    out_files = plan.open_out(args, runs, PROG, "sweep", known_outputs=[
        zc.CSV_NAME, zc.JSON_NAME, zc.PNG_NAME] + ([zp.REPORT_NAME] if args.report else []))
    if not args.collect_only:
        prepare_runs(runs, args.out)
        for run in runs:
            zrun.write_args(run.run_dir, run.options)
        if args.prepare_only:
            print(os.path.join(args.out, zrun.RUN_LIST))
            return 0
        finished = (0, zc.NOT_FINITE_STATUS) if args.method == "transient" else (0,)
        labelled = [zrun.Run(run.run_dir, run.label, finished) for run in runs]
        if args.slurm:
            return zrun.submit_slurm(
                labelled, args, zapata,
                zrun.collect_argv(parser, args, script(PROG)))
        outcomes = zrun.run(labelled, args, zapata,
                            grid_points(original) if args.method == "transient" else 0)
        status = {run_dir: o.code for run_dir, o in outcomes.items()}
    return zc.collect(runs, args.out, status, operating_fr=operating,
                      input_name=os.path.basename(args.input),
                      rotating=args.rotating, edges=zrun.edges(args),
                      report=args.report, prog=PROG,
                      lang=args.lang, project=args.project, case=args.case,
                      tool_options=tool_options(args),
                      explain=lambda d, why: zrun.explain(outcomes.get(d), why),
                      claim=lambda path: plan.claim(out_files, path))


def window_steps(f_low):
    """The fewest steps whose record, from the first sample to the last,
    holds the MIN_PERIODS periods of f_low that a row's window is judged by
    (a pulse from t = 0 may die out before its record is that long)."""
    samples = math.ceil(za.MIN_PERIODS / (f_low * zr.STEP_SECONDS * zr.SAMPLE_STRIDE))
    return 1 + zr.SAMPLE_STRIDE * samples


def tool_options(args):
    """The sweep's own options, for its JSON answer."""
    return {"fr": args.fr, "vary": list(args.vary), "operating_Hz": args.operating,
            "rotating": args.rotating, "boundary": args.boundary, "lang": args.lang,
            "report": args.report}


def start(argv):
    """The tool run on the command line `argv`: its exit status, a line for a fault."""
    run_tool(PROG, main, argv, (SweepError, zrun.RunnerError, zr.ResultFileError))
