"""Checks zapata's wave model against closed-form results.

  zapata-validate flamant
      the static limit of the strip reference against Flamant's solution
  zapata-validate strip [--E 5e7,2e9] [--a0 LIST] [--boundary pml,damping]
                        [--damping XI]
      the steady surface velocity under the centre of a harmonic strip
      pressure on a homogeneous soil (B = 2, dx = dz = 0.1, ro 1800, v 0.3,
      Q0 = 0) against the half-space (Lamb's strip problem): a table and a
      figure; with --damping, the damped soil against the half-space of the
      same hysteretic damping
  zapata-validate stratum [--boundary pml]
      a frequency sweep of a soft stratum on a stiff one (impedance ratio 10):
      the first vertical resonance against Vp / (4 H_1) and its peak against
      the one-dimensional value
  zapata-validate strata [--boundary pml,damping] [--dx 0.2] [--ratios LIST]
                         [--steps N] [--zeta Z] [--damping XI[,XI2]]
                         [--table FILE] [--figure FILE]
      the same soil at fr = ratio x Vp / (4 H_1) against the strip on a
      stratum over a half-space (references.strata): the reference for the
      strata as given and for the strata as the grid places them, with the
      one-dimensional value beside; with --damping, the runs' soil damped and
      the reference with the same damping in each stratum
  zapata-validate rigid [--a0 0.25,0.5,1,2,3,4] [--table FILE]
      the massless rigid footing (--footing=rigid --mass=0) on a homogeneous
      soil (B = 2, dx = dz = 0.1, ro 1800, E 5e7, v 1/3) against the rigid
      strip on the half-space (references.rigid_strip): the compliance mu D / P
  zapata-validate layered [--site rock|ratio10] [--ratios LIST] [--pml-cells N]
                          [--periods P] [--damping XI[,XI2]] [--dx 0.1]
                          [--stiff RO,E,V] [--table FILE] [--figure FILE]
      the massless rigid footing on 4 m of soft soil (ro 1800, E 2e8, v 1/3)
      over rock (impedance ratio 24) or over a stiff soil (ratio 10), B = 2,
      dx = dz = 0.1, from 0.3 to 3 times Vp / (4 H_1), against the rigid
      strip on those strata (references.layered) as the grid holds them;
      with --damping, the runs' soil damped and the reference's strata with
      the same hysteretic damping, each its own; --stiff puts another soil
      under the soft one (one that the time step holds on a finer grid)
  zapata-validate rigid-motions [--a0 0.25,0.5,1,2,3] [--table FILE]
      the same massless block sliding (--motion=horizontal) and rocking
      (--motion=rocking) against the strip on the half-space, welded
      horizontally and relaxed vertically, and turning as a rigid line
      relaxed horizontally (references.rigid_strip): mu U / Px and
      mu theta b^2 / M
  zapata-validate rigid-motions-mass [--mass M] [--inertia J] [--fr LIST]
      the sliding block of mass M and the rocking block of inertia J
      (defaults 18000 kg/m, 25000 kg m): the coupled runs' resonance against
      the root of Re K_h = M w^2, and of Re K_r = J w^2, of the massless runs
  zapata-validate rigid-static
      the rigid footing's settlement under the dead load alone between the
      flexible strip's centre and edge settlements, against the half-space's
      differences (stiff soil, damping bands, long enough to settle)
  zapata-validate rigid-mass [--mass M] [--fr LIST]
      a block heavy enough to resonate below a0 = 0.5: the coupled runs'
      resonance (their phase through -90 degrees) against the root of
      Re K = M w^2 of the massless runs' impedance K

Each analysis runs in its own directory under --work (kept), OMP_NUM_THREADS
from --threads, --jobs at a time.
"""

import argparse
import concurrent.futures
import math
import os
import subprocess

import numpy as np

from .. import TOOLS_DIR
from .. import analysis as za
from .. import arguments as zarg
from .. import files
from .. import footing as zd
from .. import options as zo
from .. import results as zr
from .. import runners as zrun
from .. import version as zv
from ..references import lamb
from ..references import layered
from ..references import rigid_strip as rigid
from ..references import strata
from . import run_tool

RAMP_END = zr.RAMP_END_STEP
DT = zr.STEP_SECONDS


def show_table(lines, path):
    """Prints a check's Markdown table and, given --table PATH, writes it there."""
    table = "\n".join(lines)
    print(table)
    if path:
        with files.replaced(path, "w") as out:
            out.write(table + "\n")

def f32(x):
    return float(np.float32(x))


def shear_modulus(E, v):
    """mu as the set-up forms it in single precision."""
    return f32(np.float32(E) / ((np.float32(v) + np.float32(1.0)) * np.float32(2.0)))


def steps_for(fr, boundary):
    """Enough steps for twelve periods after the amplitude ramp: eight to
    settle, the last four fitted."""
    period = 1.0 / (fr * DT)
    return max(zr.DEFAULT_STEPS, RAMP_END + int(math.ceil(12.0 * period)) + 1)


def run_zapata(exe, directory, answers, arguments, threads):
    os.makedirs(directory, exist_ok=True)
    text = "".join(f"{a}\n" for a in answers)
    env = dict(os.environ)
    if threads > 0:
        env["OMP_NUM_THREADS"] = str(threads)
    with files.replaced(os.path.join(directory, "console.txt")) as console:
        done = subprocess.run(
            [exe, *arguments],
            input=text.encode(),
            stdout=console,
            stderr=subprocess.PIPE,
            cwd=directory,
            env=env,
        )
    if done.returncode != 0:
        raise RuntimeError(f"{directory}: zapata ended with {done.returncode}: {done.stderr!r}")
    return zr.read_history(os.path.join(directory, "acelero2.txt"))


def steady_velocity(history, fr, steps):
    """Complex amplitude of Vz(nD, 1) over the last four periods."""
    first = steps - 4.0 / (fr * DT)
    keep = history.nt >= first
    return lamb.harmonic_fit(history.nt[keep], history.Vz1[keep], fr)


def run_rigid(exe, directory, answers, arguments, threads):
    """One run of the rigid footing: its four result files, checked to be
    of one run (analysis.read_rigid_run)."""
    run_zapata(exe, directory, answers, arguments, threads)
    return za.read_rigid_run(directory)


def run_either(exe, directory, answers, arguments, threads):
    """The result files of a run of either footing, checked to be of one run."""
    if "--footing=rigid" in arguments:
        return run_rigid(exe, directory, answers, arguments, threads)
    run_zapata(exe, directory, answers, arguments, threads)
    return za.read_run(directory)


