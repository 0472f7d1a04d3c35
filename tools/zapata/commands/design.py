"""The design check of a machine foundation: a rigid block on the soil.

    zapata-design INPUT_FILE --mass M --operating F [--rotating] [--fr LIST]
                  [--method harmonic|transient] [--force-vertical N]
                  [--motion LIST --inertia J --height H [--axis-height Z]
                   [--force-horizontal N] [--moment NM]]
                  [--out DIR] [--separation P] [--max-displacement MM]
                  [--max-velocity MM_S] [--lang es|en]
                  [--jobs N | --hosts FILE [--no-shared-fs] | --slurm [--wait]]
    zapata-design INPUT_FILE --mass M (--load-history FILE | --load SHAPE) ...

For each frequency two analyses of the rigid footing with the absorbing
layer: a massless one (zapata --footing=rigid --mass=0), whose block gives
the soil's impedance K(w) = k + i w c per metre, and a coupled one
(--mass=M), the block of mass M per metre on the soil. From them the
block's response against frequency, the same from F / (K - M w^2), the
resonance (the root of Re K = M w^2), the operating frequency's separation
from it, the amplitudes there and their zone on the severity chart, and the
verdict: DIR/informe-diseno.pdf, DIR/diseno.csv and DIR/diseno.png.

--motion=vertical,horizontal,rocking (any of them; vertical, the check above,
by default) adds the block's coupled sliding and rocking: massless runs of
both motions at every frequency give the soil's impedance matrix, and with
--inertia, --height and the machine's --force-horizontal at --axis-height and
--moment, the two coupled modes and the amplitudes at the base and the axis;
a coupled run of each motion named checks its curve (diseno-giro.csv,
diseno-giro.png).

--method=transient makes two runs in all instead of two per frequency, a
massless and a coupled one without dead load under a Ricker pulse whose band
holds the frequencies, and takes the curves from the transforms of the
block's force and displacement (zapata.transient). --load-history FILE or
--load SHAPE gives instead the block's peak response to that load from one
coupled run: DIR/informe-respuesta.pdf, DIR/respuesta.csv, DIR/respuesta.png.
"""

import dataclasses
import decimal
import math
import os
import re
import sys
import threading

import numpy as np

from .. import analysis as za
from .. import answers as zans
from .. import arguments
from .. import collect as zc
from .. import criterion as zcrit
from .. import edgecheck as ze
from .. import figures as zf
from .. import files
from .. import footing as zd
from .. import messages as msg
from .. import plan as sweep
from .. import reports as zp
from .. import results as zr
from .. import runners as zrun
from .. import program_warnings as zw
from .. import transient as zt
from .. import version as zv
from ..references import rigid_strip as rigid
from . import add_study_arguments
from . import run_tool
from . import script

PROG = "zapata-design"
CSV_NAME = "diseno.csv"
JSON_NAME = "diseno.json"
PNG_NAME = "diseno.png"
PDF_NAME = "informe-diseno.pdf"
# What a design writes in its directory besides the run directories.
OUTPUTS = re.compile(r"(diseno|respuesta|diseno-giro)\.(csv|png|json)|"
                     r"informe-(diseno|respuesta)\.pdf")
# Frequencies of the default list.
DEFAULT_COUNT = 16
BAD_ARGUMENTS = arguments.BAD_ARGUMENTS
ArgumentError = arguments.ArgumentError


# --- the frequencies ---------------------------------------------------------

def estimated_resonance(original, mass):
    """The resonance of the block on a half-space of the input's first
    stratum (the rigid strip of references.rigid_strip, its half width nB dx), Hz, to
    centre the default frequencies on; None when the answers are not plain
    numbers or no root lies below a0 = 4."""
    values = {name: sweep.answer_value(original, number)
              for name, number in (("B", 1), ("dx", 3), ("ro", 5), ("E", 6), ("v", 7))}
    if any(v is None for v in values.values()):
        return None
    B, dx, ro, E, v = (float(values[k]) for k in ("B", "dx", "ro", "E", "v"))
    if not (dx > 0 and ro > 0 and E > 0 and -1.0 < v < 0.5):
        return None
    nB = int(np.float32(B) / np.float32(dx) * np.float32(0.5))
    b = nB * dx
    mu = E / (2.0 * (1.0 + v))
    vs = math.sqrt(mu / ro)
    if b <= 0:
        return None
    a0 = np.linspace(0.05, 4.0, 40)
    fr = a0 * vs / (2.0 * math.pi * b)
    # The root lies on the first interval where Re K - M w^2 turns negative
    # (zapata.footing.resonance): the samples after it do not move it, and
    # each costs a rigid strip's solution, a third of a second for all 40.
    k = []
    for i, a in enumerate(a0):
        k.append((1.0 / rigid.rigid_compliance(a, v, elements=16)).real * mu)
        root = zd.resonance(fr[:i + 1], k, mass)
        if root is not None:
            return root
    return None


def estimated_sliding_rocking(original, args):
    """The coupled sliding and rocking frequencies of the block on a
    half-space of the input's first stratum (the uncoupled impedances of the
    rigid strip of references.rigid_strip), Hz, to centre the default
    frequencies on; [] when the answers are not plain numbers."""
    values = {name: sweep.answer_value(original, number)
              for name, number in (("B", 1), ("dx", 3), ("ro", 5), ("E", 6), ("v", 7))}
    if any(v is None for v in values.values()):
        return []
    B, dx, ro, E, v = (float(values[k]) for k in ("B", "dx", "ro", "E", "v"))
    if not (dx > 0 and ro > 0 and E > 0 and -1.0 < v < 0.5):
        return []
    b = int(np.float32(B) / np.float32(dx) * np.float32(0.5)) * dx
    if b <= 0:
        return []
    mu = E / (2.0 * (1.0 + v))
    vs = math.sqrt(mu / ro)
    a0 = np.linspace(0.05, 4.0, 24)
    Kh = np.array([mu / rigid.sliding_compliance(a, v, elements=16) for a in a0])
    Kr = np.array([mu * b * b / rigid.rocking_compliance(a, v, elements=16) for a in a0])
    fr = a0 * vs / (2.0 * math.pi * b)
    return zd.sliding_rocking_frequencies(fr, Kh, Kr, args.mass_value, args.inertia_value,
                                          args.height_value)


def nice_step(span, count):
    """A step of 1, 2, 2.5 or 5 times a power of ten near span / count."""
    raw = span / count
    power = 10.0 ** math.floor(math.log10(raw))
    for factor in (1.0, 2.0, 2.5, 5.0, 10.0):
        if factor * power >= raw:
            return decimal.Decimal(repr(factor * power)).normalize()
    return decimal.Decimal(repr(10.0 * power))


def default_frequencies(operating, *resonances):
    """DEFAULT_COUNT frequencies or so, from half the lowest to 1.5 times the
    highest of the operating frequency and the estimated resonances."""
    marks = [operating] + [f for f in resonances if f]
    lo, hi = 0.5 * min(marks), 1.5 * max(marks)
    step = nice_step(hi - lo, DEFAULT_COUNT - 1)
    first = max(step, (decimal.Decimal(repr(lo)) / step).to_integral_value(
        decimal.ROUND_FLOOR) * step)
    values, f = [], first
    while f <= decimal.Decimal(repr(hi)) + step:
        values.append(format(f.normalize(), "f"))
        f += step
    return values


# --- the runs ----------------------------------------------------------------

def plan(original, frequencies, mass_text, out_dir, rotating):
    """The massless and the coupled run of every frequency, each in its own
    directory named by its mass and frequency: DIR/masa_0_fr_4/."""
    base = sweep.plan_runs(original, [("fr", frequencies)], out_dir, rotating)
    here = os.path.abspath(out_dir)
    runs = []
    for mass in ("0", mass_text):
        for run in base:
            runs.append(dataclasses.replace(
                run, run_dir=os.path.join(here, f"masa_{mass}_fr_{run.fr}"),
                values={"M": mass}))
    return runs


def run_options(args, run):
    return tuple(zrun.run_args(args, run.fr)) + (
        "--footing=rigid", f"--mass={run.values['M']}")


def check_runs(runs, args):
    """The massless runs' check runs with a layer half as thick again
    (zapata.edgecheck), at every args.edge_check-th frequency."""
    massless = [run for run in runs if run.values["M"] == "0" and not run.edge_check]
    return sweep.edge_check_runs(massless, args.edge_check, lambda run, cells: tuple(
        zrun.zapata_args(run.fr, args.boundary, cells, args.steps)) + (
        "--footing=rigid", "--mass=0"))


def prepare(runs, args, known_outputs=(CSV_NAME, JSON_NAME, PNG_NAME, PDF_NAME)):
    """The design's directory checked (zapata.plan.open_out) and its run
    directories written; returns the manifest of the directory."""
    out_files = sweep.open_out(args, runs, PROG, "design", OUTPUTS,
                               known_outputs=list(known_outputs))
    if not args.collect_only:
        sweep.prepare_runs(runs, args.out)
        for run in runs:
            zrun.write_args(run.run_dir, run.options)
    return out_files


# --- the transient method ------------------------------------------------------
#
# The model is linear: one run under a load that holds every frequency of the
# study gives the block's compliance u / F at all of them, from the transforms
# of its force and its displacement (zapata.transient). Two runs then stand for
# the two of every frequency: the massless block (the soil's impedance) and the
# coupled one (the check), both under a Ricker pulse whose band holds the study
# and without dead load, so that the static ramp does not enter the spectrum.
# The pulse is a history from t = 0 in each run's directory (plan.pulse_history):
# the program's own pulse waits out the dead load's ramp, 0.3 s of nothing here.

TRANSIENT_RUN = "pulso"


def transient_plan(original, mass_text, out_dir):
    """The massless and the coupled run under the pulse, the input's Q0 set
    to 0: DIR/masa_0_pulso/ and DIR/masa_M_pulso/."""
    fr = sweep.answer_value(original, sweep.FR_ANSWER)
    given = sweep.replace_answers(original, {sweep.ANSWER_NUMBER["Q0"]: "0"})
    expected = {short: sweep.answer_value(given, number)
                for short, number in sweep.ANSWER_NUMBER.items()}
    expected = {k: v for k, v in expected.items() if v is not None}
    here = os.path.abspath(out_dir)
    return [zc.SweepRun(format(fr.normalize(), "f"),
                        os.path.join(here, f"masa_{mass}_{TRANSIENT_RUN}"), given,
                        {"M": mass}, expected) for mass in ("0", mass_text)]


def pulse_for(frequencies):
    """The centre frequency of the pulse for the study, as the text given to
    zapata --load=pulse:FC; ArgumentError when no pulse spans the study."""
    low, high = min(float(f) for f in frequencies), max(float(f) for f in frequencies)
    fc = zt.ricker_centre(low, high)
    if fc is None:
        raise ArgumentError(
            f"--method=transient: {low:g} to {high:g} Hz is wider than one pulse holds "
            f"(a ratio of {zt.RICKER_HIGH / zt.RICKER_LOW / zt.RICKER_MARGIN ** 2:.1f} at "
            "most): narrow --fr, or use --method=harmonic")
    return f"{fc:.4g}"


def transient_steps(fc_text, frequencies, steps=None, periods=zt.DECAY_PERIODS):
    """A run's steps: --steps, else as zapata.transient.pulse_steps has them
    for `periods` after the pulse."""
    if steps is not None:
        return steps
    return zt.pulse_steps(float(fc_text), min(float(f) for f in frequencies), periods, start=0)


def transient_options(args, run, steps, cells=None):
    return tuple(zrun.zapata_args(run.fr, args.boundary, cells or args.pml_cells, steps)) + (
        "--footing=rigid", f"--mass={run.values['M']}") + sweep.history_options(run.history)


def transient_check_runs(runs, args, steps):
    """The massless run under the pulse once more with a layer half as thick
    again (zapata.edgecheck), in DIR/bordes_masa_0_pulso/: one run more
    gives K's edge error at every frequency of the study."""
    return sweep.edge_check_runs(runs[:1], 1, lambda run, cells: transient_options(
        args, run, steps, cells))


def read_transient_run(run, code, mass):
    """(Footing, None) of a finished run under the pulse, or (None, why it
    failed). Without dead load the percentages of puntosModelar.txt divide by
    the last step's surface stress, 0 once the pulse is over: exit status 3
    with a history and a block's motion that are finite is the run's end."""
    if code not in (0, zc.NOT_FINITE_STATUS):
        return None, zc.error_line(run.run_dir, code)
    try:
        history = zr.read_history(os.path.join(run.run_dir, zr.HISTORY_FILE))
        footing = zr.read_footing(os.path.join(run.run_dir, zr.FOOTING_FILE))
    except zr.ResultFileError as e:
        return None, zr.stderr_line(run.run_dir) if code else str(e)
    bad = za.non_finite(history)
    if bad:
        return None, f"{os.path.join(run.run_dir, zr.HISTORY_FILE)}: {bad}"
    if not np.all(np.isfinite(np.column_stack((footing.displacement, footing.force)))):
        return None, f"{os.path.join(run.run_dir, zr.FOOTING_FILE)}: not finite"
    stale = zc.stale_history(run, history)
    if stale:
        return None, (f"{os.path.join(run.run_dir, zr.HISTORY_FILE)}: not the run of this "
                      f"design: {stale}")
    if footing.mass != float(np.float32(mass)):
        return None, (f"{os.path.join(run.run_dir, zr.FOOTING_FILE)}: a block of "
                      f"{footing.mass:g} kg/m, the design's is {mass}")
    return footing, None


def block_transfer(footing, frequencies):
    """The block's compliance u / F at the frequencies from the transforms of
    the force of each step (n dt) and the displacement after it ((n + 1) dt)."""
    step = zr.STEP_SECONDS
    return zt.transfer_function(
        (footing.nt * step, footing.force),
        ((footing.nt + zd.DISPLACEMENT_OFFSET_STEPS) * step, footing.displacement),
        frequencies)


def method_lines(fc_text, transfers):
    """How the transient curves were had, in both languages."""
    massless, coupled = transfers
    band, tail = massless.band, max(massless.tail, coupled.tail)
    return {
        "en": (f"method: transient, one massless and one coupled run under a Ricker pulse of "
               f"{fc_text} Hz without dead load; the load's band ({100 * band.fraction:g} % of "
               f"its peak) {band.low:.3g} to {band.high:.3g} Hz, resolution "
               f"{massless.resolution:.3g} Hz, energy left at the record's end {tail:.1e} "
               f"(at most {zt.TAIL_TOLERANCE:g})"),
        "es": (f"m\u00e9todo: transitorio, una corrida sin masa y una acoplada bajo un pulso "
               f"de Ricker de {fc_text} Hz sin carga muerta; banda de la carga "
               f"({100 * band.fraction:g} % de su pico) {band.low:.3g} a {band.high:.3g} Hz, "
               f"resoluci\u00f3n {massless.resolution:.3g} Hz, energ\u00eda que queda al final "
               f"del registro {tail:.1e} (a lo sumo {zt.TAIL_TOLERANCE:g})"),
    }



