"""The static settlement of a uniform strip load on an elastic box, by series,
and the measurement of zapata's column settlement against it.

The box is the model's: a plane-strain elastic section of width L and depth H,
its left side smooth (no horizontal displacement, no shear), its right side
with no vertical displacement and no normal stress, its base smooth and
rigid (no vertical displacement, no shear), its top free but for a uniform
pressure p on x0 < x < x1. With the pressure as a cosine series in x, mode k
has the Airy stress function f(z) cos(kx) with
f = (a + b kz) exp(-kz) + (c + d k(H - z)) exp(-k(H - z)): bounded for any
kH, and four conditions (the surface stress, no shear at the top and at the
base, no vertical displacement at the base) fix a, b, c, d. The displacement
follows from the stresses by Hooke's law in plane strain; mode 0 is the
one-dimensional compression of the mean pressure.

    box_settlement(L, H, x0, x1, p, E, v, x, z) -> downward displacement, m
    model_box(params)                           -> the box of a zapata grid

Run as a script it runs zapata on a table of dead-load cases (4 at a time)
and prints, per case, the total settlement of acelero2.txt against the
model's own displacement of Vz(nD, 1) (its velocities of every step summed)
and against this series, and the total of --settlement=specified:

    PYTHONPATH=tools /usr/bin/python3 -m zapata.references.box [--quick] [--zapata PATH] [-- OPTION...]
"""

import argparse
import concurrent.futures
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

from .. import results as zr

DT = float(np.float32(zr.STEP_SECONDS))


def box_settlement(L, H, x0, x1, p, E, v, x, z, terms=40000, right="smooth"):
    """Downward displacement at (x, z) of the box above under a pressure p
    (positive in compression) on x0 < x < x1; x from the left side, z down
    from the top. right="free": the right side has no vertical displacement
    and no normal stress instead (the cosines of quarter waves, no mode 0)."""
    n = np.arange(1, terms + 1, dtype=float)
    quarter = right == "free"
    k = (n - 0.5 if quarter else n) * math.pi / L
    # Cosine coefficients of the pressure.
    pn = 2.0 * p * (np.sin(k * x1) - np.sin(k * x0)) / (k * L)
    e = np.exp(-k * H)
    kH = k * H
    one, zero = np.ones_like(k), np.zeros_like(k)
    # Unknowns a, b, c, d in units of pn / k^2; rows: f(0) = 1, f'(0) = 0,
    # f'(H) = 0, f'''(H) = 0 (with f'(H) = 0 the vertical displacement).
    M = np.empty((terms, 4, 4))
    M[:, 0] = np.stack([one, zero, e, kH * e], axis=1)
    M[:, 1] = np.stack([-one, one, e, -(1.0 - kH) * e], axis=1)
    M[:, 2] = np.stack([-e, (1.0 - kH) * e, one, -one], axis=1)
    M[:, 3] = np.stack([-e, (3.0 - kH) * e, one, -3.0 * one], axis=1)
    rhs = np.zeros((terms, 4, 1))
    rhs[:, 0, 0] = 1.0
    a, b, c, d = np.moveaxis(np.linalg.solve(M, rhs)[:, :, 0], 1, 0)
    s, t = k * z, k * (H - z)
    es, et = np.exp(-s), np.exp(-t)
    # f' / k and f''' / k^3 at z, in units of pn / k^2.
    f1 = (b - a - b * s) * es - (d - c - d * t) * et
    f3 = (3.0 * b - a - b * s) * es - (3.0 * d - c - d * t) * et
    # U = (1 + v) ((1 - v) f''' + (v - 2) k^2 f') / (E k^2).
    U = (1.0 + v) * ((1.0 - v) * f3 + (v - 2.0) * f1) * pn / (E * k)
    mean = 0.0 if quarter else p * (x1 - x0) / L
    uniform = mean * (H - z) * (1.0 + v) * (1.0 - 2.0 * v) / ((1.0 - v) * E)
    return uniform + float(np.sum(U * np.cos(k * x)))


def model_box(params):
    """(L, H, x0, x1, x, z) of the grid of a run's echoed parameters: the
    sides where Vx(1, j) and Vz(nx, j) stay zero, the base where Vz(i, nz)
    does, the strip of the loaded columns' cells, and the point of Vz(nD, 1)
    half a row down; x from the left side."""
    g = zr.grid_of(params)
    dx, dz = float(np.float32(params["dx"])), float(np.float32(params["dz"]))
    L = (g.nx - 1) * dx + 0.5 * dx
    H = (g.nz - 0.5) * dz
    x0 = (g.nD - g.nB - 1) * dx
    x1 = (g.nD + g.nB - 1) * dx
    return L, H, x0, x1, (g.nD - 0.5) * dx, 0.5 * dz