def run_all(args, cases, runner=run_zapata):
    """cases: (directory, answers, arguments); results in the same order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [
            pool.submit(runner, args.zapata, d, answers, arguments, args.threads)
            for d, answers, arguments in cases
        ]
        return [f.result() for f in futures]


def boundary_arguments(boundary, steps, cells, damping=None):
    arguments = [f"--boundary={boundary}", f"--steps={steps}"]
    if boundary == "pml" and cells:
        arguments.append(f"--pml-cells={cells}")
    if damping is not None:
        arguments.append(f"--damping={damping}")
    return arguments


def command_flamant(args):
    nu = 0.3
    print("| a0 | (u(0) - u(3b)) mu / (p b), wavenumber integral | Flamant | difference |")
    print("|---|---|---|---|")
    static = lamb.flamant_settlement_difference(nu, 3.0)
    for a0 in (0.1, 0.01, 0.001):
        d = lamb.strip_displacement(a0, nu, 0.0, 0.0) - lamb.strip_displacement(a0, nu, 3.0, 0.0)
        print(f"| {a0:g} | {d.real:.5f} | {static:.5f} | {100.0 * (d.real / static - 1.0):+.3f} % |")


NU, DX, B_STRIP = 0.3, 0.1, 2.0


def strip_rows(args):
    """Runs the strip cases; {(E, a0): {"fr", "ref", boundary: (amplitude
    ratio, phase error in degrees, dimensionless velocity)}}."""
    nu, ro, B, dx = NU, 1800.0, B_STRIP, DX
    b = B / 2.0
    damping = getattr(args, "damping", None)
    Qe = 1000.0
    moduli = [float(e) for e in args.E.split(",")]
    a0s = [float(a) for a in args.a0.split(",")]
    boundaries = args.boundary.split(",")
    cases, keys = [], []
    for E in moduli:
        mu = shear_modulus(E, nu)
        Vs = math.sqrt(mu / ro)
        for a0 in a0s:
            fr = f32(a0 * Vs / (2.0 * math.pi * b))
            for boundary in boundaries:
                steps = steps_for(fr, boundary)
                answers = [B, 0, dx, dx, ro, E, nu, ro, E, nu, Qe, fr, 0]
                damped = "" if damping is None else f"-xi{damping}"
                d = os.path.join(args.work, f"strip-E{E:g}-a0{a0:g}-{boundary}{damped}")
                cases.append((d, answers, boundary_arguments(boundary, steps, args.pml_cells,
                                                             damping)))
                keys.append((E, a0, boundary, fr, steps, mu, Vs))
    histories = run_all(args, cases)

    rows = {}
    for (E, a0, boundary, fr, steps, mu, Vs), h in zip(keys, histories):
        fd = steady_velocity(h, fr, steps) * mu / (Qe * Vs)
        # Vz(nD, 1) lies half a cell right of the strip's centre and half a
        # row below the surface.
        ref = lamb.strip_velocity(a0, nu, x=0.5 * dx / b, z=0.5 * dx / b)
        if damping is not None:
            # The damped half-space: the layered solution of one soil with
            # complex moduli (1 + 2 i XI), as v mu / (p Vs).
            soil = (ro, E, nu)
            ref = strata.strip_velocity(fr, b, [(1.0, soil), (math.inf, soil)], 0.5 * dx,
                                        0.5 * dx, damping_ratios(damping)[1]) * mu / Vs
        phase = math.degrees(np.angle(fd / ref))
        rows.setdefault((E, a0), {"fr": fr, "ref": ref})[boundary] = (abs(fd) / abs(ref), phase, fd)
    return rows


def command_strip(args):
    rows = strip_rows(args)
    moduli = [float(e) for e in args.E.split(",")]
    boundaries = args.boundary.split(",")
    nu, dx, b = NU, DX, B_STRIP / 2.0

    head = "| E | a0 | fr, Hz | reference v mu / (p Vs) | phase |"
    rule = "|---|---|---|---|---|"
    for boundary in boundaries:
        head += f" {boundary}: amplitude ratio | {boundary}: phase error |"
        rule += "---|---|"
    lines = [head, rule]
    for (E, a0), r in rows.items():
        line = f"| {E:g} | {a0:g} | {r['fr']:.2f} | {abs(r['ref']):.4f} | {math.degrees(np.angle(r['ref'])):.1f} |"
        for boundary in boundaries:
            ratio, phase, _ = r[boundary]
            line += f" {ratio:.3f} | {phase:+.1f} |"
        lines.append(line)
    show_table(lines, args.table)
    if args.figure:
        strip_figure(args.figure, rows, moduli, boundaries, nu, dx / b)
    worst = {
        bd: max(max(abs(r[bd][0] - 1.0) for r in rows.values()), 0.0) for bd in boundaries
    }
    for bd in boundaries:
        phases = max(abs(r[bd][1]) for r in rows.values())
        print(f"{bd}: largest amplitude error {100.0 * worst[bd]:.1f} %, largest phase error {phases:.1f} degrees")


def strip_figure(path, rows, moduli, boundaries, nu, offset):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(2, 1, figsize=(7.5, 7.0), sharex=True)
    a0_max = max(a0 for _, a0 in rows)
    dense = np.linspace(0.3, a0_max * 1.05, 200)
    ref = np.array([lamb.strip_velocity(a, nu, x=0.5 * offset, z=0.5 * offset) for a in dense])
    axes[0].plot(dense, np.abs(ref), "k-", label="half-space (Lamb's strip)")
    axes[1].plot(dense, np.degrees(np.angle(ref)), "k-")
    # The two moduli give the same dimensionless response: the first in open
    # markers, the second filled inside them.
    markers = {"pml": "o", "damping": "x"}
    colours = ["tab:blue", "tab:red", "tab:green", "tab:orange"]
    for ci, E in enumerate(moduli):
        for bd in boundaries:
            pts = sorted((a0, r[bd][2]) for (e, a0), r in rows.items() if e == E)
            a = np.array([p[0] for p in pts])
            v = np.array([p[1] for p in pts])
            style = dict(marker=markers.get(bd, "s"), color=colours[ci % 4], linestyle="none",
                         markersize=10 if ci == 0 else 5, fillstyle="none" if ci == 0 else "full")
            axes[0].plot(a, np.abs(v), label=f"E = {E:g}, {bd}", **style)
            axes[1].plot(a, np.degrees(np.angle(v)), **style)
    axes[0].set_ylabel("|v| mu / (p Vs)")
    axes[1].set_ylabel("phase of v against p, degrees")
    axes[1].set_xlabel("a0 = omega b / Vs")
    axes[0].legend(fontsize=8)
    for ax in axes:
        ax.grid(True, alpha=0.3)
    fig.suptitle("Surface velocity under the centre of a harmonic strip pressure")
    fig.tight_layout()
    with files.replaced(path) as f:
        fig.savefig(f, format=os.path.splitext(path)[1][1:] or "png", dpi=110)


# The stratum case of `stratum` and `strata`: 2 m of soft soil (Vp = 193
# m/s) under a strip twice as wide, on a stratum with ten times its
# impedance (ro Vp).
STRATUM_B, STRATUM_H1 = 4.0, 2.0
STIFF = (2000.0, 5.0e9, 0.25)


def stratum_steps(fr):
    """Near its resonance the stratum loses energy only into the stiff one
    below and settles slowly: forty periods after the amplitude ramp."""
    return RAMP_END + int(math.ceil(40.0 / (fr * DT))) + 1


def command_stratum(args):
    B, dx, H1 = STRATUM_B, 0.2, STRATUM_H1
    ro1, E1, v1 = 1800.0, 5.0e7, args.v1
    ro2, E2, v2 = STIFF
    M1 = E1 * (1 - v1) / ((1 + v1) * (1 - 2 * v1))
    M2 = E2 * (1 - v2) / ((1 + v2) * (1 - 2 * v2))
    Vp1, Vp2 = math.sqrt(M1 / ro1), math.sqrt(M2 / ro2)
    Z1, Z2 = ro1 * Vp1, ro2 * Vp2
    f1 = Vp1 / (4.0 * H1)
    freqs = [f32(f1 * s) for s in np.arange(0.70, 1.36, 0.025)]
    Qe = 1000.0
    cases = []
    for fr in freqs:
        steps = stratum_steps(fr)
        answers = [B, H1, dx, dx, ro1, E1, v1, ro2, E2, v2, Qe, fr, 0]
        d = os.path.join(args.work, f"stratum-{fr:.3f}-{args.boundary}")
        cases.append((d, answers, boundary_arguments(args.boundary, steps, args.pml_cells)))
    histories = run_all(args, cases)
    amp = np.array(
        [abs(steady_velocity(h, fr, stratum_steps(fr))) * Z1 / Qe for h, fr in zip(histories, freqs)]
    )
    k = int(np.argmax(amp))
    # Parabola through the largest sample and its neighbours.
    if 0 < k < len(freqs) - 1:
        y0, y1, y2 = amp[k - 1], amp[k], amp[k + 1]
        shift = 0.5 * (y0 - y2) / (y0 - 2.0 * y1 + y2)
        step = freqs[k + 1] - freqs[k]
        peak_f = freqs[k] + shift * step
    else:
        peak_f = freqs[k]
    print(f"Vp1 = {Vp1:.1f} m/s, H_1 = {H1} m, Vp1 / (4 H_1) = {f1:.2f} Hz, Z2 / Z1 = {Z2 / Z1:.2f}")
    print("| fr, Hz | fr / (Vp1 / 4 H_1) | v Z1 / p |")
    print("|---|---|---|")
    for fr, a in zip(freqs, amp):
        print(f"| {fr:.2f} | {fr / f1:.3f} | {a:.3f} |")
    print(
        f"first resonance {peak_f:.2f} Hz = {peak_f / f1:.3f} x Vp1 / (4 H_1); "
        f"peak v Z1 / p = {amp[k]:.2f}, one-dimensional value {lamb.stratum_peak(Z2 / Z1):.2f}"
    )


def grid_strata(H1, dz, soft, stiff, damping=None):
    """The strata as the staggered grid holds them. The first row of
    stratum 2 lies at the first depth (j - 1) dz not above H_1; its normal
    stresses, with stratum 2's lambda and mu, stand for the cell from half a
    row above it, while the shear stress and the vertical velocity half a
    row above it are stratum 1's. So in that half row the soil is stiff in
    compression (lambda + 2 mu of stratum 2) and soft in shear (mu of
    stratum 1): a slab of its own, with the mean density.

    damping (XI1, XI2): each soil with its own damping ratio, as the run's
    rows hold them (the memory of a row is its stratum's), the slab's
    moduli complex: lambda + 2 mu damped as stratum 2, mu as stratum 1."""
    t = f32(np.float32(H1) / np.float32(dz) + np.float32(1.0))
    j = 1
    while float(j) < t:
        j += 1
    depth = (j - 1) * dz
    ro = 0.5 * (soft[0] + stiff[0])
    if damping is None:
        lam1, mu1 = strata.complex_moduli(soft[1], soft[2], 0.0)
        lam2, mu2 = strata.complex_moduli(stiff[1], stiff[2], 0.0)
        M2 = (lam2 + 2.0 * mu2).real
        slab = strata.soil_of_moduli(ro, M2 - 2.0 * mu1.real, mu1.real)
        return [(depth - 0.5 * dz, soft), (0.5 * dz, slab), (math.inf, stiff)]
    xi1, xi2 = damping
    soft, stiff = (*soft[:3], xi1), (*stiff[:3], xi2)
    lam1, mu1 = strata.soil_moduli(soft, 0.0)
    lam2, mu2 = strata.soil_moduli(stiff, 0.0)
    slab = (*strata.soil_of_moduli(ro, lam2 + 2.0 * mu2 - 2.0 * mu1, mu1), 0.0)
    return [(depth - 0.5 * dz, soft), (0.5 * dz, slab), (math.inf, stiff)]


def damping_ratios(text):
    """(XI1, XI2) of --damping's text, XI or XI1,XI2 as the program takes
    it; None without the option."""
    if text is None:
        return None
    parts = [float(x) for x in text.split(",")]
    return (parts[0], parts[-1])


def fit_late(history, fr, steps):
    """Complex amplitude of Vz(nD, 1) over the last third of the run after
    the amplitude ramp, and the relative change of its size between the
    window's two halves."""
    first = steps - (steps - RAMP_END) / 3.0
    keep = history.nt >= first
    nt, vz = history.nt[keep], history.Vz1[keep]
    half = len(nt) // 2
    a = abs(lamb.harmonic_fit(nt[:half], vz[:half], fr))
    b = abs(lamb.harmonic_fit(nt[half:], vz[half:], fr))
    return lamb.harmonic_fit(nt, vz, fr), abs(b - a) / max(a, b)


def command_strata(args):
    soft = (1800.0, 5.0e7, args.v1)
    B, H1, dx = STRATUM_B, STRATUM_H1, args.dx
    Z1 = strata.impedance(soft).real
    Z2 = strata.impedance(STIFF).real
    Vp1 = Z1 / soft[0]
    f1 = Vp1 / (4.0 * H1)
    ratios = [float(r) for r in args.ratios.split(",")]
    freqs = [f32(f1 * r) for r in ratios]
    boundaries = args.boundary.split(",")
    Qe = 1000.0
    damping = getattr(args, "damping", None)
    cases, keys = [], []
    for fr in freqs:
        for boundary in boundaries:
            answers = [B, H1, dx, dx, *soft, *STIFF, Qe, fr, 0]
            damped = "" if damping is None else f"-xi{damping}"
            d = os.path.join(args.work,
                             f"strata-dx{dx:g}-{fr:.3f}-{boundary}-{args.steps}{damped}")
            cases.append((d, answers, boundary_arguments(boundary, args.steps, args.pml_cells,
                                                         damping)))
            keys.append((fr, boundary))
    histories = run_all(args, cases)
    runs = {key: fit_late(h, key[0], args.steps) for key, h in zip(keys, histories)}
    # A damped soil is compared with the reference of its own damping, each
    # stratum's; the soils then carry it and the reference's zeta is unused.
    xi = damping_ratios(damping)
    zeta = args.zeta if xi is None else 0.0
    named = f"{args.zeta:g}" if xi is None else damping

    # Vz(nD, 1): half a cell beside the strip's centre, half a row down.
    if xi is None:
        nominal = [(H1, soft), (math.inf, STIFF)]
    else:
        nominal = [(H1, (*soft, xi[0])), (math.inf, (*STIFF, xi[1]))]
    grid = grid_strata(H1, dx, soft, STIFF, xi)
    b = B / 2.0
    x = z = 0.5 * dx
    print(f"Vp1 = {Vp1:.1f} m/s, H_1 = {H1} m, f1 = Vp1 / (4 H_1) = {f1:.2f} Hz, Z2 / Z1 = {Z2 / Z1:.2f}, "
          f"dx = dz = {dx:g}, {args.steps} steps, reference damping {named}"
          + ("" if damping is None else f", zapata --damping={damping}"))
    head = "| fr / f1 | fr, Hz | 1-D | strip, H_1 | strip, grid's strata |"
    rule = "|---|---|---|---|---|"
    for bd in boundaries:
        head += f" {bd} | {bd} / grid's strata | {bd}: phase error, degrees | {bd}: halves differ |"
        rule += "---|---|---|---|"
    print(head)
    print(rule)
    lines = [head, rule]
    for r, fr in zip(ratios, freqs):
        one_d = abs(strata.one_dimensional_velocity(fr, H1, soft, STIFF, zeta=0.0)) * Z1
        ref = abs(strata.strip_velocity(fr, b, nominal, x, z, zeta)) * Z1
        grid_velocity = strata.strip_velocity(fr, b, grid, x, z, zeta)
        ref_grid = abs(grid_velocity) * Z1
        line = f"| {r:.3f} | {fr:.2f} | {one_d:.2f} | {ref:.2f} | {ref_grid:.2f} |"
        for bd in boundaries:
            v, halves = runs[(fr, bd)]
            amp = abs(v) * Z1 / Qe
            phase = math.degrees(np.angle((v / Qe) / grid_velocity))
            line += f" {amp:.2f} | {amp / ref_grid:.3f} | {phase:+.1f} | {100.0 * halves:.1f} % |"
        print(line, flush=True)
        lines.append(line)
    if args.table:
        with files.replaced(args.table, "w") as out:
            out.write("\n".join(lines) + "\n")
    if args.figure:
        amplitudes = {bd: [abs(runs[(fr, bd)][0]) * Z1 / Qe for fr in freqs] for bd in boundaries}
        strata_figure(args.figure, f1, b, x, z, zeta, soft, nominal, grid, dx, ratios, amplitudes,
                      named)


def strata_figure(path, f1, b, x, z, zeta, soft, nominal, grid, dx, ratios, amplitudes, named):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    Z1 = strata.impedance(soft).real
    dense = np.linspace(min(ratios) - 0.02, max(ratios) + 0.02, 89)
    fig, ax = plt.subplots(figsize=(7.5, 4.8))
    one_d = [abs(strata.one_dimensional_velocity(r * f1, STRATUM_H1, soft, STIFF, zeta=0.0)) * Z1 for r in dense]
    ax.plot(dense, one_d, "k:", label="uniform pressure (1-D), undamped")
    for strat, style, name in ((nominal, "k-", f"H_1 = {STRATUM_H1:g} m"),
                               (grid, "k--", f"the grid's strata (dz = {dx:g} m)")):
        ref = [abs(strata.strip_velocity(r * f1, b, strat, x, z, zeta)) * Z1 for r in dense]
        ax.plot(dense, ref, style, label=f"strip, {name}, damping {named}")
    markers = {"pml": "o", "damping": "x"}
    for bd, amp in amplitudes.items():
        ax.plot(ratios, amp, marker=markers.get(bd, "s"), linestyle="none", fillstyle="none",
                markersize=8, label=f"zapata --boundary={bd}")
    ax.set_yscale("log")
    ticks = [2, 3, 5, 10, 20, 50, 100, 200]
    ax.set_yticks(ticks, [str(t) for t in ticks])
    # Room above the peaks for the legend.
    ax.set_ylim(2.0, 300.0)
    ax.set_xlabel("fr / (Vp1 / 4 H_1)")
    ax.set_ylabel("|v| Z1 / p under the strip")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8, loc="upper left")
    fig.suptitle("A strip on a soft stratum over a stiff one")
    fig.tight_layout()
    with files.replaced(path) as f:
        fig.savefig(f, format=os.path.splitext(path)[1][1:] or "png", dpi=110)