def read_runs(runs, status, outcomes, reader):
    """Each run's result by reader(run, exit status, M) (None where it
    failed), and the failed runs with why, each said on stderr."""
    results, failed = [], []
    for run in runs:
        code = status.get(run.run_dir) if status is not None else 0
        result, why = reader(run, code, run.values["M"])
        if result is None:
            failed.append((run, zrun.explain(outcomes.get(run.run_dir), why)))
        results.append(result)
    for run, why in failed:
        print(f"{PROG}: {run.label}: {why}", file=sys.stderr)
    return results, failed

def collect_transient(runs, args, original, status, outcomes, edges, frequencies, fc_text,
                      claim):
    """The design from the two runs under the pulse, and K's edge error from
    the check run when there is one: a check that failed leaves the error
    unknown, as a failed check run of the harmonic method does."""
    footings, failed = read_runs(runs, status, outcomes, read_transient_run)
    if any(not run.edge_check for run, _ in failed):
        return 1
    fr = np.array(sorted(float(f) for f in frequencies))
    try:
        transfers = [block_transfer(footing, fr)
                     for run, footing in zip(runs, footings) if not run.edge_check]
    except zt.TransientError as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 1
    massless, coupled = transfers
    K = 1.0 / massless.H
    edge = None
    for run, footing in zip(runs, footings):
        if not run.edge_check or footing is None:
            continue
        try:
            checked = 1.0 / block_transfer(footing, fr).H
        except zt.TransientError as e:
            print(f"{PROG}: {run.label}: {e}", file=sys.stderr)
            failed.append((run, str(e)))
            continue
        edge = ze.edge_errors(list(fr), list(K), dict(zip(fr, checked)))
    history = zr.read_history(os.path.join(runs[0].run_dir, zr.HISTORY_FILE))
    grid = ze.grid_errors([float(f) for f in fr], list(K), history.params)
    steady = np.array([(e is None or e.within) and (g is None or g.within)
                       for e, g in zip(edge or [None] * fr.size, grid)])
    # The runs had no dead load; the block's weight is weighed against the
    # input's, as the harmonic method's runs hold it.
    params = dict(history.params)
    q0 = sweep.answer_value(original, sweep.ANSWER_NUMBER["Q0"])
    if q0 is not None:
        params["Q0"] = float(np.float32(float(q0)))
    design = design_of(fr, K, coupled.H, steady, [], params, footings[0].width, args,
                       args.mass_value, original)
    design.method = method_lines(fc_text, transfers)
    design.edge = edge
    design.grid = grid
    if edges.kind == "pml":
        # The width the program chose for the grid, as the files record it.
        edges = za.edges_of_run(history.options)
    # Without dead load the pulse pulls on the soil for half its course and
    # the percentages are 0/0: what the program warns of is the method's own.
    return report(design, runs, args, failed, edges, claim, expected=("load", "results"))


# --- the response to a load history ---------------------------------------------
#
# One coupled run under the load, without dead load (the model is linear: the
# response to the load alone, which the dead load's settlement would only
# shift), and the peaks of the block's motion read off zapataRigida.txt.

RESPONSE_RUN = "respuesta"
RESPONSE_CSV = "respuesta.csv"
RESPONSE_JSON = "respuesta.json"
RESPONSE_PNG = "respuesta.png"
RESPONSE_PDF = "informe-respuesta.pdf"
# What the run goes on for after the load's last time, for the peak of the
# free vibration that follows it.
RESPONSE_AFTER_STEPS = 30000
# The history file as the run directory holds it.
HISTORY_COPY = sweep.HISTORY_COPY


def response_steps(args, history_bytes):
    """The run's steps: --steps; else the load's last time and
    RESPONSE_AFTER_STEPS after it, or for a pulse its end and as much again;
    never fewer than the program's own."""
    if args.steps is not None:
        return args.steps
    if args.load is not None:
        kind, _, rest = args.load.partition(":")
        if kind == "pulse":
            fc = float(rest)
            if not (math.isfinite(fc) and fc > 0):
                raise ArgumentError(f"--load {args.load}: FC must be a positive frequency")
            return zt.pulse_steps(fc, fc)
        return zr.DEFAULT_STEPS
    last = None
    for line in history_bytes.split(b"\n"):
        words = line.split(b"#")[0].split()
        if len(words) == 2:
            try:
                last = float(words[0])
            except ValueError:
                last = None
    if last is None or not math.isfinite(last):
        return zr.DEFAULT_STEPS  # zapata names what is wrong with the file
    return max(zr.DEFAULT_STEPS,
               min(zrun.MOST_STEPS, math.ceil(last / zr.STEP_SECONDS) + RESPONSE_AFTER_STEPS))


@dataclasses.dataclass
class Response:
    mass: float
    width: float
    t_u: np.ndarray  # s, the times of the displacements ((n + 1) dt)
    u: np.ndarray  # m, downward
    t_v: np.ndarray  # s, of the velocities ((n + 1/2) dt)
    v: np.ndarray  # m/s, downward
    t_F: np.ndarray  # s, of the force (n dt)
    F: np.ndarray  # N/m, downward
    peak_u: zt.Peak
    peak_v: zt.Peak
    zone: str
    load: str  # the option the run was given
    params: dict


def response_of(footing, load):
    step = zr.STEP_SECONDS
    t_u = (footing.nt + zd.DISPLACEMENT_OFFSET_STEPS) * step
    t_v = (footing.nt + 0.5) * step
    peak_u = zt.peak_response(t_u, footing.displacement)
    peak_v = zt.peak_response(t_v, footing.velocity)
    return Response(footing.mass, footing.width, t_u, footing.displacement, t_v,
                    footing.velocity, footing.nt * step, footing.force, peak_u, peak_v,
                    za.severity_zone(abs(peak_v.value)), load, footing.params)


def limits_of(args):
    """The criterion of the command line: the limits given in m and m/s."""
    return zcrit.criterion(
        args.machine_class,
        None if args.max_displacement is None else args.max_displacement * 1e-3,
        None if args.max_velocity is None else args.max_velocity * 1e-3)


def response_failures(r, args, lang):
    """Each limit the block's peaks do not meet: a peak, not an amplitude."""
    crit = limits_of(args)
    lines = []
    for f in crit.failures(abs(r.peak_u.value), abs(r.peak_v.value)):
        if f.what == "zone":
            lines.append(criterion_failure(f, crit, lang))
        else:
            lines.append(t("response.over_" + f.what, lang, value=1e3 * f.value,
                           limit=1e3 * f.limit, over=f.over_percent))
    return lines


def response_lines(r, args, lang):
    """The verdict on the block's peak response and the numbers behind it."""
    fails = response_failures(r, args, lang)
    lines = [verdict(fails, lang)]
    lines += [f"  - {line}" for line in fails]
    lines.append(t("criterion", lang))
    lines += [f"  {line}" for line in amplitude_criterion_lines(limits_of(args), lang)]
    lines += [
        "",
        t("response.block", lang, mass=r.mass, width=r.width, load=r.load),
        t("response.peak_u", lang, u=r.peak_u.value * 1e3, t=r.peak_u.time),
        t("response.peak_v", lang, v=r.peak_v.value * 1e3, t=r.peak_v.time,
          zone=za.zone_name(r.zone, lang)),
        t("response.no_rocking", lang),
        t("response.largest_force", lang, F=np.abs(r.F).max()),
    ]
    return lines


def response_answer(r, args, run):
    """respuesta.json: the block's peaks and the verdict with its criterion."""
    crit = limits_of(args)
    answer = zans.envelope(
        PROG, files.one_line(os.path.basename(args.input)), args.project, args.case,
        run.options, {"mass_kg_per_m": float(args.mass_value), "load": r.load,
                      "machine_class": args.machine_class,
                      "max_displacement_mm": args.max_displacement,
                      "max_velocity_mm_per_s": args.max_velocity, "lang": args.lang})
    fails = response_failures(r, args, "en")
    answer["verdict"] = {"passes": not fails, "failures": fails,
                         "criterion": criterion_answer(crit)}
    answer["results"] = {
        "block_mass_kg_per_m": zans.finite(r.mass), "block_width_m": zans.finite(r.width),
        "peak_displacement_mm": zans.finite(r.peak_u.value * 1e3),
        "peak_displacement_time_s": zans.finite(r.peak_u.time),
        "peak_velocity_mm_per_s": zans.finite(r.peak_v.value * 1e3),
        "peak_velocity_time_s": zans.finite(r.peak_v.time),
        "zone": r.zone, "largest_force_N_per_m": zans.finite(np.abs(r.F).max())}
    return answer


def response_figure(plt, r, lang):
    fig, (ax_F, ax_u, ax_v) = plt.subplots(3, 1, figsize=(11, 9), sharex=True)
    ax_F.plot(r.t_F, r.F * 1e-3, color="tab:gray")
    ax_F.set_ylabel("F (kN/m)")
    ax_F.set_title(t("response.fig_load", lang), fontsize=10)
    for ax, times, y, peak, unit in ((ax_u, r.t_u, r.u, r.peak_u, "u (mm)"),
                                     (ax_v, r.t_v, r.v, r.peak_v, "v (mm/s)")):
        ax.plot(times, y * 1e3, color="tab:blue")
        ax.plot([peak.time], [peak.value * 1e3], "o", color="tab:red")
        ax.set_ylabel(unit)
        ax.grid(True, alpha=0.3)
    ax_u.set_title(t("response.fig_u", lang), fontsize=10)
    ax_v.set_title(t("response.fig_v", lang), fontsize=10)
    ax_v.set_xlabel("t (s)")
    fig.tight_layout()
    return fig


def respond(args, original, parser):
    """The block's response to the load of --load-history or --load."""
    history_bytes = b""
    if args.load_history is not None:
        try:
            # Read without waiting on a FIFO, as the program reads it.
            history_bytes = files.read_bytes(args.load_history)
        except OSError as e:
            raise ArgumentError(f"--load-history {files.one_line(args.load_history)}: "
                                f"{e.strerror}") from None
    steps = response_steps(args, history_bytes)
    given = sweep.replace_answers(original, {sweep.ANSWER_NUMBER["Q0"]: "0"})
    expected = {short: sweep.answer_value(given, number)
                for short, number in sweep.ANSWER_NUMBER.items()}
    fr = sweep.answer_value(original, sweep.FR_ANSWER)
    run = zc.SweepRun(format(fr.normalize(), "f") if fr is not None else "0",
                      os.path.abspath(os.path.join(args.out, RESPONSE_RUN)), given,
                      {"M": args.mass_text},
                      {k: v for k, v in expected.items() if v is not None})
    load = (sweep.history_options(history_bytes) if args.load_history is not None
            else (f"--load={args.load}",))
    run.options = tuple(zrun.zapata_args(run.fr, args.boundary, args.pml_cells, steps)) + (
        "--footing=rigid", f"--mass={args.mass_text}") + load
    out_files = prepare([run], args, (RESPONSE_CSV, RESPONSE_JSON, RESPONSE_PNG, RESPONSE_PDF))
    claim = lambda path: sweep.claim(out_files, path)  # noqa: E731
    if not args.collect_only:
        if args.load_history is not None:
            copy = os.path.join(run.run_dir, HISTORY_COPY)
            claim(copy)
            files.write_bytes(copy, history_bytes)
            zrun.write_args(run.run_dir, run.options)
        if args.prepare_only:
            print(os.path.join(args.out, zrun.RUN_LIST))
            return 0
        zapata = zrun.program(args, sweep.find_zapata)
        labelled = [zrun.Run(run.run_dir, run.label, (0, zc.NOT_FINITE_STATUS))]
        outcomes = zrun.run(labelled, args, zapata, sweep.grid_points(original))
        code = outcomes[run.run_dir].code if run.run_dir in outcomes else 0
    else:
        outcomes, code = {}, 0
    footing, why = read_transient_run(run, code, args.mass_text)
    if footing is None:
        print(f"{PROG}: {run.label}: {zrun.explain(outcomes.get(run.run_dir), why)}",
              file=sys.stderr)
        return 1
    r = response_of(footing, load)
    lines = response_lines(r, args, args.lang)
    for line in lines:
        print(line)
    lines = response_lines(r, args, "en")
    csv_path = os.path.join(args.out, RESPONSE_CSV)
    claim(csv_path)
    with files.replaced(csv_path, "w", newline="") as f:
        for line in lines:
            f.write(("# " + line.strip() + "\n") if line.strip() else "")
        f.write("t[s],F[N/m],u[mm],v[mm/s]\n")
        # The force of step n at n dt, the displacement after it at (n + 1) dt
        # and the velocity at (n + 1/2) dt: one record per sampled step.
        for k in range(len(r.t_F)):
            f.write(f"{r.t_F[k]:.5f},{r.F[k]:.6g},{r.u[k] * 1e3:.6g},{r.v[k] * 1e3:.6g}\n")
    print(csv_path)
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError as e:
        print(f"{PROG}: {e.name} is not available, {RESPONSE_PNG} and {RESPONSE_PDF} not "
              "drawn", file=sys.stderr)
        return 1
    fig = response_figure(plt, r, args.lang)
    png_path = os.path.join(args.out, RESPONSE_PNG)
    claim(png_path)
    with files.replaced(png_path) as f:
        fig.savefig(f, format="png", dpi=110)
    print(png_path)
    json_path = os.path.join(args.out, RESPONSE_JSON)
    claim(json_path)
    print(zans.write_json(json_path, response_answer(r, args, run)))
    lang = args.lang
    lines = response_lines(r, args, lang)
    pdf_path = os.path.join(args.out, RESPONSE_PDF)
    claim(pdf_path)
    zp.lines_report(pdf_path, t("response.title", lang), zp.title_rows(
        lang, args.project, args.case or t("response.case", lang, mass=r.mass, load=r.load),
        files.one_line(os.path.basename(args.input)), args.out), lines[0],
        response_failures(r, args, lang), t("criterion_head", lang),
        amplitude_criterion_lines(limits_of(args), lang), lines[len(lines) - 6:], fig,
        t("response.caption", lang), lang, PROG)
    plt.close(fig)
    print(pdf_path)
    return 0


