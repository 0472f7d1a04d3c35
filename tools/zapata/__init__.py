"""zapata's companion tools as a package: read the result files of a run,
analyse them, draw the figures and write the reports, run sweeps and design
checks. Each module owns one concern:

    results      the readers: the three result files (and the rigid
                 footing's), their parameter echo and option lines, the
                 stderr the program left in a run directory
    analysis     the engineering numbers: the steady fit, the dynamic
                 stiffness, the severity zone, the edges of a run, a run's
                 files read and checked together
    footing      the rigid footing: the block's harmonic fits, the soil's
                 impedance, the block on it, the design check's numbers
    figures      the figures of a run, of a sweep and the severity panel
    reports      the PDF reports of a run and of a sweep
    messages     the texts of the figures, reports and summaries, in Spanish
                 and in English, by key
    plan         the sweep's plan: lists of values, edited inputs, run
                 directories
    runners      the runs: here (GNU parallel or xargs), on hosts over ssh,
                 as a Slurm job array
    collect      the collect step of a sweep: sweep.csv, sweep.png, summary
    version      the project's version for --version
    arguments    the numbers of the command lines, each refused in one line
                 (status 2) unless single precision holds it
    files        reads that a FIFO cannot hang, outputs written beside their
                 names and renamed over them (never through a link)
    manifest     what a sweep or a design wrote in its --out, so that it
                 touches nothing else there
    options      the program's options as the result files record them
    references   closed forms and series the runs are checked against: lamb,
                 strata, box, edges, rigid_strip
    commands     the command line of each tool (zapata-plot, ...)

The package imports nothing that draws: the figures take pyplot as an
argument, and matplotlib is imported by the commands that draw.
"""

import os

# The directory of the tools' scripts, the package's own parent: in the
# source tree tools/, installed PREFIX/libexec/zapata/.
TOOLS_DIR = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