# The soil of the rigid footing's checks: one stratum (both alike), the
# strip 2 m wide on dx = dz = 0.1, Poisson's ratio 1/3 as a decimal.
RIGID_SOIL = (1800.0, 5.0e7, "0.3333333")
RIGID_B, RIGID_DX = 2.0, 0.1


def rigid_answers(fr, Qe=1000.0, Q0=0.0, soil=RIGID_SOIL):
    ro, E, v = soil
    return [RIGID_B, 0, RIGID_DX, RIGID_DX, ro, E, v, ro, E, v, Qe, fr, Q0]


def rigid_fit(footing, fr, steps, periods=8):
    """The block's motion over the last `periods` whole periods."""
    last = zr.last_sample_step(steps)
    return zd.block_motion(footing.nt, footing.displacement, footing.force, fr,
                           after_step=last - periods / (fr * DT) - 1)


def command_rigid(args):
    ro, E, v = RIGID_SOIL
    nu = f32(float(v))
    vs = math.sqrt(shear_modulus(E, nu) / ro)
    b = RIGID_B / 2.0  # nB dx: B / dx is even
    cases, keys = [], []
    for a0 in [float(a) for a in args.a0.split(",")]:
        fr = f32(a0 * vs / (2.0 * math.pi * b))
        steps = steps_for(fr, "pml")
        d = os.path.join(args.work, f"rigid-a0{a0:g}")
        arguments = boundary_arguments("pml", steps, args.pml_cells) + [
            "--footing=rigid", "--mass=0"]
        cases.append((d, rigid_answers(fr), arguments))
        keys.append((a0, fr, steps))
    results = run_all(args, cases, run_rigid)
    lines = ["| a0 | fr, Hz | abs C | phase C (deg) | abs C_run / abs C | phase error (deg) "
             "| halves differ | within |",
             "|---|---|---|---|---|---|---|---|"]
    worst_ratio, worst_phase, failed = 0.0, 0.0, 0
    for (a0, fr, steps), (_, history, _, footing) in zip(keys, results):
        motion = rigid_fit(footing, fr, steps)
        a0_run, C = rigid.run_reference(footing.params)
        C_run = rigid.measured_compliance(motion.displacement.amplitude,
                                          motion.force.amplitude, E, nu)
        ratio, phase, ok = rigid.compliance_error(C_run, C)
        worst_ratio = max(worst_ratio, abs(ratio - 1.0))
        worst_phase = max(worst_phase, abs(phase))
        failed += not ok
        lines.append(f"| {a0_run:.3g} | {fr:.2f} | {abs(C):.4f} | "
                     f"{math.degrees(np.angle(C)):.1f} | {ratio:.3f} | {phase:+.1f} | "
                     f"{100.0 * motion.displacement.halves:.1f} % | "
                     f"{'yes' if ok else 'NO'} |")
    show_table(lines, args.table)
    print(f"largest amplitude error {100.0 * worst_ratio:.1f} %, largest phase error "
          f"{worst_phase:.1f} degrees; {failed} of {len(keys)} outside "
          f"{100 * rigid.AMPLITUDE_TOLERANCE:g} % and {rigid.PHASE_TOLERANCE_DEG:g} degrees")
    return 1 if failed else 0