# --- the collect step ----------------------------------------------------------

@dataclasses.dataclass
class RunResult:
    run: zc.SweepRun
    footing: zr.Footing
    history: zr.History
    motion: zd.BlockMotion
    # theta / Fx of a sliding run (zapata.footing.turn_per_force), else None.
    coupling: complex = None


def read_run(run, code, mass):
    """(RunResult, None) of a finished run, or (None, why it failed)."""
    if code not in (0, zc.NOT_FINITE_STATUS):
        return None, zc.error_line(run.run_dir, code)
    try:
        _, history, _, footing = za.read_rigid_run(run.run_dir)
    except zr.ResultFileError as e:
        return None, zr.stderr_line(run.run_dir) if code else str(e)
    stale = zc.stale_history(run, history)
    if stale:
        return None, (f"{os.path.join(run.run_dir, zr.HISTORY_FILE)}: not the run of this "
                      f"design: {stale}")
    if footing.mass != float(np.float32(mass)):
        return None, (f"{os.path.join(run.run_dir, zr.FOOTING_FILE)}: a block of "
                      f"{footing.mass:g} kg/m, the design's is {mass}")
    inertia = zr.option_values(run.options).get("inertia")
    if inertia is not None and footing.inertia != float(np.float32(float(inertia))):
        return None, (f"{os.path.join(run.run_dir, zr.FOOTING_FILE)}: a block of "
                      f"{footing.inertia:g} kg m/m, the design's is {inertia}")
    if code == zc.NOT_FINITE_STATUS:
        return None, f"exit status {code}: the results are not finite"
    fr = float(run.fr)
    kind = run.values.get("motion", "vertical")
    if kind != "vertical" and footing.rotation is None:
        return None, (f"{os.path.join(run.run_dir, zr.FOOTING_FILE)}: no horizontal motion "
                      "or turn recorded: not a run of --motion")
    motion = zd.motion_of(footing, kind, fr)
    coupling = zd.turn_per_force(footing, fr) if kind == "horizontal" else None
    if motion is None or (kind == "horizontal" and coupling is None):
        return None, (f"{os.path.join(run.run_dir, zr.FOOTING_FILE)}: no whole period "
                      f"of the load after step {zr.STEADY_AFTER_STEP} to fit")
    return RunResult(run, footing, history, motion, coupling), None


@dataclasses.dataclass
class Design:
    fr: np.ndarray  # the frequencies whose two runs both finished, Hz
    K: np.ndarray  # the soil's impedance there, N/m per m
    force: np.ndarray  # the machine's force amplitude there, N/m
    u_coupled: np.ndarray  # the coupled runs' displacement for that force, m
    u_model: np.ndarray  # F / (K - M w^2), m
    steady: np.ndarray  # both runs steady, and K within the edge and grid tolerances where known
    mass: float
    width: float
    f_ref: float
    force_ref: float  # the force at f_ref, N/m
    rotating: bool
    check: zd.DesignCheck
    coupled_resonance: float  # where the coupled runs' phase passes -90 degrees
    coupled_operating: complex  # their displacement at the operating frequency
    difference: tuple  # largest amplitude (fraction) and phase (deg) differences
    static: list  # (fr, static stiffness k = Q0 W / settlement) of each massless run
    curve: tuple  # (f, F, u) of K - M w^2 on a fine list
    params: dict
    min_separation: float
    criterion: zcrit.Criterion  # what the amplitudes are judged against
    weight: zcrit.WeightMismatch  # M g against Q0 W, None when they agree

    @property
    def max_u(self):
        return self.criterion.max_u

    @property
    def max_velocity(self):
        return self.criterion.max_velocity
    # With the transient method: how the curves were had, a line in each
    # language ({"en": ..., "es": ...}); None with the harmonic one.
    method: dict = None
    # The edge error of K at each frequency (zapata.edgecheck.EdgeError, None
    # where not known); None without check runs.
    edge: list = None
    # The block's sliding and rocking (SlidingRocking) when --motion asks it.
    sliding: object = None
    # The vertical force is the machine's as --force-vertical gives it.
    force_given: bool = False
    # The grid error of K at each frequency (zapata.edgecheck.GridError,
    # None where not known); None when not worked out.
    grid: list = None


def analyse(massless, coupled, args, mass, original, checks=()):
    """The design's numbers from the pairs of runs that both finished, and
    the edge error of K from the check runs that did."""
    pairs = sorted(((float(a.run.fr), a, c) for a, c in zip(massless, coupled)
                    if a is not None and c is not None), key=lambda p: p[0])
    fr = np.array([p[0] for p in pairs])
    K = np.array([1.0 / a.motion.compliance for _, a, _ in pairs])
    compliance = np.array([c.motion.compliance for _, _, c in pairs])
    checked = {float(r.run.fr): 1.0 / r.motion.compliance for r in checks if r is not None}
    edge = ze.edge_errors(list(fr), list(K), checked) if checked else [None] * len(fr)
    params = pairs[0][1].history.params
    grid = ze.grid_errors([float(f) for f in fr], list(K), params)
    steady = np.array([a.motion.steady and c.motion.steady and (e is None or e.within)
                       and (g is None or g.within)
                       for (_, a, c), e, g in zip(pairs, edge, grid)])
    width = pairs[0][1].footing.width
    # The dead load's force over the mean settlement of each window.
    static = []
    F0 = params["Q0"] * width
    for f, a, _ in pairs:
        u0 = a.motion.displacement.mean
        if F0 > 0.0 and u0 > 0.0:
            static.append((f, F0 / u0))
    design = design_of(fr, K, compliance, steady, static, params, width, args, mass, original)
    design.edge = edge
    design.grid = grid
    return design


def design_of(fr, K, compliance, steady, static, params, width, args, mass, original):
    """The design's numbers from the soil's impedance K and the coupled
    block's compliance u / F at the frequencies fr, however they were had."""
    f_ref = float(sweep.answer_value(original, sweep.FR_ANSWER))
    qe = float(sweep.answer_value(original, sweep.QE_ANSWER))
    force_ref = qe * width
    if getattr(args, "force_vertical_value", None) is not None:
        # The machine's force as given, at the operating frequency; the runs'
        # own (Qe W) only scales their compliance.
        force_ref, f_ref = args.force_vertical_value, args.operating
    force = zd.load_amplitude(force_ref, fr, f_ref, args.rotating)
    u_coupled = compliance * force
    u_model = zd.block_response(K, fr, mass, force)
    max_u = None if args.max_displacement is None else args.max_displacement * 1e-3
    max_v = None if args.max_velocity is None else args.max_velocity * 1e-3
    check = zd.design_check(fr, K, mass, force_ref, f_ref, args.operating, args.rotating,
                            args.separation, max_u, max_v)
    phase = zd.phases_deg(u_coupled, force)
    coupled_resonance = zd.phase_crossing(fr, phase)
    coupled_operating = complex(math.nan, math.nan)
    if fr[0] <= args.operating <= fr[-1]:
        # Interpolated as K is: the compliance's real and imaginary parts.
        h = u_coupled / force
        coupled_operating = complex(
            np.interp(args.operating, fr, h.real) + 1j * np.interp(args.operating, fr, h.imag)
        ) * complex(zd.load_amplitude(force_ref, args.operating, f_ref, args.rotating))
    curve = zd.block_curve(fr, K, mass, force_ref, f_ref, args.rotating)
    return Design(fr, K, force, u_coupled, u_model, steady, mass, width, f_ref, force_ref,
                  args.rotating, check, coupled_resonance, coupled_operating,
                  zd.curve_difference(u_coupled, u_model), static, curve, params,
                  args.separation, zcrit.criterion(args.machine_class, max_u, max_v),
                  zcrit.weight_mismatch(mass, params["Q0"], width),
                  force_given=getattr(args, "force_vertical_value", None) is not None)


# --- what it says --------------------------------------------------------------

def t(key, lang, **fields):
    """A text of the design check in the language asked (zapata.messages)."""
    return msg.text("design." + key, lang, **fields)


def verdict(fails, lang):
    return t("verdict_fail" if fails else "verdict_pass", lang)


def failure_lines(design, lang):
    """Each requirement the design does not meet, with by how much."""
    c = design.check
    fr = design.fr
    lines = []
    if c.resonance is None:
        lines.append(t("no_resonance", lang, lo=fr[0], hi=fr[-1]))
    elif abs(c.separation) < design.min_separation:
        lines.append(t("too_close", lang, sep=abs(c.separation), res=c.resonance,
                       asked=design.min_separation,
                       short=design.min_separation - abs(c.separation)))
    if not math.isfinite(c.velocity):
        lines.append(t("outside", lang, f=c.operating, lo=fr[0], hi=fr[-1]))
    for failure in design.criterion.failures(abs(c.u), c.velocity):
        lines.append(criterion_failure(failure, design.criterion, lang))
    if design.sliding is not None:
        # Each mode's failures said as its own.
        lines = [t("sr.vertical", lang) + line for line in lines]
        lines += sliding_failures(design.sliding, lang)
    return lines


def class_name(machine_class, lang):
    return t("class." + machine_class, lang)


def criterion_failure(failure, criterion, lang):
    """One limit not met, with by how much."""
    numbers = dict(value=1e3 * failure.value, limit=1e3 * failure.limit,
                   over=failure.over_percent)
    if failure.what == "displacement":
        return t("over_displacement", lang, **numbers)
    if failure.what == "velocity":
        return t("over_velocity", lang, **numbers)
    return t("over_zone", lang, zone=za.zone_name(failure.zone, lang),
             machine=class_name(criterion.machine_class, lang),
             accepted=za.zone_name(criterion.accepted_zone, lang), **numbers)


def amplitude_criterion_lines(crit, lang):
    """The amplitudes' criterion: the machine class's line, the limits given."""
    lines = []
    if crit.machine_class:
        line = crit.class_velocity
        lines.append(t("criterion_class", lang, machine=class_name(crit.machine_class, lang),
                       name=crit.machine_class, accepted=za.zone_name(crit.accepted_zone, lang),
                       limit=1e3 * line, inches=line / za.IN_PER_S))
    if crit.max_u is not None:
        lines.append(t("criterion_displacement", lang, limit=1e3 * crit.max_u))
    if crit.max_velocity is not None:
        lines.append(t("criterion_velocity", lang, limit=1e3 * crit.max_velocity))
    return lines


def criterion_lines(design, lang):
    """What the verdict judges against, as the report's first page says it."""
    lines = ([t("criterion_separation", lang, asked=design.min_separation)]
             + amplitude_criterion_lines(design.criterion, lang))
    if design.sliding is not None:
        lines.append(t("sr.criterion_separation", lang, asked=design.min_separation))
    return lines


def criterion_answer(crit, min_separation=None):
    """The criterion as the JSON answer holds it."""
    finite = zans.finite
    return {
        "machine_class": crit.machine_class,
        "accepted_zone": crit.accepted_zone,
        "velocity_limit_mm_per_s": None if crit.class_velocity is None
        else finite(1e3 * crit.class_velocity),
        "max_displacement_mm": None if crit.max_u is None else finite(1e3 * crit.max_u),
        "max_velocity_mm_per_s": None if crit.max_velocity is None
        else finite(1e3 * crit.max_velocity),
        "min_separation_percent": None if min_separation is None else finite(min_separation),
    }


def weight_line(design, lang):
    """The warning when the block's weight is not the input's dead load."""
    w = design.weight
    if w is None:
        return None
    return t("weight", lang, weight=w.weight / 1e3, dead=w.dead_load / 1e3,
             difference=100 * w.difference, tolerance=100 * zcrit.WEIGHT_TOLERANCE)


def static_lines(design, lang):
    caveat = t("static_caveat", lang)
    if not design.static:
        return [t("static_none", lang), "  " + caveat]
    values = [k for _, k in design.static]
    f0, k0 = design.static[0]
    spread = (t("static_spread", lang, lo=min(values), hi=max(values))
              if len(values) > 1 and max(values) > 1.01 * min(values) else "")
    return [t("static", lang, k=k0, f=f0, spread=spread), "  " + caveat]


def verdict_lines(design, args, failed, edges, lang):
    """The verdict and the numbers behind it, as the summary's text lines."""
    c = design.check
    fails = failure_lines(design, lang)
    lines = [verdict(fails, lang)]
    lines += [f"  - {line}" for line in fails]
    lines.append(t("criterion", lang))
    lines += [f"  {line}" for line in criterion_lines(design, lang)]
    weight = weight_line(design, lang)
    if weight:
        lines.append(t("warning", lang) + weight)
    lines.append("")
    force = (t("force_rotating", lang, force=design.force_ref, f=design.f_ref)
             if design.rotating else
             t("force_given" if design.force_given else "force_constant", lang,
               force=design.force_ref))
    lines += [t("input", lang, name=files.one_line(os.path.basename(args.input)),
                mass=design.mass, width=design.width, force=force),
              t("note", lang) + edges.note(lang)]
    if design.method:
        lines.append(design.method[lang])
    lines += edge_lines(design, lang)
    if failed:
        lines.append(t("failed_count", lang, count=len(failed)))
    lines.append("")
    if c.resonance is not None:
        lines.append(t("resonance", lang, f=c.resonance))
        lines.append(t("separation", lang, f=c.operating, sep=abs(c.separation),
                       side=t("above" if c.separation > 0 else "below", lang),
                       asked=design.min_separation))
    if design.coupled_resonance is not None:
        lines.append(t("coupled_crossing", lang, f=design.coupled_resonance))
    peak = zd.peak(design.curve[0], np.abs(design.curve[2]))
    if peak is not None:
        lines.append(t("peak", lang, u=peak[1] * 1e3, f=peak[0]))
    if math.isfinite(c.velocity):
        lines.append(t("operating_model", lang, u=abs(c.u) * 1e3, v=c.velocity * 1e3,
                       zone=za.zone_name(c.zone, lang)))
        u_c = design.coupled_operating
        v_c = zd.velocity_amplitude(u_c, c.operating)
        lines.append(t("operating_coupled", lang, u=abs(u_c) * 1e3, v=v_c * 1e3,
                       zone=za.zone_name(za.severity_zone(v_c), lang)))
    amp, phase = design.difference
    lines.append(t("difference", lang, amp=100 * amp, phase=phase))
    lines.append("")
    lines += static_lines(design, lang)
    if design.sliding is not None:
        lines += [""] + sliding_lines(design.sliding, lang)
    return lines


