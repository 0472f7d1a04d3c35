"""The tools' command lines, one module each: zapata-plot (plot),
zapata-report (report), zapata-sweep (sweep), zapata-design (design) and
zapata-validate (validate). Each has main(argv), which returns the exit
status or raises, and start(argv), which runs it as the tool does: a fault
as one line on stderr and its exit status. The scripts beside the package
only call start()."""

import os
import sys

from .. import TOOLS_DIR
from .. import arguments
from .. import edgecheck as ze
from .. import files
from .. import plan
from .. import runners as zrun


def run_tool(prog, main, argv, faults=()):
    """Runs main(argv) as the tool `prog` does on its command line and exits
    with its status: a refused argument as one line and status 2 (arguments),
    a fault of `faults` (the tool's own exceptions) or of the system (OSError)
    as one line and status 1, an interrupt as one line and status 130."""
    try:
        sys.exit(main(argv))
    except arguments.ArgumentError as e:
        arguments.refuse(prog, e)
    except faults as e:
        print(f"{prog}: {files.one_line(str(e))}", file=sys.stderr)
        sys.exit(1)
    except OSError as e:
        print(f"{prog}: {files.error_text(e)}", file=sys.stderr)
        sys.exit(1)
    except KeyboardInterrupt:
        print(f"{prog}: interrupted", file=sys.stderr)
        sys.exit(130)


def script(prog):
    """The path of the tool `prog` (zapata-sweep): a Slurm job calls it again
    to collect."""
    return os.path.join(TOOLS_DIR, prog)


def add_study_arguments(parser, study, edge_help, collect_help):
    """The options a study of many runs (zapata-sweep's, zapata-design's)
    takes alike: the report's title block, how many runs at once and of
    which program, the edge check (edge_help: what it gives), replacing a
    study of the same kind in --out, the two halves of a study run apart,
    and where the runs go (runners.add_arguments)."""
    parser.add_argument("--project", metavar="NAME",
                        help="the project's name, for the report's title block")
    parser.add_argument("--case", metavar="NAME",
                        help="the case's name, for the report's title block")
    parser.add_argument("--jobs", type=arguments.option_type(
                            arguments.count, "--jobs", least=1, most=zrun.MOST_JOBS),
                        help="analyses at once (default: the idle CPUs, those "
                             "that other running tasks leave)")
    parser.add_argument("--zapata", help="the zapata program to run")
    parser.add_argument("--keep-stdout", action="store_true",
                        help="keep each run's console output in stdout.txt")
    parser.add_argument("--edge-check", metavar="EVERY", default=ze.DEFAULT_EVERY,
                        type=arguments.option_type(arguments.count, "--edge-check", least=0,
                                                   most=plan.MOST_RUNS),
                        help=f"{edge_help}; 1: every frequency, 0: none (default: "
                             f"{ze.DEFAULT_EVERY}); with --method transient any EVERY "
                             "but 0 runs each pulse once more, which gives the error "
                             "at every frequency")
    parser.add_argument("--replace", action="store_true",
                        help=f"replace another {study} that --out holds: remove what "
                             "the tool wrote there (its run directories, table, "
                             "figures and report), nothing else")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--prepare-only", action="store_true",
                      help="only write the run directories (to run them elsewhere)")
    mode.add_argument("--collect-only", action="store_true", help=collect_help)
    zrun.add_arguments(parser)