# The layered sites: the soft stratum's answers, then the stiff stratum's of
# each site, as decimals (references.layered holds the same soils).
LAYERED_SOFT = ("1800", "2e8", "0.3333333")
LAYERED_STIFF = {"rock": ("2600", "1e11", "0.25"), "ratio10": ("2000", "2.25e10", "0.25")}
LAYERED_H1, LAYERED_B, LAYERED_DX = 4.0, 2.0, 0.1
LAYERED_RATIOS = "0.3,0.4,0.5,0.6,0.7,0.8,0.9,1,1.1,1.25,1.5,1.75,2,2.25,2.5,2.75,3"


def layered_reference(fr, soft, stiff, zeta, xi=None, dx=LAYERED_DX):
    """K of the rigid strip (b = 1 m) on the strata as the grid holds them
    (grid_strata), at the damping zeta and linearly extrapolated to none from
    zeta and 2 zeta: (K at zeta, K at 0). With the soil's damping xi = (XI1,
    XI2) the strata have it, each its own, and there is nothing to
    extrapolate: (K, None)."""
    if xi is not None:
        site = grid_strata(LAYERED_H1, dx, soft, stiff, xi)
        return layered.rigid_impedance(fr, 1.0, site, zeta=0.0, elements=32), None
    site = grid_strata(LAYERED_H1, dx, soft, stiff)
    K = [layered.rigid_impedance(fr, 1.0, site, zeta=z, elements=32) for z in (2 * zeta, zeta)]
    return K[1], 2.0 * K[1] - K[0]