def edge_lines(design, lang):
    """The edge error and the grid error of K in words."""
    return edge_error_lines(design, lang) + grid_error_lines(design, lang)


def stands_on(design, f, bad):
    """Whether the frequency f (the resonance, the operating point) lies on
    or next to one of the frequencies `bad`."""
    if f is None or not math.isfinite(f):
        return False
    below = [x for x in design.fr if x <= f]
    above = [x for x in design.fr if x >= f]
    near = ([below[-1]] if below else []) + ([above[0]] if above else [])
    return any(x in bad for x in near)


def grid_error_lines(design, lang):
    """The grid error of K in words: the largest, the frequencies it leaves
    untrustworthy, and whether the resonance or the operating point stands
    on them."""
    known = [(f, e) for f, e in zip(design.fr, design.grid or ()) if e is not None]
    if not known:
        return []
    lines = [t("grid_error", lang, amplitude=max(e.amplitude_percent for _, e in known),
               phase=max(e.phase_deg for _, e in known))]
    bad = [f for f, e in known if not e.within]
    if not bad:
        return lines
    lines.append(t("grid_untrustworthy", lang, percent=ze.EDGE_TOLERANCE_PERCENT,
                   degrees=ze.EDGE_TOLERANCE_DEG,
                   frequencies=", ".join(f"{f:g}" for f in bad)))
    if stands_on(design, design.check.resonance, bad):
        lines.append(t("edge_resonance", lang))
    if stands_on(design, design.check.operating, bad):
        lines.append(t("edge_operating", lang))
    return lines


def edge_error_lines(design, lang):
    """The edge error of K in words: the largest, the frequencies it leaves
    untrustworthy, and whether the resonance or the operating point stands
    on them."""
    known = [(f, e) for f, e in zip(design.fr, design.edge or ()) if e is not None]
    if not known:
        return []
    amp = max(e.amplitude_percent for _, e in known)
    phase = max(e.phase_deg for _, e in known)
    measured = sum(1 for _, e in known if e.measured)
    lines = [t("edge_error", lang, measured=measured, n=len(design.fr), amplitude=amp,
               phase=phase)]
    bad = [f for f, e in known if not e.within]
    if not bad:
        return lines
    listed = ", ".join(f"{f:g}" for f in bad)
    lines.append(t("edge_untrustworthy", lang, percent=ze.EDGE_TOLERANCE_PERCENT,
                   degrees=ze.EDGE_TOLERANCE_DEG, frequencies=listed))
    if stands_on(design, design.check.resonance, bad):
        lines.append(t("edge_resonance", lang))
    if stands_on(design, design.check.operating, bad):
        lines.append(t("edge_operating", lang))
    return lines


def edge_of(design, k):
    return design.edge[k] if design.edge else None


def grid_of(design, k):
    return design.grid[k] if design.grid else None


def detail_lines(design, failed, warnings, lang):
    """What follows the verdict: the curves' numbers, the failed runs and
    the runs' warnings."""
    lines = [t("impedance_head", lang)]
    edged = bool(design.edge) and any(e is not None for e in design.edge)
    gridded = bool(design.grid) and any(g is not None for g in design.grid)
    lines.append(t("impedance_columns", lang)
                 + (t("impedance_edges", lang) if edged else "")
                 + (t("impedance_grid", lang) if gridded else ""))
    for k, f in enumerate(design.fr):
        w = 2.0 * math.pi * f
        e = edge_of(design, k)
        g = grid_of(design, k)
        edge = "" if e is None else (f"{e.amplitude_percent:.1f}/{e.phase_deg:.1f}"
                                     + ("" if e.measured else "*"))
        grid = "" if g is None else f"{g.amplitude_percent:.1f}/{g.phase_deg:.1f}"
        mark = "" if design.steady[k] else (
            t("not_trustworthy_edges", lang) if e is not None and not e.within else
            t("not_trustworthy_grid", lang) if g is not None and not g.within else
            t("not_steady", lang))
        lines.append(f"  {f:8.4g}  {design.K[k].real:14.5g}  {design.K[k].imag / w:14.5g}  "
                     f"{abs(design.u_coupled[k]) * 1e3:16.5g}  "
                     f"{abs(design.u_model[k]) * 1e3:14.5g}"
                     + (f"  {edge:>15}" if edged else "")
                     + (f"  {grid:>14}" if gridded else "") + mark)
    if edged and any(e is not None and not e.measured for e in design.edge):
        lines.append(t("from_neighbours", lang))
    if design.sliding is not None:
        lines += [""] + sliding_table_lines(design.sliding, lang)
    if failed:
        lines += ["", t("failed_head", lang)]
        lines += [f"  {run.label}: {why}" for run, why in failed]
    if warnings:
        lines += ["", t("warnings_head", lang)]
        lines += [f"  {zw.in_spanish(line) if lang == 'es' else line}" for line in warnings]
    return lines


CSV_COLUMNS = (
    ("fr[Hz]", lambda d, k: f"{d.fr[k]:g}"),
    ("F[N/m]", lambda d, k: f"{abs(d.force[k]):.6g}"),
    ("K_re[N/m per m]", lambda d, k: f"{d.K[k].real:.6g}"),
    ("c[N s/m per m]", lambda d, k: f"{d.K[k].imag / (2 * math.pi * d.fr[k]):.6g}"),
    ("u_coupled_amp[mm]", lambda d, k: f"{abs(d.u_coupled[k]) * 1e3:.6g}"),
    ("u_coupled_phase[deg]", lambda d, k: f"{zd.phases_deg(d.u_coupled, d.force)[k]:.2f}"),
    ("u_K_amp[mm]", lambda d, k: f"{abs(d.u_model[k]) * 1e3:.6g}"),
    ("u_K_phase[deg]", lambda d, k: f"{zd.phases_deg(d.u_model, d.force)[k]:.2f}"),
    ("amp_difference[%]",
     lambda d, k: f"{100 * (abs(d.u_coupled[k]) / abs(d.u_model[k]) - 1):.3f}"),
    ("phase_difference[deg]",
     lambda d, k: f"{math.degrees(np.angle(d.u_coupled[k] / d.u_model[k])):.3f}"),
    ("v_coupled_amp[mm/s]",
     lambda d, k: f"{zd.velocity_amplitude(d.u_coupled[k], d.fr[k]) * 1e3:.6g}"),
    ("zone", lambda d, k: za.severity_zone(zd.velocity_amplitude(d.u_coupled[k], d.fr[k]))),
    ("steady[0/1]", lambda d, k: "1" if d.steady[k] else "0"),
    ("edge_amp[%]", lambda d, k: "" if edge_of(d, k) is None
     else f"{edge_of(d, k).amplitude_percent:.3g}"),
    ("edge_phase[deg]", lambda d, k: "" if edge_of(d, k) is None
     else f"{edge_of(d, k).phase_deg:.2f}"),
    ("edge_measured[0/1]", lambda d, k: "" if edge_of(d, k) is None
     else ("1" if edge_of(d, k).measured else "0")),
    ("grid_amp[%]", lambda d, k: "" if grid_of(d, k) is None
     else f"{grid_of(d, k).amplitude_percent:.3g}"),
    ("grid_phase[deg]", lambda d, k: "" if grid_of(d, k) is None
     else f"{grid_of(d, k).phase_deg:.2f}"),
)


def write_csv(path, design, verdict, input_name, edges):
    c = design.check
    varying = ("fr", "Qe") if design.rotating else ("fr",)
    comments = za.parameter_lines(design.params, input_name, varying) + [
        f"block: M = {design.mass:g} kg/m, width {design.width:g} m; force "
        f"{design.force_ref:.6g} N/m at {design.f_ref:g} Hz"
        + (", growing as (f / fr)^2 (rotating mass)" if design.rotating else ", constant"),
        f"operating frequency {c.operating:g} Hz; resonance (root of Re K = M w^2) "
        + (f"{c.resonance:.6g} Hz, separation {c.separation:.2f} %" if c.resonance else "none"),
        verdict,
        "K = F / u of the massless runs per metre of footing, c = Im K / omega; "
        "u_coupled of the coupled runs for the force F, u_K = F / (K - M w^2); "
        "phases relative to the force, negative when lagging; zone of the peak "
        "velocity on the general-machinery vibration-severity chart; steady: both "
        f"runs' fits over at least {zd.MIN_CYCLES} whole periods with halves within "
        f"{100 * zd.HALVES_TOLERANCE:g} %, and K's edge error and grid error within "
        f"{ze.EDGE_TOLERANCE_PERCENT:g} % and {ze.EDGE_TOLERANCE_DEG:g} degrees",
        "edge error: how much K moves in a massless run with a layer half as thick again, "
        "at the frequencies marked edge_measured = 1; between them the larger of the two "
        "neighbours'",
        "grid error: the steeper slope of ln|K| and of its phase against ln fr to a "
        "neighbouring row times the shift in frequency the grid makes (dz / (2 H_1) on two "
        "strata, and the slowest shear wave's dispersion)",
        edges.note(),
    ] + ([design.method["en"]] if design.method else []) + static_lines(design, "en")
    write_table(path, comments, CSV_COLUMNS, design, len(design.fr))


def write_table(path, comments, columns, record, rows):
    """A CSV of `rows` rows of the (name, value(record, k)) columns under
    its comment lines."""
    with files.replaced(path, "w", newline="") as f:
        for line in comments:
            f.write("# " + line.strip() + "\n")
        f.write(",".join(name for name, _ in columns) + "\n")
        for k in range(rows):
            f.write(",".join(value(record, k) for _, value in columns) + "\n")


def json_answer(design, args, failed, warnings, edges, program_options):
    """The design's answer: the CSV's rows, the verdict with its criterion,
    the resonance and the operating point, keyed by name and unit."""
    c = design.check
    crit = design.criterion
    u_c = design.coupled_operating
    answer = zans.envelope(
        PROG, os.path.basename(args.input), args.project, args.case, program_options,
        {"mass_kg_per_m": design.mass, "operating_Hz": c.operating,
         "rotating": design.rotating, "separation_percent": design.min_separation,
         "machine_class": args.machine_class,
         "max_displacement_mm": args.max_displacement,
         "max_velocity_mm_per_s": args.max_velocity, "lang": args.lang,
         **motion_tool_options(args)},
        design.params, edges, warnings + ([weight_line(design, "en")] if design.weight
                                          else []))
    headers = [name for name, _ in CSV_COLUMNS]
    cells = [[value(design, k) for _, value in CSV_COLUMNS] for k in range(len(design.fr))]
    answer["rows"] = zans.csv_rows(headers, cells)
    finite = zans.finite
    answer["verdict"] = {
        "passes": not failure_lines(design, "en"),
        "failures": failure_lines(design, "en"),
        "criterion": criterion_answer(crit, design.min_separation),
    }
    answer["results"] = {
        "resonance_Hz": None if c.resonance is None else finite(c.resonance),
        "separation_percent": None if c.separation is None else finite(c.separation),
        "operating_Hz": finite(c.operating),
        "force_amplitude_N_per_m": finite(abs(c.force)),
        "uz_amplitude_mm": finite(1e3 * abs(c.u)),
        "vz_amplitude_mm_per_s": finite(1e3 * c.velocity),
        "zone": c.zone,
        "coupled_uz_amplitude_mm": finite(1e3 * abs(u_c)),
        "coupled_vz_amplitude_mm_per_s": finite(1e3 * zd.velocity_amplitude(u_c, c.operating)),
        "coupled_resonance_Hz": None if design.coupled_resonance is None
        else finite(design.coupled_resonance),
        "block_mass_kg_per_m": finite(design.mass),
        "block_width_m": finite(design.width),
        "weight_kN_per_m": finite(design.mass * zcrit.STANDARD_GRAVITY / 1e3),
        "dead_load_kN_per_m": finite(design.params["Q0"] * design.width / 1e3),
        "max_amplitude_difference_percent": finite(100 * design.difference[0]),
        "max_phase_difference_deg": finite(design.difference[1]),
    }
    if design.sliding is not None:
        answer["sliding_rocking"] = sliding_answer(design.sliding)
    answer["failed"] = [{"run": run.label, "why": why} for run, why in failed]
    return answer


def write_json(path, design, args, failed, warnings, edges, program_options):
    return zans.write_json(path, json_answer(design, args, failed, warnings, edges,
                                             program_options))


def result_rows(design, lang):
    """The answer's table: quantity, value, unit, note."""
    c = design.check
    rows = []
    if c.resonance is not None:
        rows.append((t("row.resonance", lang), f"{c.resonance:.4g}", "Hz", ""))
        rows.append((t("row.operating", lang), f"{c.operating:g}", "Hz",
                     t("row.separation", lang, sep=abs(c.separation),
                       side=t("above" if c.separation > 0 else "below", lang),
                       asked=design.min_separation)))
    else:
        rows.append((t("row.operating", lang), f"{c.operating:g}", "Hz",
                     t("row.no_resonance", lang)))
    if math.isfinite(c.velocity):
        u_c = design.coupled_operating
        v_c = zd.velocity_amplitude(u_c, c.operating)
        rows += [
            (t("row.u", lang), f"{1e3 * abs(c.u):.4g}", "mm", ""),
            (t("row.v", lang), f"{1e3 * c.velocity:.4g}", "mm/s", za.zone_name(c.zone, lang)),
            (t("row.u_coupled", lang), f"{1e3 * abs(u_c):.4g}", "mm", ""),
            (t("row.v_coupled", lang), f"{1e3 * v_c:.4g}", "mm/s",
             za.zone_name(za.severity_zone(v_c), lang) or ""),
        ]
    if design.coupled_resonance is not None:
        rows.append((t("row.crossing", lang), f"{design.coupled_resonance:.4g}", "Hz", ""))
    peak = zd.peak(design.curve[0], np.abs(design.curve[2]))
    if peak is not None:
        rows.append((t("row.peak", lang), f"{peak[1] * 1e3:.4g}", "mm",
                     t("row.peak_at", lang, f=peak[0])))
    amp, phase = design.difference
    rows.append((t("row.difference", lang), f"{100 * amp:.2f}", "%",
                 t("row.difference_phase", lang, phase=phase)))
    rows += [
        (t("row.mass", lang), f"{design.mass:g}", "kg/m", ""),
        (t("row.width", lang), f"{design.width:g}", "m", ""),
        (t("row.force", lang, f=design.f_ref), f"{design.force_ref:.4g}", "N/m",
         t("row.rotating" if design.rotating else "row.given" if design.force_given
           else "row.constant", lang)),
        (t("row.weight", lang), f"{design.mass * zcrit.STANDARD_GRAVITY / 1e3:.4g}", "kN/m", ""),
        (t("row.dead_load", lang), f"{design.params['Q0'] * design.width / 1e3:.4g}", "kN/m",
         t("row.differ", lang) if design.weight else ""),
    ]
    return rows


