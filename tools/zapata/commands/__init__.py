"""The tools' command lines, one module each: zapata-plot (plot),
zapata-report (report), zapata-sweep (sweep), zapata-design (design) and
zapata-validate (validate). Each has main(argv), which returns the exit
status or raises, and start(argv), which runs it as the tool does: a fault
as one line on stderr and its exit status. The scripts beside the package
only call start()."""

import os

from .. import TOOLS_DIR


def script(prog):
    """The path of the tool `prog` (zapata-sweep): a Slurm job calls it again
    to collect."""
    return os.path.join(TOOLS_DIR, prog)