def command_layered(args):
    soft_text, stiff_text = LAYERED_SOFT, LAYERED_STIFF[args.site]
    stiff_given = getattr(args, "stiff", None)
    if stiff_given is not None:
        stiff_text = tuple(stiff_given.split(","))
    dx = getattr(args, "dx", None) or LAYERED_DX
    soft = tuple(f32(float(x)) for x in soft_text)
    stiff = tuple(f32(float(x)) for x in stiff_text)
    f_p = layered.pressure_speed(soft) / (4.0 * LAYERED_H1)
    damping = getattr(args, "damping", None)
    xi = damping_ratios(damping)
    cases, keys = [], []
    for ratio in [float(r) for r in args.ratios.split(",")]:
        fr = f32(ratio * f_p)
        steps = RAMP_END + int(math.ceil(args.periods / (fr * DT))) + 1
        answers = [LAYERED_B, LAYERED_H1, dx, dx, *soft_text, *stiff_text, 1000.0, fr, 0.0]
        arguments = ["--boundary=pml", f"--steps={steps}", "--footing=rigid", "--mass=0"]
        if args.pml_cells:
            arguments.append(f"--pml-cells={args.pml_cells}")
        if damping is not None:
            arguments.append(f"--damping={damping}")
        damped = "" if damping is None else f"-xi{damping}"
        d = os.path.join(args.work, f"layered-{args.site}-{ratio:g}{damped}"
                         + ("" if dx == LAYERED_DX else f"-dx{dx:g}")
                         + ("" if stiff_given is None else "-" + stiff_given.replace(",", "-")))
        cases.append((d, answers, arguments))
        keys.append((ratio, fr, steps))
    results = run_all(args, cases, run_rigid)
    mu = layered.shear_modulus(soft)
    beside = "" if xi is not None else " against zeta -> 0 |"
    lines = [f"| fr / (Vp / 4 H_1) | fr, Hz | abs K / mu_1 | phase K (deg) | "
             f"abs K_run / abs K | phase error (deg) |{beside} halves differ "
             f"| within |", "|---|---|---|---|---|---|---|---|" + ("" if xi else "---|")]
    worst_ratio, worst_phase, failed = 0.0, 0.0, 0
    points = []
    for (ratio, fr, steps), (_, _, _, footing) in zip(keys, results):
        motion = rigid_fit(footing, fr, steps)
        K_run = motion.force.amplitude / motion.displacement.amplitude
        points.append((ratio, K_run))
        K, K0 = layered_reference(fr, soft, stiff, args.zeta, xi, dx)
        q = K_run / K
        phase = math.degrees(np.angle(q))
        ok = abs(abs(q) - 1.0) <= rigid.AMPLITUDE_TOLERANCE and \
            abs(phase) <= rigid.PHASE_TOLERANCE_DEG
        worst_ratio = max(worst_ratio, abs(abs(q) - 1.0))
        worst_phase = max(worst_phase, abs(phase))
        failed += not ok
        extrapolated = "" if K0 is None else \
            f" {abs(K_run / K0):.3f}, {math.degrees(np.angle(K_run / K0)):+.1f} |"
        lines.append(f"| {ratio:g} | {fr:.2f} | {abs(K) / mu:.3f} | "
                     f"{math.degrees(np.angle(K)):.1f} | {abs(q):.3f} | {phase:+.1f} |"
                     f"{extrapolated} "
                     f"{100.0 * motion.displacement.halves:.1f} % | {'yes' if ok else 'NO'} |")
    show_table(lines, args.table)
    if args.figure:
        layered_figure(args.figure, args.site, soft, stiff, f_p, points, args.zeta, xi, dx)
    against = (f"reference at zeta = {args.zeta:g}" if xi is None else
               f"zapata --damping={damping}, the reference with the same damping")
    print(f"site {args.site}: Vp / (4 H_1) = {f_p:.2f} Hz; largest amplitude error "
          f"{100.0 * worst_ratio:.1f} %, largest phase error {worst_phase:.1f} degrees; "
          f"{failed} of {len(keys)} outside {100 * rigid.AMPLITUDE_TOLERANCE:g} % and "
          f"{rigid.PHASE_TOLERANCE_DEG:g} degrees ({against})")
    return 1 if failed else 0