def impedance_table(design, lang):
    """The curves' numbers, a row for each frequency."""
    header = ["fr (Hz)", t("table.k", lang), t("table.c", lang), t("table.u_coupled", lang),
              "|u| K - M w\u00b2 (mm)", t("table.steady", lang), msg.text("table.edge", lang),
              msg.text("table.grid", lang)]
    rows = []
    for k, f in enumerate(design.fr):
        w = 2.0 * math.pi * f
        e, g = edge_of(design, k), grid_of(design, k)
        rows.append([f"{f:.4g}", f"{design.K[k].real:.5g}", f"{design.K[k].imag / w:.5g}",
                     f"{abs(design.u_coupled[k]) * 1e3:.5g}",
                     f"{abs(design.u_model[k]) * 1e3:.5g}",
                     msg.text("report.yes" if design.steady[k] else "report.no", lang),
                     "" if e is None else (f"{e.amplitude_percent:.1f}/{e.phase_deg:.1f}"
                                           + ("" if e.measured else "*")),
                     "" if g is None else f"{g.amplitude_percent:.1f}/{g.phase_deg:.1f}"])
    return header, rows


def design_content(design, args, failed, warnings, edges, fig, lang, program_options,
                   sliding_fig=None):
    """Everything the design's report shows, in the language asked;
    sliding_fig is the sliding and rocking's figure when --motion asks it."""
    fails = failure_lines(design, lang)
    more = {}
    if design.sliding is not None:
        sr = design.sliding
        more = dict(
            extra_results=sliding_rows(sr, lang),
            extra_figures=[(sliding_fig, t("sr.caption", lang))],
            extra_tables=[(t("sr.impedance_table_head", lang), sliding_table(sr, lang))])
    return zp.DesignContent(
        **more,
        title=t("title", lang),
        title_rows=zp.title_rows(lang, args.project, args.case or t(
            "case", lang, mass=design.mass, f=design.check.operating),
            files.one_line(os.path.basename(args.input)), args.out),
        verdict=verdict(fails, lang),
        failures=fails,
        criterion_head=t("criterion_head", lang),
        criterion=criterion_lines(design, lang),
        results=result_rows(design, lang),
        warning=weight_line(design, lang),
        figure=fig,
        caption=t("caption", lang),
        impedance_head=t("impedance_table_head", lang),
        impedance=impedance_table(design, lang),
        notes=[edges.note(lang)] + edge_lines(design, lang) + static_lines(design, lang),
        params=design.params,
        varying=("fr", "Qe") if design.rotating else ("fr",),
        edges=edges,
        options=program_options,
        tool_options=[(t("tool_options", lang), " ".join(tool_argv(args)))],
        failed=[(run.label, why) for run, why in failed],
        failed_head=t("failed_table_head", lang),
        warnings=warnings,
        lang=lang,
    )


def tool_argv(args):
    """The design's own options as given."""
    words = [f"--mass={args.mass_text}", f"--operating={args.operating:g}",
             f"--separation={args.separation:g}"]
    if args.rotating:
        words.append("--rotating")
    if args.machine_class:
        words.append(f"--machine-class={args.machine_class}")
    if args.max_displacement is not None:
        words.append(f"--max-displacement={args.max_displacement:g}")
    if args.max_velocity is not None:
        words.append(f"--max-velocity={args.max_velocity:g}")
    if args.fr:
        words.append(f"--fr={args.fr}")
    return words + motion_argv(args)


def figure(plt, design, edges, lang):
    """K(w), the block's amplitude and phase against frequency, and the
    amplitude on the severity chart."""

    c = design.check
    fr = design.fr
    f, F, u = design.curve
    fig, ((ax_k, ax_u), (ax_ph, ax_lim)) = plt.subplots(2, 2, figsize=(13, 9.5))
    ax_k.plot(fr, design.K.real, "o-", color="tab:blue", markersize=4, label="k = Re K")
    ax_k.set_ylabel(t("fig.k", lang))
    ax_c = ax_k.twinx()
    ax_c.plot(fr, design.K.imag / (2 * math.pi * fr), "s--", color="tab:red", markersize=4,
              label="c = Im K / w")
    ax_c.set_ylabel(t("table.c", lang), color="tab:red")
    ax_k.set_title(t("fig.impedance", lang), fontsize=10)
    ax_k.plot(f, design.mass * (2 * math.pi * f) ** 2, ":", color="0.4",
              label="M w^2")
    ax_k.set_ylim(min(0.0, 1.1 * design.K.real.min()), 1.3 * max(design.K.real.max(), 1.0))
    ax_k.legend(loc="upper left", fontsize=8)
    ax_c.legend(loc="upper right", fontsize=8)

    steady = design.steady
    for ax, values, model in ((ax_u, np.abs(design.u_coupled) * 1e3, np.abs(u) * 1e3),
                              (ax_ph, zd.phases_deg(design.u_coupled, design.force),
                               zd.phases_deg(u, F))):
        ax.plot(f, model, "-", color="tab:gray", label="F / (K - M w^2)")
        ax.plot(fr[steady], values[steady], "o", color="tab:blue",
                label=t("fig.coupled", lang))
        ax.plot(fr[~steady], values[~steady], "o", markerfacecolor="white",
                markeredgecolor="tab:blue")
        ax.grid(True, alpha=0.3)
        ax.set_xlabel(t("fig.frequency", lang))
    ax_u.set_ylabel("|u| (mm)")
    ax_u.set_title(t("fig.amplitude", lang), fontsize=10)
    ax_ph.set_ylabel(t("fig.phase", lang))
    ax_ph.axhline(-90.0, color="0.5", linewidth=0.8, linestyle=":")
    ax_ph.set_title(t("fig.phase_title", lang), fontsize=10)
    for ax in (ax_k, ax_u, ax_ph):
        if c.resonance is not None:
            ax.axvline(c.resonance, color="tab:purple", linewidth=1.0)
            low = c.resonance * (1 - design.min_separation / 100.0)
            high = c.resonance * (1 + design.min_separation / 100.0)
            ax.axvspan(low, high, color="tab:purple", alpha=0.08)
        ax.axvline(c.operating, color="tab:orange", linewidth=1.2, linestyle="--")
    ax_u.legend(fontsize=8)
    if c.resonance is not None:
        ax_u.annotate(t("fig.resonance", lang, f=c.resonance),
                      (c.resonance, 0.97), xycoords=("data", "axes fraction"),
                      xytext=(3, -8), textcoords="offset points", fontsize=8,
                      color="tab:purple")
    ax_u.annotate(t("fig.operating", lang, f=c.operating),
                  (c.operating, 0.90), xycoords=("data", "axes fraction"), xytext=(3, -8),
                  textcoords="offset points", fontsize=8, color="tab:orange")

    @dataclasses.dataclass
    class Point:
        uz_mm: float

    zf.severity_panel(ax_lim, [Point(abs(x) * 1e3) for x in design.u_coupled], fr, steady,
                      lang)
    if math.isfinite(c.velocity):
        ax_lim.plot([c.operating], [abs(c.u) * 1e3], "*", color="tab:orange", markersize=12)
    said = verdict(failure_lines(design, lang), lang)
    fig.suptitle(f"{said}: " + t("case", lang, mass=design.mass, f=c.operating), fontsize=12)
    zf.add_caption(fig, [zf.case_caption(design.params, lang, ("fr", "Qe") if design.rotating
                                          else ("fr",)), zf.edge_note(edges, lang)],
                   bottom=0.06)
    return fig


# --- sliding and rocking ---------------------------------------------------------
#
# --motion lists the modes to check. The block slides and rocks as one coupled
# pair, so horizontal or rocking (or both) asks the pair: the massless runs of
# both motions at every frequency give the soil's impedance matrix (K_h, K_r,
# K_hr, zapata.footing), and from it, the block's M, J and H and the machine's
# horizontal force and moment at its axis come the two coupled modes'
# frequencies and the amplitudes at the base and at the axis. A coupled run of
# each motion asked is the check of its curve: the sliding block on 1 / C_hh,
# the rocking one on 1 / C_rr (the program runs each motion alone, not the pair).

# The run directories' prefix of each motion: DIR/horizontal_masa_0_fr_4/.
MOTION_PREFIX = {"horizontal": "horizontal", "rocking": "giro"}
SLIDING_MOTIONS = ("horizontal", "rocking")
SLIDING_CSV = "diseno-giro.csv"
SLIDING_PNG = "diseno-giro.png"


def add_motion_arguments(parser):
    parser.add_argument("--motion", default="vertical", metavar="LIST",
                        help="the modes to check, a comma list of vertical, horizontal and "
                             "rocking (default: vertical); horizontal or rocking asks the "
                             "coupled sliding and rocking of the block, from massless runs of "
                             "both motions, and a coupled run of each one named")
    parser.add_argument("--inertia", metavar="J",
                        help="with horizontal or rocking: mass moment of inertia of the block "
                             "and its machine about their centre of gravity, kg m per metre "
                             "(positive)")
    parser.add_argument("--height", metavar="H",
                        help="with horizontal or rocking: height of that centre of gravity "
                             "above the base, m")
    parser.add_argument("--axis-height", metavar="Z",
                        help="with horizontal or rocking: height of the machine's axis above "
                             "the base, m, where the horizontal force acts and the horizontal "
                             "amplitude is judged (default: --height)")
    parser.add_argument("--force-vertical", metavar="N_PER_M",
                        help="the machine's vertical force amplitude at the operating "
                             "frequency, N/m (default: the input's Qe times the loaded width, "
                             "at its fr); with --rotating it grows as (f / F)^2 from there")
    parser.add_argument("--force-horizontal", metavar="N_PER_M",
                        help="with horizontal or rocking: the machine's horizontal force "
                             "amplitude at its axis at the operating frequency, N/m "
                             "(default 0); with --rotating it grows as (f / F)^2")
    parser.add_argument("--moment", metavar="NM_PER_M",
                        help="with horizontal or rocking: the machine's moment amplitude at "
                             "the operating frequency, N m/m, positive turning the side of "
                             "greater x down, in phase with the horizontal force (default 0); "
                             "with --rotating it grows as (f / F)^2")


def check_motion_args(args):
    """--motion and the block's and the machine's values, refused
    (ArgumentError) when wrong; args.motions in their canonical order."""
    given = arguments.words(args.motion, "--motion", zd.MOTIONS)
    args.motions = tuple(m for m in zd.MOTIONS if m in given)
    args.sliding = any(m in SLIDING_MOTIONS for m in args.motions)
    sliding_only = (("inertia", "--inertia"), ("height", "--height"),
                    ("axis_height", "--axis-height"), ("force_horizontal", "--force-horizontal"),
                    ("moment", "--moment"))
    if args.response and (args.motions != ("vertical",) or args.force_vertical is not None
                          or any(getattr(args, name) is not None for name, _ in sliding_only)):
        raise ArgumentError("--load-history and --load give the vertical block's response: "
                            "not with --motion, --force-vertical or the block's sliding and "
                            "rocking options")
    if args.force_vertical is not None and "vertical" not in args.motions:
        raise ArgumentError("--force-vertical is the vertical mode's: give --motion with "
                            "vertical")
    args.force_vertical_value = None if args.force_vertical is None else arguments.real(
        args.force_vertical, "--force-vertical", least=0)
    if not args.sliding:
        for name, option in sliding_only:
            if getattr(args, name) is not None:
                raise ArgumentError(f"{option} is for the sliding and rocking of the block: "
                                    "give --motion with horizontal or rocking")
        return
    if args.method == "transient":
        raise ArgumentError("--method=transient checks the vertical mode only: horizontal "
                            "and rocking take --method=harmonic")
    for name, option in (("inertia", "--inertia"), ("height", "--height")):
        if getattr(args, name) is None:
            raise ArgumentError(f"--motion={args.motion}: the block's {option} is needed "
                                "for its sliding and rocking")
    args.inertia_text = arguments.single_value(args.inertia, "--inertia")
    args.inertia_value = float(args.inertia_text)
    args.height_value = arguments.real(args.height, "--height", least=0)
    # As the program reads it and the runs record it, to the digit given.
    args.height_text = arguments.decimal_text(arguments.decimal_number(args.height, "--height"))
    args.axis_value = (args.height_value if args.axis_height is None
                       else arguments.real(args.axis_height, "--axis-height", least=0))
    args.force_x_value = (0.0 if args.force_horizontal is None
                          else arguments.real(args.force_horizontal, "--force-horizontal",
                                              least=0))
    args.moment_value = 0.0 if args.moment is None else arguments.real(args.moment, "--moment")


def sliding_plan(original, frequencies, args, out_dir):
    """The massless run of both motions at every frequency, and the coupled
    run of each motion asked: DIR/horizontal_masa_0_fr_4/, DIR/giro_masa_M_fr_4/."""
    base = sweep.plan_runs(original, [("fr", frequencies)], out_dir, args.rotating)
    here = os.path.abspath(out_dir)
    runs = []
    for motion in SLIDING_MOTIONS:
        for mass in ("0",) + ((args.mass_text,) if motion in args.motions else ()):
            for run in base:
                runs.append(dataclasses.replace(
                    run, run_dir=os.path.join(
                        here, f"{MOTION_PREFIX[motion]}_masa_{mass}_fr_{run.fr}"),
                    values={"motion": motion, "M": mass}))
    return runs


def sliding_options(args, run):
    """The run's options: the sliding block carries its mass alone (its contact
    takes no moment, nothing turns it), the rocking one its inertia about its
    centre of gravity too."""
    motion, mass = run.values["motion"], run.values["M"]
    block = (f"--mass={mass}",)
    if motion == "rocking" and mass != "0":
        block += (f"--inertia={args.inertia_text}", f"--height={args.height_text}")
    return tuple(zrun.run_args(args, run.fr)) + ("--footing=rigid", f"--motion={motion}") + block


def sliding_check_runs(runs, args):
    """The massless runs' check runs with a layer half as thick again, as
    check_runs has them for the vertical block."""
    checks = []
    for motion in SLIDING_MOTIONS:
        # One case to the planner (its cases are of numbers), the motion put back.
        massless = [dataclasses.replace(run, values={"M": "0"}) for run in runs
                    if run.values == {"motion": motion, "M": "0"} and not run.edge_check]
        checks += [dataclasses.replace(run, values={"motion": motion, "M": "0"})
                   for run in sweep.edge_check_runs(
                       massless, args.edge_check, lambda run, cells: tuple(
                           zrun.zapata_args(run.fr, args.boundary, cells, args.steps)) + (
                           "--footing=rigid", f"--motion={motion}", "--mass=0"))]
    return checks


