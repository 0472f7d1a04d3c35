"""How much undamped soil the edges of the model must leave around the strip:
zapata runs of one set of answers on grids of the same domain, each against
the grid of half its spacings, with the damping bands and with the absorbing
layer. Per grid: the columns and rows the edges leave undamped (columns 25
to nx - 25 and rows 1 to nz - 25 between the bands, whose innermost factor
is 1; nx - 2 N columns and nz - N rows beside a layer of N cells), the total
settlement and the dynamic amplitude of the surface under the strip
(Vz(nD, 1) over the last periods, as a displacement), each against the finer
grid, and the amplitude of the bands against that of the layer on the same
grid.

    PYTHONPATH=tools /usr/bin/python3 -m zapata.references.edges [--zapata PATH] [--jobs 4] [--boundary damping,pml]
"""

import argparse
import concurrent.futures
import math
import os
import subprocess
import sys
import tempfile

from .. import analysis as za
from .. import results as zr

# The typical example's soils and load: B, H_1, dx, dz, then these.
SOILS = ("1800", "5e7", "0.3", "2000", "1e8", "0.25", "5000", "10", "50000")

# (name, B, H_1, dx, dz, answers after dz); each grid is run with its
# spacings and with half of them.
GRIDS = (
    ("B = 2, dx = 0.5, dz = 0.25", "2", "3", 0.5, 0.25, SOILS),
    ("B = 2, dx = 0.25, dz = 0.125", "2", "3", 0.25, 0.125, SOILS),
    ("B = 2, dx = 0.2, dz = 0.1", "2", "3", 0.2, 0.1, SOILS),
    ("B = 2, dx = 0.125, dz = 0.0625", "2", "3", 0.125, 0.0625, SOILS),
    ("B = 2, dx = dz = 0.2", "2", "3", 0.2, 0.2, SOILS),
    ("B = 2, dx = dz = 0.1 (faja-2m-dos-estratos)", "2", "3", 0.1, 0.1, SOILS),
    ("faja-3m-malla-gruesa", "3", "2.5", 0.3, 0.25,
     ("1700", "3e7", "0.35", "1950", "8e7", "0.28", "8000", "15", "60000")),
    ("malla-minima", "2.5", "3", 1.0, 0.4375, SOILS),
)


def run(zapata, B, H_1, dx, dz, rest, boundary):
    answers = "".join(f"{a}\n" for a in (B, H_1, repr(dx), repr(dz), *rest))
    with tempfile.TemporaryDirectory() as d:
        done = subprocess.run([zapata, f"--boundary={boundary}"], input=answers.encode(),
                              cwd=d, capture_output=True,
                              env={**os.environ, "OMP_NUM_THREADS": "1"})
        if done.returncode not in (0, 3):
            raise RuntimeError(f"{answers!r}: zapata ended with {done.returncode}")
        history = zr.read_history(os.path.join(d, zr.HISTORY_FILE))
    grid = zr.grid_of(history.params)
    response = za.steady_response(history)
    fr = history.params["fr"]
    amplitude = abs(response.Vz) / (2.0 * math.pi * fr) * 1e3  # mm
    edges = [stderr for stderr in done.stderr.decode("latin-1").splitlines()
             if stderr.startswith("zapata: warning: edges")]
    return grid, -history.total_settlement * 1e3, amplitude, bool(edges)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zapata", default=os.path.abspath("build/release/zapata"))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--boundary", default="damping,pml")
    a = parser.parse_args(argv)
    boundaries = a.boundary.split(",")
    jobs = []
    for name, B, H_1, dx, dz, rest in GRIDS:
        for boundary in boundaries:
            for scale in (1.0, 0.5):
                jobs.append((name, boundary, scale, B, H_1, dx * scale, dz * scale, rest))
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        out = list(pool.map(lambda j: run(a.zapata, *j[3:], j[1]), jobs))
    results = {(j[0], j[1], j[2]): r for j, r in zip(jobs, out)}
    print("| grid | edges | nx x nz | columns left | rows left | settlement, mm | "
          "at half the spacings | ratio | amplitude, mm | at half the spacings | ratio | "
          "against the layer | warned |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, *_ in GRIDS:
        for boundary in boundaries:
            grid, s, amp, warned = results[(name, boundary, 1.0)]
            _, s2, amp2, _ = results[(name, boundary, 0.5)]
            if boundary == "pml":
                cols, rows = grid.nx - 20, grid.nz - 10
            else:
                cols, rows = max(grid.nx - 49, 0), max(grid.nz - 25, 0)
            layer = results.get((name, "pml", 1.0))
            against = f"{amp / layer[2]:.2f}" if layer and boundary != "pml" else ""
            print(f"| {name} | {boundary} | {grid.nx} x {grid.nz} | {cols} | {rows} | "
                  f"{s:.3f} | {s2:.3f} | {s / s2:.2f} | {amp:.4f} | {amp2:.4f} | "
                  f"{amp / amp2:.2f} | {against} | {'yes' if warned else 'no'} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