def layered_figure(path, site, soft, stiff, f_p, points, zeta, xi=None, dx=LAYERED_DX):
    """|K| / mu_1 and the phase of K against fr / (Vp / 4 H_1): the
    reference on the grid's strata as a curve, the runs as markers; with
    the soil's damping xi, the reference of that damping."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    mu = layered.shear_modulus(soft)
    grid = grid_strata(LAYERED_H1, dx, soft, stiff, xi)
    named = f"{zeta:g}" if xi is None else ",".join(f"{x:g}" for x in xi)
    zeta = zeta if xi is None else 0.0
    ratios = np.array([r for r, _ in points])
    dense = np.linspace(min(0.25, ratios.min() - 0.05), max(3.05, ratios.max() + 0.05), 113)
    ref = np.array([layered.rigid_impedance(r * f_p, 1.0, grid, zeta=zeta, elements=24)
                    for r in dense])
    K = np.array([k for _, k in points])
    fig, (ax_a, ax_p) = plt.subplots(1, 2, figsize=(11, 4.2))
    ax_a.plot(dense, np.abs(ref) / mu, "k-", label=f"rigid strip on the strata, damping {named}")
    ax_a.plot(ratios, np.abs(K) / mu, "o", fillstyle="none", label="zapata --boundary=pml")
    ax_p.plot(dense, np.degrees(np.angle(ref)), "k-")
    ax_p.plot(ratios, np.degrees(np.angle(K)), "o", fillstyle="none")
    ax_a.set_ylabel("|K| / mu_1")
    ax_p.set_ylabel("phase of K (degrees)")
    for ax in (ax_a, ax_p):
        ax.set_xlabel("fr / (Vp / 4 H_1)")
        ax.grid(alpha=0.3)
    ax_a.legend(fontsize=8)
    fig.suptitle(f"The massless rigid strip on 4 m of soft soil over "
                 f"{'rock' if site == 'rock' else 'a stiff soil of impedance ratio 10'} "
                 f"(B = 2, dx = dz = {dx:g})", fontsize=10)
    fig.tight_layout()
    with files.replaced(path) as f:
        fig.savefig(f, format="png", dpi=100)


def motion_fit(footing, fr, steps, motion, periods=8):
    """The block's horizontal displacement against the horizontal force, or
    its turn against the moment, over the last `periods` whole periods."""
    after = zr.last_sample_step(steps) - periods / (fr * DT) - 1
    if motion == "horizontal":
        return zd.block_motion(footing.nt, footing.displacement_x, footing.force_x, fr, after)
    return zd.block_motion(footing.nt, footing.rotation, footing.moment, fr, after)


def command_rigid_motions_mass(args):
    freqs = [f32(float(f)) for f in args.fr.split(",")]
    inertia = {"horizontal": args.mass, "rocking": args.inertia}
    cases, keys = [], []
    for motion in ("horizontal", "rocking"):
        option = "--mass" if motion == "horizontal" else "--inertia"
        for value in ("0", inertia[motion]):
            for fr in freqs:
                steps = steps_for(fr, "pml")
                d = os.path.join(args.work, f"{motion}-{value}-fr{fr:g}")
                arguments = boundary_arguments("pml", steps, args.pml_cells) + [
                    "--footing=rigid", f"--motion={motion}", f"{option}={value}"]
                cases.append((d, rigid_answers(fr), arguments))
                keys.append((motion, value, fr, steps))
    results = run_all(args, cases, run_rigid)
    fits = {key[:3]: motion_fit(r[3], key[2], key[3], key[0]) for key, r in zip(keys, results)}
    failed = 0
    print("| motion | M or J | root of Re K = M w^2 (Hz) | coupled runs' phase at -90 deg (Hz) "
          "| difference | largest abs u / model - 1 |")
    print("|---|---|---|---|---|---|")
    for motion in ("horizontal", "rocking"):
        value = inertia[motion]
        K = np.array([1.0 / fits[(motion, "0", fr)].compliance for fr in freqs])
        u = np.array([fits[(motion, value, fr)].compliance for fr in freqs])
        M = float(value)
        model = zd.block_response(K, freqs, M, 1.0)
        root = zd.resonance(freqs, K, M)
        crossing = zd.phase_crossing(freqs, zd.phases_deg(u, np.ones(len(freqs))))
        if root is None or crossing is None:
            print(f"| {motion} | {value} | none in the frequencies swept | | | |")
            failed += 1
            continue
        error = 100.0 * (crossing / root - 1.0)
        failed += abs(error) > 3.0
        print(f"| {motion} | {value} | {root:.4f} | {crossing:.4f} | {error:+.2f} % | "
              f"{np.max(np.abs(np.abs(u) / np.abs(model) - 1.0)):.1e} |")
    return 1 if failed else 0


def command_rigid_motions(args):
    ro, E, v = RIGID_SOIL
    nu = f32(float(v))
    mu = shear_modulus(E, nu)
    vs = math.sqrt(mu / ro)
    b = RIGID_B / 2.0
    cases, keys = [], []
    for a0 in [float(a) for a in args.a0.split(",")]:
        fr = f32(a0 * vs / (2.0 * math.pi * b))
        steps = steps_for(fr, "pml")
        for motion in ("horizontal", "rocking"):
            d = os.path.join(args.work, f"rigid-{motion}-a0{a0:g}")
            arguments = boundary_arguments("pml", steps, args.pml_cells) + [
                "--footing=rigid", "--mass=0", f"--motion={motion}"]
            cases.append((d, rigid_answers(fr), arguments))
            keys.append((a0, fr, steps, motion))
    results = run_all(args, cases, run_rigid)
    lines = ["| motion | a0 | fr, Hz | abs C | phase C (deg) | abs C_run / abs C "
             "| phase error (deg) | halves differ | within |",
             "|---|---|---|---|---|---|---|---|---|"]
    failed = 0
    for (a0, fr, steps, motion), (_, _, _, footing) in zip(keys, results):
        last = zr.last_sample_step(steps)
        after = last - 8 / (fr * DT) - 1
        if motion == "horizontal":
            m = zd.block_motion(footing.nt, footing.displacement_x, footing.force_x, fr, after)
            C = rigid.sliding_compliance(a0, float(nu))
            C_run = mu * m.displacement.amplitude / m.force.amplitude
        else:
            m = zd.block_motion(footing.nt, footing.rotation, footing.moment, fr, after)
            C = rigid.rocking_compliance(a0, float(nu))
            C_run = mu * b * b * m.displacement.amplitude / m.force.amplitude
        ratio, phase, ok = rigid.compliance_error(C_run, C)
        failed += not ok
        lines.append(f"| {motion} | {a0:g} | {fr:.2f} | {abs(C):.4f} | "
                     f"{math.degrees(np.angle(C)):.1f} | {ratio:.3f} | {phase:+.1f} | "
                     f"{100.0 * m.displacement.halves:.2f} % | {'yes' if ok else 'NO'} |")
    show_table(lines, args.table)
    print(f"{failed} of {len(keys)} outside {100 * rigid.AMPLITUDE_TOLERANCE:g} % and "
          f"{rigid.PHASE_TOLERANCE_DEG:g} degrees")
    return 1 if failed else 0


# The static check: a stiff soil, so that the box of the damping bands has
# settled within the run (doc/settlement.md).
STATIC_SOIL = (1800.0, 1.0e10, "0.3333333")
STATIC_Q0 = 50000.0


def command_rigid_static(args):
    ro, E, v = STATIC_SOIL
    nu = f32(float(v))
    mu = shear_modulus(E, nu)
    answers = rigid_answers(10.0, Qe=0.0, Q0=STATIC_Q0, soil=STATIC_SOIL)
    arguments = boundary_arguments("damping", args.static_steps, 0)
    cases = [(os.path.join(args.work, f"static-{kind}"), answers,
              arguments + ([] if kind == "flexible" else ["--footing=rigid", "--mass=0"]))
             for kind in ("flexible", "rigid")]
    flexible, rigid_run = run_all(args, cases, run_either)
    params = flexible[1].params
    grid = zr.grid_of(params)
    P = STATIC_Q0 * 2 * grid.nB * params["dx"]

    def column(result, i):
        k = int(np.nonzero(result[0].column == i)[0][0])
        return -result[0].settlement[k]  # downward positive

    first, last = grid.nD - grid.nB, grid.nD + grid.nB - 1
    centre = 0.5 * (column(flexible, grid.nD - 1) + column(flexible, grid.nD))
    edge = 0.25 * (column(flexible, first - 1) + column(flexible, first)
                   + column(flexible, last) + column(flexible, last + 1))
    mean = float(np.mean([column(flexible, i) for i in range(first, last + 1)]))
    block = rigid_run[3].displacement[-1]
    under = float(np.mean([column(rigid_run, i) for i in range(first, last + 1)]))
    scale = P / mu
    s = rigid.static_settlements(nu)
    print(f"{args.static_steps} steps, E = {E:g}, v = {v}, Q0 = {STATIC_Q0:g} N/m2 on "
          f"2 nB dx = {2 * grid.nB * params['dx']:g} m: settlements in units of P / mu")
    print("| | flexible centre | flexible mean | rigid | flexible edge |")
    print("|---|---|---|---|---|")
    print(f"| zapata | {centre / scale:.5f} | {mean / scale:.5f} | {block / scale:.5f} | "
          f"{edge / scale:.5f} |")
    rows = [("centre less rigid", centre - block, s["flexible centre"] - s["rigid"]),
            ("flexible mean less rigid", mean - block, s["flexible mean"] - s["rigid"]),
            ("rigid less edge", block - edge, s["rigid"] - s["flexible edge"])]
    print("| difference | zapata | half-space |")
    print("|---|---|---|")
    for name, run_value, reference in rows:
        print(f"| {name} | {run_value / scale:.5f} | {reference:.5f} |")
    print(f"the block's displacement {block:.6e} m, the column settlement under it "
          f"{under:.6e} m (ratio {block / under:.5f})")
    between = edge < block < centre
    print("the rigid footing settles " + ("between" if between else "NOT between")
          + " the flexible strip's centre and edge")
    return 0 if between else 1


def command_rigid_mass(args):
    ro, E, v = RIGID_SOIL
    nu = f32(float(v))
    freqs = [f32(float(f)) for f in args.fr.split(",")]
    cases, keys = [], []
    for mass in ("0", args.mass):
        for fr in freqs:
            steps = steps_for(fr, "pml")
            d = os.path.join(args.work, f"mass-{mass}-fr{fr:g}")
            arguments = boundary_arguments("pml", steps, args.pml_cells) + [
                "--footing=rigid", f"--mass={mass}"]
            cases.append((d, rigid_answers(fr), arguments))
            keys.append((mass, fr, steps))
    results = run_all(args, cases, run_rigid)
    motion = {key[:2]: rigid_fit(r[3], key[1], key[2]) for key, r in zip(keys, results)}
    M = float(args.mass)
    K = np.array([1.0 / motion[("0", fr)].compliance for fr in freqs])
    u = np.array([motion[(args.mass, fr)].compliance for fr in freqs])
    model = zd.block_response(K, freqs, M, 1.0)
    phase = zd.phases_deg(u, np.ones(len(freqs)))
    mu = shear_modulus(E, nu)
    b = RIGID_B / 2.0
    a0 = [2.0 * math.pi * fr * b / math.sqrt(mu / ro) for fr in freqs]
    print(f"M = {M:g} kg/m on the soil of `rigid` (mu = {mu:.4g} N/m2, b = {b:g} m)")
    print("| fr, Hz | a0 | Re K / mu | c / (ro Vs b) | abs u, coupled / K - M w^2 "
          "| phase, coupled | phase, K - M w^2 |")
    print("|---|---|---|---|---|---|---|")
    for k, fr in enumerate(freqs):
        w = 2.0 * math.pi * fr
        print(f"| {fr:g} | {a0[k]:.3f} | {K[k].real / mu:.3f} | "
              f"{K[k].imag / w / (ro * math.sqrt(mu / ro) * b):.3f} | "
              f"{abs(u[k]) / abs(model[k]):.4f} | {phase[k]:.1f} | "
              f"{zd.phases_deg(model[k:k + 1], [1.0])[0]:.1f} |")
    root = zd.resonance(freqs, K, M)
    crossing = zd.phase_crossing(freqs, phase)
    if root is None or crossing is None:
        print("no resonance inside the frequencies swept")
        return 1
    K_ref = [rigid.rigid_impedance(fr, b, ro, E, nu) for fr in freqs]
    half_space = zd.resonance(freqs, K_ref, M)
    if half_space is not None:
        print(f"the rigid strip on the half-space (references.rigid_strip): Re K / mu from "
              f"{min(k.real for k in K_ref) / mu:.3f} to {max(k.real for k in K_ref) / mu:.3f}, "
              f"the root of Re K = M w^2 at {half_space:.4f} Hz")
    error = 100.0 * (crossing / root - 1.0)
    print(f"root of Re K = M w^2: {root:.4f} Hz (a0 = "
          f"{2 * math.pi * root * b / math.sqrt(mu / ro):.3f}); the coupled runs' phase "
          f"through -90 degrees: {crossing:.4f} Hz, {error:+.2f} %")
    return 0 if abs(error) <= 3.0 else 1


DEFAULT_RATIOS = "0.8,0.85,0.9,0.925,0.95,0.975,1,1.025,1.05,1.1,1.15,1.2"


def default_zapata():
    """zapata on PATH (an installed system), else this repository's build."""
    import shutil

    return shutil.which("zapata") or os.path.join(TOOLS_DIR, "..", "build", "release", "zapata")