@dataclasses.dataclass
class CoupledCurve:
    """A coupled run's curve against the massless runs' for one motion."""
    motion: str
    fr: np.ndarray
    measured: np.ndarray  # u / Fx or theta / Ma of the coupled runs
    model: np.ndarray  # 1 / (1 / C - I w^2), I = M or J
    inertia: float  # M or J
    difference: tuple  # largest amplitude (fraction) and phase (deg) differences
    root: float  # of Re (1 / C) = I w^2, Hz, or None
    crossing: float  # where the coupled runs' phase passes -90 degrees, or None


@dataclasses.dataclass
class SlidingRocking:
    fr: np.ndarray  # the frequencies whose two massless runs finished, Hz
    C_hh: np.ndarray  # u / Fx of the sliding runs, m per N/m
    C_hr: np.ndarray  # theta / Fx of the sliding runs, rad per N/m
    C_rr: np.ndarray  # theta / Ma of the rocking runs, rad per N m/m
    Kh: np.ndarray  # N/m per m
    Kr: np.ndarray  # N m per m
    Khr: np.ndarray  # N per m
    steady: np.ndarray
    mass: float
    inertia: float
    height: float
    axis: float
    force_x: float  # at the operating frequency, N/m
    moment: float  # the machine's own, N m/m
    rotating: bool
    check: zd.SlidingRockingCheck
    curve: tuple  # (f, u, theta, u_axis) on a fine list
    coupled: list  # a CoupledCurve for each motion asked
    edge: dict  # motion -> its EdgeError at each frequency (None where not known)
    grid: dict  # motion -> its GridError at each frequency (None where not known)
    min_separation: float
    criterion: zcrit.Criterion
    width: float
    params: dict
    vertical: bool  # the vertical mode is checked beside
    weight: zcrit.WeightMismatch = None  # M g against Q0 W, None when they agree


def analyse_sliding(results, runs, args, checks=()):
    """The sliding and rocking of the block from the runs that finished."""
    by = {}
    for run, r in zip(runs, results):
        if r is not None:
            by[(run.values["motion"], run.values["M"], float(run.fr))] = r
    fr = np.array(sorted(f for (m, M, f) in by if m == "horizontal" and M == "0"
                         and ("rocking", "0", f) in by and by[(m, M, f)].coupling is not None))
    if fr.size < 2:
        return None
    h = [by[("horizontal", "0", f)] for f in fr]
    r = [by[("rocking", "0", f)] for f in fr]
    C_hh = np.array([a.motion.compliance for a in h])
    C_hr = np.array([a.coupling for a in h])
    C_rr = np.array([a.motion.compliance for a in r])
    Kh, Kr, Khr = zd.sliding_rocking_impedance(C_hh, C_hr, C_rr)
    edge, grid = {}, {}
    steady = np.array([a.motion.steady and b.motion.steady for a, b in zip(h, r)])
    for motion, C in (("horizontal", C_hh), ("rocking", C_rr)):
        checked = {float(c.run.fr): 1.0 / c.motion.compliance for c in checks
                   if c is not None and c.run.values["motion"] == motion}
        edge[motion] = ze.edge_errors(list(fr), list(1.0 / C), checked) if checked else None
        if edge[motion]:
            steady &= np.array([e is None or e.within for e in edge[motion]])
        grid[motion] = ze.grid_errors([float(f) for f in fr], list(1.0 / C), h[0].history.params)
        steady &= np.array([g is None or g.within for g in grid[motion]])
    # The coupling's own, said but not judged: a few per cent of the matrix, its
    # relative error can be large where it moves the modes little.
    checked = {float(c.run.fr): c.coupling for c in checks
               if c is not None and c.run.values["motion"] == "horizontal"}
    edge["coupling"] = ze.edge_errors(list(fr), list(C_hr), checked) if checked else None
    M, J, H, z = args.mass_value, args.inertia_value, args.height_value, args.axis_value
    Fx, Ma = args.force_x_value, args.moment_value
    check = zd.sliding_rocking_check(fr, Kh, Kr, Khr, M, J, H, Fx, Ma, z, args.operating,
                                     args.operating, args.rotating)
    curve = zd.sliding_rocking_curve(fr, Kh, Kr, Khr, M, J, H, Fx, Ma, z, args.operating,
                                     args.rotating)
    coupled = []
    for motion, C, inertia in (("horizontal", C_hh, M), ("rocking", C_rr, J)):
        if motion not in args.motions:
            continue
        keep = [k for k, f in enumerate(fr) if (motion, args.mass_text, f) in by]
        if len(keep) < 2:
            continue
        f_k = fr[keep]
        measured = np.array([by[(motion, args.mass_text, f)].motion.compliance for f in f_k])
        model = zd.block_response(1.0 / C[keep], f_k, inertia, 1.0)
        coupled.append(CoupledCurve(
            motion, f_k, measured, model, inertia, zd.curve_difference(measured, model),
            zd.resonance(f_k, 1.0 / C[keep], inertia),
            zd.phase_crossing(f_k, zd.phases_deg(measured, np.ones(f_k.size)))))
    max_u = None if args.max_displacement is None else args.max_displacement * 1e-3
    max_v = None if args.max_velocity is None else args.max_velocity * 1e-3
    return SlidingRocking(fr, C_hh, C_hr, C_rr, Kh, Kr, Khr, steady, M, J, H, z, Fx, Ma,
                          args.rotating, check, curve, coupled, edge, grid, args.separation,
                          zcrit.criterion(args.machine_class, max_u, max_v),
                          h[0].footing.width, h[0].history.params, "vertical" in args.motions,
                          zcrit.weight_mismatch(M, h[0].history.params["Q0"],
                                                h[0].footing.width))


def sliding_failures(sr, lang):
    """Each requirement the coupled sliding and rocking does not meet."""
    c = sr.check
    lines = []
    if len(c.frequencies) < 2:
        lines.append(t("sr.modes_missing", lang, count=len(c.frequencies), lo=sr.fr[0],
                       hi=sr.fr[-1]))
    for k, (f, sep) in enumerate(zip(c.frequencies, c.separations)):
        if abs(sep) < sr.min_separation:
            lines.append(t("sr.too_close", lang, mode=k + 1, sep=abs(sep), res=f,
                           asked=sr.min_separation, short=sr.min_separation - abs(sep)))
    if not math.isfinite(c.velocity):
        if not sr.vertical:  # the vertical mode says it once
            lines.append(t("outside", lang, f=c.operating, lo=sr.fr[0], hi=sr.fr[-1]))
    for failure in sr.criterion.failures(abs(c.u_axis), c.velocity):
        lines.append(t("sr.at_axis", lang) + criterion_failure(failure, sr.criterion, lang))
    return lines


def sliding_lines(sr, lang):
    """The sliding and rocking's numbers, as the summary's text lines."""
    c = sr.check
    force = t("sr.forces_rotating" if sr.rotating else "sr.forces", lang, Fx=sr.force_x,
              Ma=sr.moment, f=c.operating)
    lines = [t("sr.head", lang),
             t("sr.block", lang, mass=sr.mass, J=sr.inertia, H=sr.height, z=sr.axis,
               forces=force)]
    for k, (f, sep) in enumerate(zip(c.frequencies, c.separations)):
        lines.append(t("sr.mode", lang, mode=k + 1, f=f, sep=abs(sep),
                       side=t("above" if sep > 0 else "below", lang), asked=sr.min_separation))
    if len(c.frequencies) < 2:
        lines.append(t("sr.modes_found", lang, count=len(c.frequencies), lo=sr.fr[0],
                       hi=sr.fr[-1]))
    if math.isfinite(c.velocity):
        lines.append(t("sr.operating_base", lang, f=c.operating, u=abs(c.u) * 1e3,
                       v=c.velocity_base * 1e3, zone=za.zone_name(c.zone_base, lang),
                       theta=abs(c.theta) * 1e3, edge=abs(c.theta) * 0.5 * sr.width * 1e3))
        lines.append(t("sr.operating_axis", lang, z=sr.axis, u=abs(c.u_axis) * 1e3,
                       v=c.velocity * 1e3, zone=za.zone_name(c.zone, lang)))
    for curve in sr.coupled:
        lines.append(t("sr.difference_" + curve.motion, lang, I=curve.inertia,
                       amp=100 * curve.difference[0], phase=curve.difference[1]))
        if curve.root is not None and curve.crossing is not None:
            lines.append(t("sr.crossing", lang, root=curve.root, crossing=curve.crossing,
                           error=100 * (curve.crossing / curve.root - 1.0)))
    for motion in SLIDING_MOTIONS + ("coupling",):
        known = [e for e in (sr.edge.get(motion) or ()) if e is not None]
        if known:
            lines.append(t("sr.edge_" + motion, lang,
                           amplitude=max(e.amplitude_percent for e in known),
                           phase=max(e.phase_deg for e in known)))
    for motion in SLIDING_MOTIONS:
        known = [g for g in sr.grid.get(motion) or () if g is not None]
        if known:
            lines.append(t("sr.grid_" + motion, lang,
                           amplitude=max(g.amplitude_percent for g in known),
                           phase=max(g.phase_deg for g in known)))
    if not sr.steady.all():
        lines.append(t("sr.not_steady", lang, frequencies=", ".join(
            f"{f:g}" for f, s in zip(sr.fr, sr.steady) if not s)))
    lines.append(t("sr.coupling_note", lang))
    return lines


def sliding_table_lines(sr, lang):
    """The impedance matrix against frequency, a line for each frequency."""
    edged = any(sr.edge.get(m) for m in SLIDING_MOTIONS)
    lines = [t("sr.impedance_head", lang), t("sr.impedance_columns", lang)
             + (t("sr.impedance_edges", lang) if edged else "")]
    for k, f in enumerate(sr.fr):
        w = 2.0 * math.pi * f
        edge = "/".join("-" if e is None else f"{e.amplitude_percent:.1f}" for e in (
            (sr.edge.get(m) or [None] * len(sr.fr))[k] for m in SLIDING_MOTIONS))
        lines.append(f"  {f:8.4g}  {sr.Kh[k].real:12.5g}  {sr.Kh[k].imag / w:12.5g}  "
                     f"{sr.Kr[k].real:12.5g}  {sr.Kr[k].imag / w:12.5g}  "
                     f"{sr.Khr[k].real:12.5g}  {sr.Khr[k].imag / w:12.5g}"
                     + (f"  {edge:>13}" if edged else "")
                     + ("" if sr.steady[k] else t("not_steady", lang)))
    return lines


SLIDING_COLUMNS = (
    ("fr[Hz]", lambda s, k: f"{s.fr[k]:g}"),
    ("Kh_re[N/m per m]", lambda s, k: f"{s.Kh[k].real:.6g}"),
    ("ch[N s/m per m]", lambda s, k: f"{s.Kh[k].imag / (2 * math.pi * s.fr[k]):.6g}"),
    ("Kr_re[N m per m]", lambda s, k: f"{s.Kr[k].real:.6g}"),
    ("cr[N m s per m]", lambda s, k: f"{s.Kr[k].imag / (2 * math.pi * s.fr[k]):.6g}"),
    ("Khr_re[N per m]", lambda s, k: f"{s.Khr[k].real:.6g}"),
    ("chr[N s per m]", lambda s, k: f"{s.Khr[k].imag / (2 * math.pi * s.fr[k]):.6g}"),
    ("u_base_amp[mm]", lambda s, k: f"{abs(sliding_at(s, k)[0]) * 1e3:.6g}"),
    ("theta_amp[mrad]", lambda s, k: f"{abs(sliding_at(s, k)[1]) * 1e3:.6g}"),
    ("u_axis_amp[mm]", lambda s, k: f"{abs(sliding_at(s, k)[2]) * 1e3:.6g}"),
    ("v_axis_amp[mm/s]",
     lambda s, k: f"{zd.velocity_amplitude(sliding_at(s, k)[2], s.fr[k]) * 1e3:.6g}"),
    ("zone_axis", lambda s, k: za.severity_zone(
        zd.velocity_amplitude(sliding_at(s, k)[2], s.fr[k])) or ""),
    ("steady[0/1]", lambda s, k: "1" if s.steady[k] else "0"),
    ("edge_h_amp[%]", lambda s, k: sliding_edge(s, "horizontal", k)),
    ("edge_r_amp[%]", lambda s, k: sliding_edge(s, "rocking", k)),
    ("grid_h_amp[%]", lambda s, k: sliding_edge(s, "horizontal", k, s.grid)),
    ("grid_r_amp[%]", lambda s, k: sliding_edge(s, "rocking", k, s.grid)),
)


def sliding_at(sr, k):
    """(u, theta, u_axis) of the block at the k-th frequency swept."""
    f = sr.fr[k]
    Fx, Ma = zd.sliding_rocking_forces(sr.force_x, sr.moment, sr.axis, f, sr.check.operating,
                                       sr.rotating)
    u, theta = zd.sliding_rocking_response(sr.Kh[k], sr.Kr[k], sr.Khr[k], f, sr.mass,
                                           sr.inertia, sr.height, complex(Fx), complex(Ma))
    return u, theta, zd.displacement_at_height(u, theta, sr.axis)


def sliding_edge(sr, motion, k, errors=None):
    """The edge error (or of `errors`, the grid error) of a motion's
    impedance at the k-th frequency, in per cent; empty where not known."""
    e = ((sr.edge if errors is None else errors).get(motion) or [None] * len(sr.fr))[k]
    return "" if e is None else f"{e.amplitude_percent:.3g}"


def write_sliding_csv(path, sr, verdict_en):
    comments = [verdict_en] + [line.strip() for line in sliding_lines(sr, "en")] + [
        "K_h, K_r, K_hr: the soil's impedance matrix at the base's centre per metre, the "
        "inverse of the compliances of the massless sliding (u / Fx, theta / Fx) and rocking "
        "(theta / Ma) runs; c = Im K / omega; u_base, theta and u_axis of the block from "
        "(K - w^2 M_b) (u, theta) = (Fx, Ma + z Fx)"]
    write_table(path, comments, SLIDING_COLUMNS, sr, len(sr.fr))