# Dead-load cases that have settled: name, B, dx, dz, E, v, steps; one
# stratum, ro = 1800, Q0 = 50000, Qe = 0. The damping bands hold their
# velocities back like dashpots, so that the soil they cover creeps to its
# static state with a time that grows with the square of the size over E: a
# stiff soil and long runs.
CASES = (
    ("v = 0.1", 2.0, 0.1, 0.1, 1e10, 0.1, 1000001),
    ("v = 0.2", 2.0, 0.1, 0.1, 1e10, 0.2, 1000001),
    ("v = 0.3", 2.0, 0.1, 0.1, 1e10, 0.3, 1000001),
    ("v = 0.4", 2.0, 0.1, 0.1, 1e10, 0.4, 1000001),
    ("v = 0.45", 2.0, 0.1, 0.1, 1e10, 0.45, 1000001),
    ("v = 0.3, B = 4, dx = dz = 0.2", 4.0, 0.2, 0.2, 1e10, 0.3, 4000001),
    ("v = 0.3, dx = 0.1, dz = 0.05", 2.0, 0.1, 0.05, 5e9, 0.3, 2000001),
)


def answers(B, dx, dz, E, v, Q0=50000.0, Qe=0.0, fr=10.0, ro=1800.0):
    values = (B, 3.0, dx, dz, ro, E, v, ro, E, v, Qe, fr, Q0)
    return "".join(f"{x:g}\n" for x in values)


def own_displacement(stdout, history):
    """The downward displacement of Vz(nD, 1): dt times its velocity of
    every step, read from the progress records (each shows the state of the
    step before) and the last step's from the history."""
    total = 0.0
    for line in stdout.split(b"\r\n"):
        # The first line of a progress record: the step, then five reals.
        if len(line) == 72 and line[:12].strip().isdigit():
            total += float(line[42:57])
    return (total + float(history.Vz1[-1])) * DT


def run_zapata(zapata, case, extra):
    """The history and the model's own displacement of one run of a case."""
    name, B, dx, dz, E, v, steps = case
    with tempfile.TemporaryDirectory() as d:
        done = subprocess.run([zapata, f"--steps={steps}", *extra],
                              input=answers(B, dx, dz, E, v).encode(), cwd=d,
                              capture_output=True, env={**os.environ, "OMP_NUM_THREADS": "1"})
        if done.returncode != 0:
            raise RuntimeError(f"{name}: zapata ended with {done.returncode}")
        history = zr.read_history(os.path.join(d, zr.HISTORY_FILE))
        return history, own_displacement(done.stdout, history)


def run_case(zapata, case, extra=()):
    """(name, steps, elastic total, model's own, series, total by the earlier
    formula), settlements negative downward."""
    history, own = run_zapata(zapata, case, extra)
    specified, _ = run_zapata(zapata, case, (*extra, "--settlement=specified"))
    L, H, x0, x1, x, z = model_box(history.params)
    E, v = case[4], case[5]
    series = box_settlement(L, H, x0, x1, 50000.0, E, v, x, z, right="free")
    return (case[0], case[6], history.total_settlement, -own, -series,
            specified.total_settlement)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zapata", default=os.path.abspath("build/release/zapata"))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--quick", action="store_true",
                        help="the cases at 100001 steps, E = 2e9: not settled")
    parser.add_argument("args", nargs="*", help="options for zapata")
    a = parser.parse_args(argv)
    cases = CASES
    if a.quick:
        cases = [(c[0], c[1], c[2], c[3], 2e9, c[5], 100001) for c in CASES]
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        results = list(pool.map(lambda c: run_case(a.zapata, c, a.args), cases))
    print("| case | steps | settlement, m | model's own, m | series, m | "
          "settlement / own | settlement / series | earlier formula / series |")
    print("|---|---|---|---|---|---|---|---|")
    for name, steps, total, own, series, specified in results:
        print(f"| {name} | {steps} | {total:.4e} | {own:.4e} | {series:.4e} | "
              f"{total / own:.4f} | {total / series:.4f} | {specified / series:.3f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