PROG = "zapata-validate"
MOST_THREADS = 4096
BOUNDARIES = ("pml", "damping")


def STEPS_TYPE(what):
    return zarg.option_type(zarg.count, what, least=zr.DEFAULT_STEPS, most=zrun.MOST_STEPS)


def check_lists(args):
    """The lists of the command line, refused (ArgumentError) unless each
    value is one the runs can take; each is left as the text given, which
    the commands split."""
    for name in ("E", "a0", "fr", "ratios"):
        text = getattr(args, name)
        if text is not None:
            zarg.reals(text, f"--{name}", positive=True)
    if args.stiff is not None:
        values = zarg.reals(args.stiff, "--stiff", positive=True)
        if len(values) != 3 or not values[2] < 0.5:
            raise zarg.ArgumentError(f"--stiff {files.one_line(args.stiff)}: three values, "
                                     "the density, E and a Poisson's ratio below 0.5")
    args.mass = zarg.single_value(args.mass, "--mass")
    args.inertia = zarg.single_value(args.inertia, "--inertia")
    if args.boundary is not None:
        zarg.words(args.boundary, "--boundary", BOUNDARIES,
                   single=args.command == "stratum")
    for name in ("table", "figure"):
        path = getattr(args, name)
        if path is not None:
            files.check_replaceable(path)