def sliding_answer(sr, lang="en"):
    """The sliding and rocking in the JSON answer."""
    finite = zans.finite
    c = sr.check
    headers = [name for name, _ in SLIDING_COLUMNS]
    cells = [[value(sr, k) for _, value in SLIDING_COLUMNS] for k in range(len(sr.fr))]
    return {
        "failures": sliding_failures(sr, lang),
        "rows": zans.csv_rows(headers, cells),
        "block": {"mass_kg_per_m": finite(sr.mass), "inertia_kg_m_per_m": finite(sr.inertia),
                  "height_m": finite(sr.height), "axis_height_m": finite(sr.axis),
                  "force_horizontal_N_per_m": finite(sr.force_x),
                  "moment_N_m_per_m": finite(sr.moment)},
        "mode_frequencies_Hz": [finite(f) for f in c.frequencies],
        "separations_percent": [finite(s) for s in c.separations],
        "u_base_amplitude_mm": finite(1e3 * abs(c.u)),
        "theta_amplitude_mrad": finite(1e3 * abs(c.theta)),
        "u_axis_amplitude_mm": finite(1e3 * abs(c.u_axis)),
        "v_axis_amplitude_mm_per_s": finite(1e3 * c.velocity),
        "v_base_amplitude_mm_per_s": finite(1e3 * c.velocity_base),
        "zone_axis": c.zone, "zone_base": c.zone_base,
        "coupled_runs": [{"motion": cc.motion,
                          "max_amplitude_difference_percent": finite(100 * cc.difference[0]),
                          "max_phase_difference_deg": finite(cc.difference[1]),
                          "root_Hz": None if cc.root is None else finite(cc.root),
                          "crossing_Hz": None if cc.crossing is None else finite(cc.crossing)}
                         for cc in sr.coupled],
    }


def sliding_rows(sr, lang):
    """The sliding and rocking's rows of the report's table of results."""
    c = sr.check
    rows = []
    for k, (f, sep) in enumerate(zip(c.frequencies, c.separations)):
        rows.append((t("sr.row.mode", lang, mode=k + 1), f"{f:.4g}", "Hz",
                     t("sr.row.separation", lang, sep=abs(sep),
                       side=t("above" if sep > 0 else "below", lang), asked=sr.min_separation)))
    if len(c.frequencies) < 2:
        rows.append((t("sr.row.modes_found", lang), f"{len(c.frequencies)}", "",
                     t("sr.row.between", lang, lo=sr.fr[0], hi=sr.fr[-1])))
    if math.isfinite(c.velocity):
        rows += [
            (t("sr.row.u_base", lang), f"{1e3 * abs(c.u):.4g}", "mm",
             za.zone_name(c.zone_base, lang) or ""),
            (t("sr.row.theta", lang), f"{1e3 * abs(c.theta):.4g}", "mrad", ""),
            (t("sr.row.u_axis", lang, z=sr.axis), f"{1e3 * abs(c.u_axis):.4g}", "mm", ""),
            (t("sr.row.v_axis", lang), f"{1e3 * c.velocity:.4g}", "mm/s",
             za.zone_name(c.zone, lang) or ""),
        ]
    for curve in sr.coupled:
        rows.append((t("sr.row.difference_" + curve.motion, lang),
                     f"{100 * curve.difference[0]:.2f}", "%",
                     t("row.difference_phase", lang, phase=curve.difference[1])))
    rows += [(t("sr.row.inertia", lang), f"{sr.inertia:g}", "kg m/m", ""),
             (t("sr.row.height", lang), f"{sr.height:g}", "m", ""),
             (t("sr.row.axis", lang), f"{sr.axis:g}", "m", ""),
             (t("sr.row.force_x", lang, f=c.operating), f"{sr.force_x:.4g}", "N/m",
              t("row.rotating" if sr.rotating else "sr.row.constant", lang)),
             (t("sr.row.moment", lang, f=c.operating), f"{sr.moment:.4g}", "N m/m", "")]
    return rows


def sliding_table(sr, lang):
    header = ["fr (Hz)", "Re K_h (N/m)", "c_h (N s/m)", "Re K_r (N m)", "c_r (N m s)",
              "Re K_hr (N)", "c_hr (N s)", t("table.steady", lang)]
    rows = []
    for k, f in enumerate(sr.fr):
        w = 2.0 * math.pi * f
        rows.append([f"{f:.4g}"] + [f"{x:.4g}" for K in (sr.Kh[k], sr.Kr[k], sr.Khr[k])
                                    for x in (K.real, K.imag / w)]
                    + [msg.text("report.yes" if sr.steady[k] else "report.no", lang)])
    return header, rows


def sliding_figure(plt, sr, lang):
    """The impedance matrix, the amplitudes at the base and the axis against
    frequency with the coupled runs' check, and the axis on the severity chart."""
    c = sr.check
    fr, steady = sr.fr, sr.steady
    w = 2.0 * math.pi * fr
    f, u, theta, u_axis = sr.curve
    fig, ((ax_k, ax_u), (ax_c, ax_lim)) = plt.subplots(2, 2, figsize=(13, 9.5))
    # Magnitudes on one logarithmic axis: the coupling is a few per cent of
    # the others and either sign.
    for K, name, color in ((sr.Kh, "K_h (N/m)", "tab:blue"), (sr.Kr, "K_r (N m)", "tab:red"),
                           (sr.Khr, "K_hr (N)", "tab:green")):
        ax_k.plot(fr, np.abs(K.real), "o-", color=color, markersize=4, label="|Re " + name + "|")
        ax_k.plot(fr, np.abs(K.imag) / w, "s--", color=color, markersize=3, label="|c| = |Im| / w")
    ax_k.set_yscale("log")
    ax_k.set_title(t("sr.fig.impedance", lang), fontsize=10)
    ax_k.legend(fontsize=7)
    ax_u.plot(f, np.abs(u) * 1e3, "-", color="tab:gray", label=t("sr.fig.base", lang))
    ax_u.plot(f, np.abs(u_axis) * 1e3, "-", color="tab:blue",
              label=t("sr.fig.axis", lang, z=sr.axis))
    ax_u.set_ylabel("|u| (mm)")
    ax_u.set_title(t("sr.fig.amplitude", lang), fontsize=10)
    for ax in (ax_k, ax_u):
        for mode in c.frequencies:
            ax.axvline(mode, color="tab:purple", linewidth=1.0)
            ax.axvspan(mode * (1 - sr.min_separation / 100.0),
                       mode * (1 + sr.min_separation / 100.0), color="tab:purple", alpha=0.08)
        ax.axvline(c.operating, color="tab:orange", linewidth=1.2, linestyle="--")
        ax.set_xlabel(t("fig.frequency", lang))
        ax.grid(True, alpha=0.3)
    ax_u.legend(fontsize=8)
    for curve, color in zip(sr.coupled, ("tab:blue", "tab:red")):
        ax_c.plot(curve.fr, np.abs(curve.model) / np.abs(curve.model).max(), "-", color=color,
                  label=t("sr.fig.model_" + curve.motion, lang))
        ax_c.plot(curve.fr, np.abs(curve.measured) / np.abs(curve.model).max(), "o",
                  color=color, label=t("fig.coupled", lang))
    ax_c.set_title(t("sr.fig.check", lang), fontsize=10)
    ax_c.set_xlabel(t("fig.frequency", lang))
    ax_c.grid(True, alpha=0.3)
    if sr.coupled:
        ax_c.legend(fontsize=8)

    @dataclasses.dataclass
    class Point:
        uz_mm: float

    zf.severity_panel(ax_lim, [Point(abs(sliding_at(sr, k)[2]) * 1e3) for k in range(fr.size)],
                      fr, steady, lang)
    if math.isfinite(c.velocity):
        ax_lim.plot([c.operating], [abs(c.u_axis) * 1e3], "*", color="tab:orange",
                    markersize=12)
    ax_lim.set_title(t("sr.fig.chart", lang, z=sr.axis), fontsize=10)
    ax_lim.set_ylabel(t("sr.fig.ux", lang))
    fig.suptitle(t("sr.fig.title", lang, mass=sr.mass, J=sr.inertia, H=sr.height,
                   f=c.operating), fontsize=12)
    fig.tight_layout(rect=(0, 0, 1, 0.96))
    return fig


def sliding_content(sr, args, failed, warnings, edges, fig, lang, program_options, fails):
    """The report of the sliding and rocking when the vertical mode is not
    checked beside it."""
    return zp.DesignContent(
        title=t("title", lang),
        title_rows=zp.title_rows(lang, args.project, args.case or t(
            "sr.case", lang, mass=sr.mass, J=sr.inertia, f=sr.check.operating),
            files.one_line(os.path.basename(args.input)), args.out),
        verdict=verdict(fails, lang),
        failures=fails,
        criterion_head=t("criterion_head", lang),
        criterion=[t("sr.criterion_separation", lang, asked=sr.min_separation)]
        + amplitude_criterion_lines(sr.criterion, lang),
        results=sliding_rows(sr, lang),
        warning=weight_line(sr, lang),
        figure=fig,
        caption=t("sr.caption", lang),
        impedance_head=t("sr.impedance_table_head", lang),
        impedance=sliding_table(sr, lang),
        notes=[edges.note(lang), t("sr.coupling_note", lang)],
        params=sr.params,
        varying=("fr", "Qe") if sr.rotating else ("fr",),
        edges=edges,
        options=program_options,
        tool_options=[(t("tool_options", lang), " ".join(tool_argv(args)))],
        failed=[(run.label, why) for run, why in failed],
        failed_head=t("failed_table_head", lang),
        warnings=warnings,
        lang=lang,
    )


def motion_argv(args):
    """The design's sliding and rocking options as given."""
    words = []
    if args.motion != "vertical":
        words.append(f"--motion={args.motion}")
    for name, option in (("force_vertical", "--force-vertical"), ("inertia", "--inertia"),
                         ("height", "--height"), ("axis_height", "--axis-height"),
                         ("force_horizontal", "--force-horizontal"), ("moment", "--moment")):
        if getattr(args, name) is not None:
            words.append(f"{option}={getattr(args, name)}")
    return words


# --- the command line ---------------------------------------------------------

def make_parser():
    parser = arguments.Parser(prog=PROG, description=__doc__.split("\n")[0])
    zv.add_version(parser, PROG)
    parser.add_argument("input", metavar="INPUT_FILE",
                        help="the thirteen answers of the analysis, one a line")
    parser.add_argument("--mass", required=True, metavar="M",
                        help="mass of the block and its machine, kg per metre of "
                             "footing length (positive)")
    parser.add_argument("--operating", metavar="F",
                        help="operating frequency of the machine, Hz (the frequency "
                             "design; not with --load-history or --load)")
    parser.add_argument("--rotating", action="store_true",
                        help="a rotating unbalanced mass: the force grows as (f / fr)^2 "
                             "from Qe at the input's fr (each run carries its own)")
    parser.add_argument("--fr", metavar="LIST",
                        help="frequencies, Hz, as for zapata-sweep (default: about "
                             f"{DEFAULT_COUNT} from half the lower to 1.5 times the higher "
                             "of the operating frequency and the resonance estimated on a "
                             "half-space of stratum 1)")
    parser.add_argument("--method", choices=("harmonic", "transient"), default="harmonic",
                        help="harmonic: a massless and a coupled run at each frequency (the "
                             "default); transient: one massless and one coupled run under a "
                             "Ricker pulse whose band holds the frequencies, the curves from "
                             "the transforms of the block's force and displacement")
    shape = parser.add_mutually_exclusive_group()
    shape.add_argument("--load-history", metavar="FILE",
                       help="the block's response to the load of FILE (zapata "
                            "--load-history): its peak displacement and velocity, when, "
                            "the zone and the verdict, from one coupled run")
    shape.add_argument("--load", metavar="SHAPE",
                       help="the same for a built-in load, zapata --load=pulse:FC or "
                            "chirp:F1:F2")
    parser.add_argument("--out", default="diseno",
                        help="directory of the design (default: ./diseno)")
    parser.add_argument("--separation", default="20", metavar="PERCENT",
                        help="the separation asked between the operating frequency and "
                             "the resonance (default 20)")
    parser.add_argument("--max-displacement", metavar="MM",
                        help="the machine's limit on the displacement amplitude, mm")
    parser.add_argument("--max-velocity", metavar="MM_S",
                        help="the machine's limit on the velocity amplitude, mm/s")
    parser.add_argument("--machine-class", choices=tuple(zcrit.MACHINE_CLASSES),
                        help="the criterion of the verdict, a zone of the severity chart "
                             "at the operating frequency: precision ('very good' or better, "
                             "below 1.02 mm/s), general ('good' or better, below 2.03 mm/s) "
                             "or heavy ('fair' or better, below 4.06 mm/s); default general "
                             "when no limit is given")
    parser.add_argument("--lang", choices=("es", "en"), default="es",
                        help="language of the summary, the report and the figure "
                             "(default: es)")
    add_motion_arguments(parser)
    add_study_arguments(parser, "design",
                        "run the massless runs of the first, the last and every EVERY-th "
                        "frequency again with a layer half as thick again (in "
                        "bordes_<name>/) and give K's edge error beside each row",
                        "only read the finished run directories")
    return parser


def check_args(args):
    """The command line's values, refused (ArgumentError) when wrong."""
    args.mass_text = arguments.single_value(args.mass, "--mass")
    args.mass_value = float(args.mass_text)
    args.response = args.load_history is not None or args.load is not None
    if args.response:
        if args.operating is not None or args.fr or args.rotating or args.method != "harmonic":
            raise ArgumentError("--load-history and --load give the block's response to one "
                                "load: not with --operating, --fr, --rotating or --method")
        if args.load is not None and not re.fullmatch(r"(pulse:[^:]+|chirp:[^:]+:[^:]+)",
                                                      args.load):
            raise ArgumentError("--load takes pulse:FC or chirp:F1:F2 (zapata --load)")
    elif args.operating is None:
        raise ArgumentError("the following arguments are required: --operating")
    else:
        args.operating = arguments.real(args.operating, "--operating", positive=True)
    args.separation = arguments.real(args.separation, "--separation", positive=True)
    for name in ("max_displacement", "max_velocity"):
        text = getattr(args, name)
        if text is not None:
            setattr(args, name, arguments.real(text, "--" + name.replace("_", "-"),
                                               positive=True))
    try:
        zrun.check_arguments(args)
    except zrun.RunnerError as e:
        raise ArgumentError(str(e)) from None
    if args.boundary == "damping":
        raise ArgumentError("--boundary damping: the design's impedance needs the "
                            "absorbing layer (the damping bands answer for a box of soil)")
    check_motion_args(args)


