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
from .. import files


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