def main(argv=None):
    parser = zarg.Parser(prog=PROG, description=__doc__,
                         formatter_class=argparse.RawDescriptionHelpFormatter)
    zv.add_version(parser, "zapata-validate")
    parser.add_argument("command", choices=["flamant", "strip", "stratum", "strata", "rigid",
                                            "rigid-motions", "rigid-motions-mass",
                                            "rigid-static", "rigid-mass", "layered"])
    parser.add_argument("--zapata", default=default_zapata(),
                        help="the program (default: zapata on PATH, else the "
                             "build tree's release build)")
    parser.add_argument("--work", default="validate-runs", metavar="DIR",
                        help="where the analyses run, each in its own directory (kept; "
                             "default: validate-runs)")
    parser.add_argument("--jobs", default=4, metavar="N", type=zarg.option_type(
        zarg.count, "--jobs", least=1, most=zrun.MOST_JOBS),
                        help="analyses at once (default 4)")
    parser.add_argument("--threads", default=1, metavar="N", type=zarg.option_type(
        zarg.count, "--threads", least=1, most=MOST_THREADS),
                        help="threads of each analysis, OMP_NUM_THREADS (default 1)")
    parser.add_argument("--E", default="5e7,2e9", metavar="LIST",
                        help="strip: the elastic moduli, N/m2 (default 5e7,2e9)")
    parser.add_argument("--a0", default=None,
                        help="strip: 0.5,0.75,1,1.5,2,3,4,5,6,7,8; rigid: 0.25,0.5,1,2,3,4")
    parser.add_argument("--mass", default="18000", help="rigid-mass: the block, kg/m")
    parser.add_argument("--inertia", default="25000",
                        help="rigid-motions-mass: the rocking block's inertia, kg m")
    parser.add_argument("--fr", default="5,5.5,6,6.5,7,7.5,8",
                        help="rigid-mass: the frequencies, Hz")
    parser.add_argument("--static-steps", default=1000001, type=STEPS_TYPE("--static-steps"),
                        help="rigid-static: steps of each run")
    parser.add_argument("--boundary", default=None, metavar="LIST",
                        help="strip, stratum, strata: the edges, pml and/or damping")
    parser.add_argument("--pml-cells", default=0, type=zarg.option_type(
        zarg.count, "--pml-cells", least=1, most=zo.PML_CELLS_MOST),
                        help="width of the absorbing layer, cells (default: the program's)")
    parser.add_argument("--v1", default=0.3, type=zarg.option_type(
        zarg.real, "--v1", above=-1, below=0.5), help="Poisson's ratio of the soft stratum")
    parser.add_argument("--dx", default=None, type=zarg.option_type(
        zarg.real, "--dx", positive=True),
                        help="grid spacing dx = dz, m (strata: default 0.2; layered: 0.1)")
    parser.add_argument("--ratios", default=DEFAULT_RATIOS,
                        help="strata: frequencies as fractions of Vp1 / (4 H_1) "
                             f"(layered: {LAYERED_RATIOS})")
    parser.add_argument("--steps", default=600001, type=STEPS_TYPE("--steps"),
                        help="strata: steps of each run")
    parser.add_argument("--zeta", default=0.0025, type=zarg.option_type(
        zarg.real, "--zeta", positive=True, below=1), help="strata: damping of the reference")
    parser.add_argument("--damping", default=None, metavar="XI",
                        type=zarg.option_type(zrun.damping_text, "--damping"),
                        help="strip, strata, layered: zapata --damping=XI or XI1,XI2 for "
                             "every run, and the reference's hysteretic damping, each "
                             "stratum's (strip: one value, its soil's)")
    parser.add_argument("--site", choices=sorted(LAYERED_STIFF), default="rock",
                        help="layered: the stratum under the soft one")
    parser.add_argument("--stiff", default=None, metavar="RO,E,V",
                        help="layered: the stratum under the soft one in place of the "
                             "site's (density, E, Poisson's ratio as plain decimals)")
    parser.add_argument("--periods", default=40.0, type=zarg.option_type(
        zarg.real, "--periods", positive=True, most=1000.0),
                        help="layered: periods of each run after the amplitude ramp")
    parser.add_argument("--table", metavar="FILE",
                        help="strata, rigid: also write the table (Markdown) to FILE")
    parser.add_argument("--figure", metavar="FILE",
                        help="strip, strata: the figure's file")
    args = parser.parse_args(argv)
    xi = damping_ratios(args.damping)
    if xi is not None and max(xi) <= 0.0:
        raise zarg.ArgumentError("--damping: the elastic soil is the runs without the option; "
                                 "the damped reference needs a damping ratio above 0")
    if args.command == "strip" and xi is not None and xi[0] != xi[1]:
        raise zarg.ArgumentError("--damping: strip: one soil, one damping ratio")
    check_lists(args)
    if args.command != "flamant" and not (os.path.isfile(args.zapata)
                                          and os.access(args.zapata, os.X_OK)):
        raise zarg.ArgumentError(f"--zapata {files.one_line(args.zapata)}: not an "
                                 "executable file (install zapata on PATH or name it)")
    if args.command == "flamant":
        command_flamant(args)
    elif args.command == "strip":
        args.boundary = args.boundary or "pml,damping"
        args.a0 = args.a0 or "0.5,0.75,1,1.5,2,3,4,5,6,7,8"
        command_strip(args)
    elif args.command == "rigid":
        args.a0 = args.a0 or "0.25,0.5,1,2,3,4"
        return command_rigid(args)
    elif args.command == "rigid-motions":
        args.a0 = args.a0 or "0.25,0.5,1,2,3"
        return command_rigid_motions(args)
    elif args.command == "rigid-motions-mass":
        return command_rigid_motions_mass(args)
    elif args.command == "rigid-static":
        return command_rigid_static(args)
    elif args.command == "rigid-mass":
        return command_rigid_mass(args)
    elif args.command == "layered":
        args.ratios = args.ratios if args.ratios != DEFAULT_RATIOS else LAYERED_RATIOS
        return command_layered(args)
    elif args.command == "stratum":
        args.boundary = args.boundary or "pml"
        command_stratum(args)
    else:
        args.boundary = args.boundary or "pml,damping"
        args.dx = args.dx or 0.2
        command_strata(args)


def start(argv):
    """The tool run on the command line `argv`: its exit status, a line for a fault."""
    run_tool(PROG, main, argv, (zr.ResultFileError, RuntimeError))