def main(argv):
    parser = make_parser()
    args = parser.parse_args(argv)
    check_args(args)
    try:
        original = sweep.read_input(args.input)
    except sweep.SweepError as e:
        raise ArgumentError(str(e)) from None
    if args.response:
        return respond(args, original, parser)
    try:
        if args.fr is not None:
            frequencies = sweep.parse_frequencies(args.fr)
        else:
            marks = ([estimated_resonance(original, args.mass_value)]
                     if "vertical" in args.motions else [])
            if args.sliding:
                marks += estimated_sliding_rocking(original, args)
            frequencies = default_frequencies(args.operating, *marks)
            # Around an extreme operating frequency the list can leave single
            # precision, which no run reads.
            frequencies = sweep.parse_values(",".join(frequencies),
                                             "--operating (the frequencies around it)")
        for number, name in ((sweep.QE_ANSWER, "Qe"), (sweep.FR_ANSWER, "fr")):
            value = sweep.answer_value(original, number)
            if value is None or not value.is_finite() or (name == "fr" and value <= 0):
                raise ArgumentError(f"{files.one_line(args.input)}: its {name} (answer "
                                    f"{number}) must be a "
                                    "plain number" + (", positive" if name == "fr" else ""))
        if args.method == "transient":
            fc_text = pulse_for(frequencies)
            steps = transient_steps(fc_text, frequencies, args.steps)
            if steps > zrun.MOST_STEPS:
                raise ArgumentError(f"--method=transient: {zt.DECAY_PERIODS} periods of "
                                    f"{min(float(f) for f in frequencies):g} Hz need more than "
                                    f"{zrun.MOST_STEPS} steps")
            # The massless runs, the soil alone, die out sooner than the block.
            soil_steps = transient_steps(fc_text, frequencies, args.steps,
                                         zt.SOIL_DECAY_PERIODS)
            runs = transient_plan(original, args.mass_text, args.out)
            qe = sweep.answer_value(original, sweep.QE_ANSWER)
            for run, run_steps in zip(runs, (soil_steps, steps)):
                run.history = sweep.pulse_history(fc_text, format(qe.normalize(), "f"))
                run.options = transient_options(args, run, run_steps)
            if args.edge_check:
                runs += transient_check_runs(runs, args, soil_steps)
        else:
            runs = (plan(original, frequencies, args.mass_text, args.out, args.rotating)
                    if "vertical" in args.motions else [])
            for run in runs:
                run.options = run_options(args, run)
            if args.edge_check:
                runs += check_runs(runs, args)
            if args.sliding:
                sliding_runs = sliding_plan(original, frequencies, args, args.out)
                for run in sliding_runs:
                    run.options = sliding_options(args, run)
                if args.edge_check:
                    sliding_runs += sliding_check_runs(sliding_runs, args)
        zapata = zrun.program(args, sweep.find_zapata)
    except (sweep.SweepError, zrun.RunnerError) as e:
        raise ArgumentError(str(e)) from None
    edges = zrun.edges(args)
    outcomes = {}
    status = None
    vertical_runs = runs
    if args.sliding:
        runs = runs + sliding_runs
    out_files = prepare(runs, args, (CSV_NAME, JSON_NAME, PNG_NAME, PDF_NAME)
                        + ((SLIDING_CSV, SLIDING_PNG) if args.sliding else ()))
    if not args.collect_only:
        if args.prepare_only:
            print(os.path.join(args.out, zrun.RUN_LIST))
            return 0
        finished = (0, zc.NOT_FINITE_STATUS) if args.method == "transient" else (0,)
        labelled = [zrun.Run(run.run_dir, run.label, finished) for run in runs]
        if args.slurm:
            return zrun.submit_slurm(labelled, args, zapata,
                                     zrun.collect_argv(parser, args, script(PROG)))
        warm = warm_figures()
        outcomes = zrun.run(labelled, args, zapata,
                            sweep.grid_points(original) if args.method == "transient" else 0)
        warm.join()
        status = {run_dir: o.code for run_dir, o in outcomes.items()}
    claim = lambda path: sweep.claim(out_files, path)  # noqa: E731
    if args.method == "transient":
        return collect_transient(runs, args, original, status, outcomes, edges, frequencies,
                                 fc_text, claim)
    if args.sliding:
        return collect_modes(vertical_runs, sliding_runs, args, original, status, outcomes,
                             edges, claim)
    return collect(runs, args, original, status, outcomes, edges, claim)


def warm_figures():
    """The figures' and the report's libraries imported in a thread of their
    own while the runs go on: a third of a second of the collect step that
    then no longer follows the runs (a whole design by the transient method
    takes two or three). What fails here fails again where the figures are
    drawn, and is said there."""
    def load():
        try:
            import matplotlib
            matplotlib.use("Agg")
            import matplotlib.pyplot  # noqa: F401
            from .. import document  # noqa: F401
        except Exception:  # noqa: BLE001 - said where the figures are drawn
            pass

    thread = threading.Thread(target=load, daemon=True)
    thread.start()
    return thread


def collect_modes(vertical_runs, sliding_runs, args, original, status, outcomes, edges,
                  claim):
    """The design of every mode asked: the vertical block's as collect has it
    (when asked) and the sliding and rocking beside it."""
    runs = vertical_runs + sliding_runs
    if not check_foreign(runs):
        return 1
    results, failed = read_runs(sliding_runs, status, outcomes, read_run)
    checks = [r for run, r in zip(sliding_runs, results) if run.edge_check]
    own = [run for run in sliding_runs if not run.edge_check]
    sr = analyse_sliding([r for run, r in zip(sliding_runs, results) if not run.edge_check],
                         own, args, checks)
    if sr is None:
        print(f"{PROG}: fewer than two frequencies with both massless runs of the sliding "
              "and the rocking block finished; the design needs two at least", file=sys.stderr)
        return 1
    found = next(r for r in results if r is not None)
    edges = za.edges_of_run(found.history.options)
    if not vertical_runs:
        return report_sliding(sr, runs, args, failed, edges, claim)
    return collect(vertical_runs, args, original, status, outcomes, edges, claim,
                   sliding=sr, more_failed=failed, all_runs=runs)


def check_foreign(runs):
    """True when every run directory belongs to this design, else each
    said on stderr."""
    foreign = zc.foreign_runs(runs)
    if foreign:
        for run, why in foreign:
            print(f"{PROG}: {run.label}: {why}", file=sys.stderr)
        print(f"{PROG}: {len(foreign)} of {len(runs)} run directories do not belong to "
              "this design; nothing collected (prepare them again)", file=sys.stderr)
        return False
    return True


def collect(runs, args, original, status, outcomes, edges, claim, sliding=None,
            more_failed=(), all_runs=None):
    if all_runs is None and not check_foreign(runs):
        return 1
    results, failed = read_runs(runs, status, outcomes, read_run)
    failed += list(more_failed)
    checks = [r for run, r in zip(runs, results) if run.edge_check]
    results = [r for run, r in zip(runs, results) if not run.edge_check]
    half = len(results) // 2
    massless, coupled = results[:half], results[half:]
    usable = sum(a is not None and c is not None for a, c in zip(massless, coupled))
    if usable < 2:
        print(f"{PROG}: {usable} frequencies with both runs finished; the design needs "
              "two at least", file=sys.stderr)
        return 1
    design = analyse(massless, coupled, args, args.mass_value, original, checks)
    design.sliding = sliding
    # The layer as the runs' files record it (the width the program chose).
    edges = za.edges_of_run(next(r for r in massless if r is not None).history.options)
    return report(design, all_runs or runs, args, failed, edges, claim)


def report(design, runs, args, failed, edges, claim, expected=()):
    """The verdict and the details on standard output, diseno.csv, its JSON,
    the figure and the report; the runs' warnings but those of the topics `expected`."""
    warnings = [line for line in zr.warning_lines([r for r in runs if not r.edge_check])
                if not any(f"zapata: warning: {topic}: " in line for topic in expected)]
    weight = weight_line(design, "en")
    if weight:
        print(f"{PROG}: warning: {weight}", file=sys.stderr)
    lines = verdict_lines(design, args, failed, edges, args.lang)
    for line in lines + [""] + detail_lines(design, failed, warnings, args.lang):
        print(line)
    csv_path = os.path.join(args.out, CSV_NAME)
    verdict_en = verdict(failure_lines(design, "en"), "en")
    claim(csv_path)
    write_csv(csv_path, design, verdict_en, files.one_line(os.path.basename(args.input)),
              edges)
    print(csv_path)
    if design.sliding is not None:
        print(write_sliding_outputs(design.sliding, args, verdict_en, claim))
    program_options = runs[0].options  # the first massless run's
    json_path = os.path.join(args.out, JSON_NAME)
    claim(json_path)
    print(write_json(json_path, design, args, failed, warnings, edges, program_options))
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError as e:
        print(f"{PROG}: {e.name} is not available, {PNG_NAME} and {PDF_NAME} not drawn",
              file=sys.stderr)
        return 1

    fig = figure(plt, design, edges, args.lang)
    png_path = os.path.join(args.out, PNG_NAME)
    claim(png_path)
    with files.replaced(png_path) as f:
        fig.savefig(f, format="png", dpi=110)
    print(png_path)
    sliding_fig = None
    if design.sliding is not None:
        sliding_fig = write_sliding_figure(plt, design.sliding, args, claim)
    pdf_path = os.path.join(args.out, PDF_NAME)
    claim(pdf_path)
    content = design_content(design, args, failed, warnings, edges, fig, args.lang,
                             program_options, sliding_fig)
    zp.design_report(plt, pdf_path, content)
    for extra in (fig, sliding_fig):
        if extra is not None:
            plt.close(extra)
    print(pdf_path)
    if failed:
        print(f"{PROG}: {len(failed)} of {len(runs)} runs failed", file=sys.stderr)
        return 1
    return 0


def write_sliding_outputs(sr, args, verdict_en, claim):
    """diseno-giro.csv; its path."""
    path = os.path.join(args.out, SLIDING_CSV)
    claim(path)
    write_sliding_csv(path, sr, verdict_en)
    return path


def write_sliding_figure(plt, sr, args, claim):
    """diseno-giro.png, its path said; the figure, which the report shows
    too (the caller closes it)."""
    fig = sliding_figure(plt, sr, args.lang)
    path = os.path.join(args.out, SLIDING_PNG)
    claim(path)
    with files.replaced(path) as f:
        fig.savefig(f, format="png", dpi=110)
    print(path)
    return fig


def motion_tool_options(args):
    """The sliding and rocking's options in the JSON answer, when given."""
    if not args.sliding and args.force_vertical is None:
        return {}
    options = {"motions": list(args.motions),
               "force_vertical_N_per_m": getattr(args, "force_vertical_value", None)}
    if args.sliding:
        options.update({"inertia_kg_m_per_m": args.inertia_value,
                        "height_m": args.height_value, "axis_height_m": args.axis_value,
                        "force_horizontal_N_per_m": args.force_x_value,
                        "moment_N_m_per_m": args.moment_value})
    return options


def report_sliding(sr, runs, args, failed, edges, claim):
    """The verdict and the details of the sliding and rocking alone (no
    vertical mode asked): on standard output, diseno-giro.csv, diseno.json,
    diseno-giro.png and the report."""
    warnings = zr.warning_lines([r for r in runs if not r.edge_check])
    lang = args.lang
    weight = weight_line(sr, "en")
    if weight:
        print(f"{PROG}: warning: {weight}", file=sys.stderr)
    fails = sliding_failures(sr, lang)
    lines = [verdict(fails, lang)] + [f"  - {line}" for line in fails]
    lines.append(t("criterion", lang))
    lines += [f"  {line}" for line in [t("sr.criterion_separation", lang,
                                         asked=sr.min_separation)]
              + amplitude_criterion_lines(sr.criterion, lang)]
    if weight:
        lines.append(t("warning", lang) + weight_line(sr, lang))
    lines += ["", t("sr.input", lang, name=files.one_line(os.path.basename(args.input)),
                    width=sr.width), t("note", lang) + edges.note(lang)]
    if failed:
        lines.append(t("failed_count", lang, count=len(failed)))
    lines += [""] + sliding_lines(sr, lang) + [""] + sliding_table_lines(sr, lang)
    if failed:
        lines += ["", t("failed_head", lang)] + [f"  {run.label}: {why}" for run, why in failed]
    if warnings:
        lines += ["", t("warnings_head", lang)]
        lines += [f"  {zw.in_spanish(line) if lang == 'es' else line}" for line in warnings]
    for line in lines:
        print(line)
    fails_en = sliding_failures(sr, "en")
    print(write_sliding_outputs(sr, args, verdict(fails_en, "en"), claim))
    program_options = runs[0].options
    answer = zans.envelope(
        PROG, os.path.basename(args.input), args.project, args.case, program_options,
        {"mass_kg_per_m": sr.mass, "operating_Hz": sr.check.operating,
         "rotating": sr.rotating, "separation_percent": sr.min_separation,
         "machine_class": args.machine_class, "max_displacement_mm": args.max_displacement,
         "max_velocity_mm_per_s": args.max_velocity, "lang": args.lang,
         **motion_tool_options(args)}, sr.params, edges,
        warnings + ([weight] if weight else []))
    answer["verdict"] = {"passes": not fails_en, "failures": fails_en,
                         "criterion": criterion_answer(sr.criterion, sr.min_separation)}
    answer["sliding_rocking"] = sliding_answer(sr)
    answer["failed"] = [{"run": run.label, "why": why} for run, why in failed]
    json_path = os.path.join(args.out, JSON_NAME)
    claim(json_path)
    print(zans.write_json(json_path, answer))
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError as e:
        print(f"{PROG}: {e.name} is not available, {SLIDING_PNG} and {PDF_NAME} not drawn",
              file=sys.stderr)
        return 1
    fig = write_sliding_figure(plt, sr, args, claim)
    pdf_path = os.path.join(args.out, PDF_NAME)
    claim(pdf_path)
    zp.design_report(plt, pdf_path, sliding_content(sr, args, failed, warnings, edges, fig,
                                                    lang, program_options, fails))
    plt.close(fig)
    print(pdf_path)
    if failed:
        print(f"{PROG}: {len(failed)} of {len(runs)} runs failed", file=sys.stderr)
        return 1
    return 0


def start(argv):
    """The tool run on the command line `argv`: its exit status, a line for a fault."""
    run_tool(PROG, main, argv, (zr.ResultFileError, zrun.RunnerError, sweep.SweepError))
