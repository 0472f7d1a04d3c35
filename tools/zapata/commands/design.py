"""The design check of a machine foundation: a rigid block on the soil.

    zapata-design INPUT_FILE --mass M --operating F [--rotating] [--fr LIST]
                  [--method harmonic|transient]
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

--method=transient makes two runs in all instead of two per frequency, a
massless and a coupled one without dead load under a Ricker pulse whose band
holds the frequencies, and takes the curves from the transforms of the
block's force and displacement (zapata.transient). --load-history FILE or
--load SHAPE gives instead the block's peak response to that load from one
coupled run: DIR/informe-respuesta.pdf, DIR/respuesta.csv, DIR/respuesta.png.
"""

import dataclasses
import decimal
import hashlib
import io
import math
import os
import re
import sys

import numpy as np

from .. import analysis as za
from .. import arguments
from .. import collect as zc
from .. import files
from .. import figures as zf
from .. import footing as zd
from .. import plan as sweep
from .. import reports as zp
from .. import results as zr
from .. import runners as zrun
from .. import transient as zt
from .. import version as zv
from ..references import rigid_strip as rigid
from . import script

PROG = "zapata-design"
CSV_NAME = "diseno.csv"
PNG_NAME = "diseno.png"
PDF_NAME = "informe-diseno.pdf"
# What a design writes in its directory besides the run directories.
OUTPUTS = re.compile(r"(diseno|respuesta)\.(csv|png)|informe-(diseno|respuesta)\.pdf")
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
    k = np.array([(1.0 / rigid.rigid_compliance(a, v, elements=16)).real * mu for a in a0])
    fr = a0 * vs / (2.0 * math.pi * b)
    root = zd.resonance(fr, k, mass)
    return root


def nice_step(span, count):
    """A step of 1, 2, 2.5 or 5 times a power of ten near span / count."""
    raw = span / count
    power = 10.0 ** math.floor(math.log10(raw))
    for factor in (1.0, 2.0, 2.5, 5.0, 10.0):
        if factor * power >= raw:
            return decimal.Decimal(repr(factor * power)).normalize()
    return decimal.Decimal(repr(10.0 * power))


def default_frequencies(operating, resonance):
    """DEFAULT_COUNT frequencies or so, from half the lower to 1.5 times the
    higher of the operating frequency and the estimated resonance."""
    marks = [operating] + ([resonance] if resonance else [])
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


def prepare(runs, args, known_outputs=(CSV_NAME, PNG_NAME, PDF_NAME)):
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


def transient_steps(fc_text, frequencies, steps=None):
    """The runs' steps: --steps, else as zapata.transient.pulse_steps has them."""
    if steps is not None:
        return steps
    return zt.pulse_steps(float(fc_text), min(float(f) for f in frequencies))


def transient_options(args, run, fc_text, steps):
    return tuple(zrun.zapata_args(run.fr, args.boundary, args.pml_cells, steps)) + (
        "--footing=rigid", f"--mass={run.values['M']}", f"--load=pulse:{fc_text}")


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


def collect_transient(runs, args, original, status, outcomes, edges, frequencies, fc_text,
                      claim):
    """The design from the two runs under the pulse."""
    footings, failed = [], []
    for run in runs:
        code = status.get(run.run_dir) if status is not None else 0
        footing, why = read_transient_run(run, code, run.values["M"])
        if footing is None:
            failed.append((run, zrun.explain(outcomes.get(run.run_dir), why)))
        footings.append(footing)
    for run, why in failed:
        print(f"{PROG}: {run.label}: {why}", file=sys.stderr)
    if failed:
        return 1
    fr = np.array(sorted(float(f) for f in frequencies))
    try:
        transfers = [block_transfer(footing, fr) for footing in footings]
    except zt.TransientError as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 1
    massless, coupled = transfers
    params = zr.read_history(os.path.join(runs[0].run_dir, zr.HISTORY_FILE)).params
    design = design_of(fr, 1.0 / massless.H, coupled.H, np.ones(fr.size, dtype=bool), [],
                       params, footings[0].width, args, args.mass_value, original)
    design.method = method_lines(fc_text, transfers)
    # Without dead load the pulse pulls on the soil for half its course and
    # the percentages are 0/0: what the program warns of is the method's own.
    return report(design, runs, args, [], edges, claim, expected=("load", "results"))


# --- the response to a load history ---------------------------------------------
#
# One coupled run under the load, without dead load (the model is linear: the
# response to the load alone, which the dead load's settlement would only
# shift), and the peaks of the block's motion read off zapataRigida.txt.

RESPONSE_RUN = "respuesta"
RESPONSE_CSV = "respuesta.csv"
RESPONSE_PNG = "respuesta.png"
RESPONSE_PDF = "informe-respuesta.pdf"
# What the run goes on for after the load's last time, for the peak of the
# free vibration that follows it.
RESPONSE_AFTER_STEPS = 30000
# The history file as the run directory holds it.
HISTORY_COPY = "carga.txt"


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


def response_lines(r, args, lang):
    es = lang == "es"
    fails = []
    if args.max_displacement is not None and abs(r.peak_u.value) > args.max_displacement * 1e-3:
        fails.append(f"desplazamiento m\u00e1ximo {abs(r.peak_u.value) * 1e3:.4g} mm, mayor que "
                     f"el l\u00edmite {args.max_displacement:g} mm" if es else
                     f"peak displacement {abs(r.peak_u.value) * 1e3:.4g} mm exceeds the limit "
                     f"{args.max_displacement:g} mm")
    if args.max_velocity is not None and abs(r.peak_v.value) > args.max_velocity * 1e-3:
        fails.append(f"velocidad m\u00e1xima {abs(r.peak_v.value) * 1e3:.4g} mm/s, mayor que el "
                     f"l\u00edmite {args.max_velocity:g} mm/s" if es else
                     f"peak velocity {abs(r.peak_v.value) * 1e3:.4g} mm/s exceeds the limit "
                     f"{args.max_velocity:g} mm/s")
    lines = [TEXT["verdict_fail" if fails else "verdict_pass"][lang]]
    lines += [f"  - {line}" for line in fails]
    if args.max_displacement is None and args.max_velocity is None:
        lines.append("  sin l\u00edmites (--max-displacement, --max-velocity): la zona se "
                     "informa, no se juzga" if es else
                     "  no limits given (--max-displacement, --max-velocity): the zone is "
                     "reported, not judged")
    lines += [
        "",
        (f"bloque de M = {r.mass:g} kg/m, ancho {r.width:g} m, bajo {r.load} sin carga "
         "muerta (la respuesta a la carga sola)" if es else
         f"block of M = {r.mass:g} kg/m, width {r.width:g} m, under {r.load} without dead "
         "load (the response to the load alone)"),
        (f"desplazamiento m\u00e1ximo del bloque: {r.peak_u.value * 1e3:.4g} mm (hacia abajo "
         f"positivo) a t = {r.peak_u.time:.4f} s" if es else
         f"peak displacement of the block: {r.peak_u.value * 1e3:.4g} mm (downward positive) "
         f"at t = {r.peak_u.time:.4f} s"),
        (f"velocidad m\u00e1xima del bloque: {r.peak_v.value * 1e3:.4g} mm/s a "
         f"t = {r.peak_v.time:.4f} s; zona de la carta de severidad: "
         f"{za.zone_name(r.zone, lang)}" if es else
         f"peak velocity of the block: {r.peak_v.value * 1e3:.4g} mm/s at "
         f"t = {r.peak_v.time:.4f} s; zone on the severity chart: {r.zone}"),
        ("el bloque se traslada en vertical sin girar (el modelo no tiene balanceo): el eje "
         "de la m\u00e1quina se mueve con \u00e9l" if es else
         "the block moves vertically without rotating (the model has no rocking): the "
         "machine's axis moves with it"),
        (f"fuerza m\u00e1xima aplicada: {np.abs(r.F).max():.4g} N/m" if es else
         f"largest applied force: {np.abs(r.F).max():.4g} N/m"),
    ]
    return lines


def response_figure(plt, r, lang):
    es = lang == "es"
    fig, (ax_F, ax_u, ax_v) = plt.subplots(3, 1, figsize=(11, 9), sharex=True)
    ax_F.plot(r.t_F, r.F * 1e-3, color="tab:gray")
    ax_F.set_ylabel("F (kN/m)")
    ax_F.set_title("Carga aplicada al bloque" if es else "The load on the block", fontsize=10)
    for ax, t, y, peak, unit in ((ax_u, r.t_u, r.u, r.peak_u, "u (mm)"),
                                 (ax_v, r.t_v, r.v, r.peak_v, "v (mm/s)")):
        ax.plot(t, y * 1e3, color="tab:blue")
        ax.plot([peak.time], [peak.value * 1e3], "o", color="tab:red")
        ax.set_ylabel(unit)
        ax.grid(True, alpha=0.3)
    ax_u.set_title("Desplazamiento del bloque (hacia abajo positivo)" if es else
                   "The block's displacement (downward positive)", fontsize=10)
    ax_v.set_title("Velocidad del bloque" if es else "The block's velocity", fontsize=10)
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
    load = (f"--load-history={HISTORY_COPY}" if args.load_history is not None
            else f"--load={args.load}")
    run.options = tuple(zrun.zapata_args(run.fr, args.boundary, args.pml_cells, steps)) + (
        "--footing=rigid", f"--mass={args.mass_text}", load)
    if args.load_history is not None:
        # The digest the run records of its history, which its files must hold.
        run.options += ("--load-history-sha256=" + hashlib.sha256(history_bytes).hexdigest()[:32],)
    out_files = prepare([run], args, (RESPONSE_CSV, RESPONSE_PNG, RESPONSE_PDF))
    claim = lambda path: sweep.claim(out_files, path)  # noqa: E731
    if not args.collect_only:
        if args.load_history is not None:
            copy = os.path.join(run.run_dir, HISTORY_COPY)
            claim(copy)
            files.write_bytes(copy, history_bytes)
            zrun.write_args(run.run_dir, [o for o in run.options
                                          if not o.startswith("--load-history-sha256=")])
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
    lines = response_lines(r, args, "en")
    for line in lines:
        print(line)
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
    title = ("Respuesta del bloque a una historia de carga" if args.lang == "es" else
             "The block's response to a load history")
    pdf_path = os.path.join(args.out, RESPONSE_PDF)
    claim(pdf_path)
    zp.write_pdf(plt, pdf_path, [verdict_page(plt, title, response_lines(r, args, args.lang),
                                              png_path)], title)
    print(pdf_path)
    return 0


# --- the collect step ----------------------------------------------------------

@dataclasses.dataclass
class RunResult:
    run: zc.SweepRun
    footing: zr.Footing
    history: zr.History
    motion: zd.BlockMotion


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
    if code == zc.NOT_FINITE_STATUS:
        return None, f"exit status {code}: the results are not finite"
    fr = float(run.fr)
    motion = zd.block_motion(footing.nt, footing.displacement, footing.force, fr)
    if motion is None:
        return None, (f"{os.path.join(run.run_dir, zr.FOOTING_FILE)}: no whole period "
                      f"of the load after step {zr.STEADY_AFTER_STEP} to fit")
    return RunResult(run, footing, history, motion), None


@dataclasses.dataclass
class Design:
    fr: np.ndarray  # the frequencies whose two runs both finished, Hz
    K: np.ndarray  # the soil's impedance there, N/m per m
    force: np.ndarray  # the machine's force amplitude there, N/m
    u_coupled: np.ndarray  # the coupled runs' displacement for that force, m
    u_model: np.ndarray  # F / (K - M w^2), m
    steady: np.ndarray  # both runs steady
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
    max_u: float  # m, or None
    max_velocity: float  # m/s, or None
    # With the transient method: how the curves were had, a line in each
    # language ({"en": ..., "es": ...}); None with the harmonic one.
    method: dict = None


def analyse(massless, coupled, args, mass, original):
    """The design's numbers from the pairs of runs that both finished."""
    pairs = sorted(((float(a.run.fr), a, c) for a, c in zip(massless, coupled)
                    if a is not None and c is not None), key=lambda p: p[0])
    fr = np.array([p[0] for p in pairs])
    K = np.array([1.0 / a.motion.compliance for _, a, _ in pairs])
    compliance = np.array([c.motion.compliance for _, _, c in pairs])
    steady = np.array([a.motion.steady and c.motion.steady for _, a, c in pairs])
    params = pairs[0][1].history.params
    width = pairs[0][1].footing.width
    # The dead load's force over the mean settlement of each window.
    static = []
    F0 = params["Q0"] * width
    for f, a, _ in pairs:
        u0 = a.motion.displacement.mean
        if F0 > 0.0 and u0 > 0.0:
            static.append((f, F0 / u0))
    return design_of(fr, K, compliance, steady, static, params, width, args, mass, original)


def design_of(fr, K, compliance, steady, static, params, width, args, mass, original):
    """The design's numbers from the soil's impedance K and the coupled
    block's compliance u / F at the frequencies fr, however they were had."""
    f_ref = float(sweep.answer_value(original, sweep.FR_ANSWER))
    qe = float(sweep.answer_value(original, sweep.QE_ANSWER))
    force_ref = qe * width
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
                  args.separation, max_u, max_v)


# --- what it says --------------------------------------------------------------

TEXT = {
    "verdict_pass": {"en": "VERDICT: PASSES", "es": "VEREDICTO: CUMPLE"},
    "verdict_fail": {"en": "VERDICT: FAILS", "es": "VEREDICTO: NO CUMPLE"},
}


def failure_lines(design, lang):
    """Each requirement the design does not meet, with by how much."""
    c, es = design.check, lang == "es"
    fr = design.fr
    lines = []
    if c.resonance is None:
        lines.append(f"ninguna resonancia entre {fr[0]:g} y {fr[-1]:g} Hz: la separaci\u00f3n "
                     "no se muestra (ampl\u00ede --fr)" if es else
                     f"no resonance between {fr[0]:g} and {fr[-1]:g} Hz: the separation "
                     "is not shown (widen --fr)")
    elif abs(c.separation) < design.min_separation:
        short = design.min_separation - abs(c.separation)
        lines.append(
            f"la frecuencia de operaci\u00f3n est\u00e1 a {abs(c.separation):.1f} % de la "
            f"resonancia ({c.resonance:.3g} Hz), menos del {design.min_separation:g} % "
            f"pedido: faltan {short:.1f} puntos" if es else
            f"the operating frequency is {abs(c.separation):.1f} % from the resonance "
            f"({c.resonance:.3g} Hz), less than the {design.min_separation:g} % asked: "
            f"short by {short:.1f} points")
    if not math.isfinite(c.velocity):
        lines.append(f"la frecuencia de operaci\u00f3n {c.operating:g} Hz cae fuera de las "
                     f"barridas ({fr[0]:g} a {fr[-1]:g} Hz)" if es else
                     f"the operating frequency {c.operating:g} Hz lies outside the swept "
                     f"range {fr[0]:g} to {fr[-1]:g} Hz")
    if design.max_u is not None and abs(c.u) > design.max_u:
        over = 100.0 * (abs(c.u) / design.max_u - 1.0)
        lines.append(f"amplitud de desplazamiento {1e3 * abs(c.u):.4g} mm, mayor que el "
                     f"l\u00edmite {1e3 * design.max_u:g} mm en {over:.0f} %" if es else
                     f"displacement amplitude {1e3 * abs(c.u):.4g} mm exceeds the limit "
                     f"{1e3 * design.max_u:g} mm by {over:.0f} %")
    if design.max_velocity is not None and c.velocity > design.max_velocity:
        over = 100.0 * (c.velocity / design.max_velocity - 1.0)
        lines.append(f"amplitud de velocidad {1e3 * c.velocity:.4g} mm/s, mayor que el "
                     f"l\u00edmite {1e3 * design.max_velocity:g} mm/s en {over:.0f} %" if es else
                     f"velocity amplitude {1e3 * c.velocity:.4g} mm/s exceeds the limit "
                     f"{1e3 * design.max_velocity:g} mm/s by {over:.0f} %")
    return lines


def static_lines(design, lang):
    es = lang == "es"
    caveat = ("en deformaci\u00f3n plana la rigidez est\u00e1tica es una propiedad de la caja "
              "finita del modelo: sobre un semiespacio k -> 0 (el asentamiento crece con el "
              "logaritmo de la longitud de onda), y la de la caja depende de su tama\u00f1o "
              "y de sus bordes" if es else
              "in plane strain the static stiffness is a property of the model's finite "
              "box: on a half-space k -> 0 (the settlement grows with the logarithm of the "
              "wavelength), and the box's depends on its size and its edges")
    if not design.static:
        head = ("rigidez est\u00e1tica: no medida (sin carga muerta Q0)" if es else
                "static stiffness: not measured (no dead load Q0)")
        return [head, "  " + caveat]
    values = [k for _, k in design.static]
    f0, k0 = design.static[0]
    spread = (f" ({min(values):.4g} a {max(values):.4g} entre las corridas: sigue "
              "asent\u00e1ndose)" if es else
              f" ({min(values):.4g} to {max(values):.4g} over the runs: still settling)"
              ) if len(values) > 1 and max(values) > 1.01 * min(values) else ""
    head = (f"rigidez est\u00e1tica de la caja del modelo, Q0 W / asentamiento medio de la "
            f"ventana: k = {k0:.4g} N/m por m (corrida sin masa de {f0:g} Hz){spread}" if es
            else f"static stiffness of the model's box, Q0 W / mean settlement of the "
            f"window: k = {k0:.4g} N/m per m (massless run at {f0:g} Hz){spread}")
    return [head, "  " + caveat]


def verdict_lines(design, args, failed, edges, lang):
    """The verdict page, as text lines."""
    es = lang == "es"
    c = design.check
    fails = failure_lines(design, lang)
    lines = [TEXT["verdict_fail" if fails else "verdict_pass"][lang]]
    lines += [f"  - {line}" for line in fails]
    if design.max_u is None and design.max_velocity is None:
        lines.append("  sin l\u00edmites de amplitud (--max-displacement, --max-velocity): "
                     "la zona se informa, no se juzga" if es else
                     "  no amplitude limits given (--max-displacement, --max-velocity): "
                     "the zone is reported, not judged")
    lines.append("")
    force = (f"fuerza de una masa rotatoria, {design.force_ref:.4g} N/m a {design.f_ref:g} Hz, "
             "crece con (f / fr)^2" if design.rotating and es else
             f"force of a rotating mass, {design.force_ref:.4g} N/m at {design.f_ref:g} Hz, "
             "growing as (f / fr)^2" if design.rotating else
             f"fuerza constante {design.force_ref:.4g} N/m (Qe por el ancho)" if es else
             f"constant force {design.force_ref:.4g} N/m (Qe times the width)")
    lines += [
        (f"entrada: {os.path.basename(args.input)}; bloque de M = {design.mass:g} kg/m, "
         f"ancho 2 nB dx = {design.width:g} m; {force}" if es else
         f"input: {os.path.basename(args.input)}; block of M = {design.mass:g} kg/m, "
         f"width 2 nB dx = {design.width:g} m; {force}"),
        ("nota: " if es else "note: ") + edges.note(lang),
    ]
    if design.method:
        lines.append(design.method[lang])
    if failed:
        lines.append(f"{len(failed)} corridas fallaron: sus frecuencias quedan fuera (ver el "
                     "detalle)" if es else
                     f"{len(failed)} runs failed: their frequencies are left out (see the "
                     "details)")
    lines.append("")
    if c.resonance is not None:
        lines.append(
            f"resonancia del bloque sobre el suelo (ra\u00edz de Re K = M w^2): "
            f"{c.resonance:.4g} Hz" if es else
            f"resonance of the block on the soil (root of Re K = M w^2): {c.resonance:.4g} Hz")
        side = ("por encima" if c.separation > 0 else "por debajo") if es else (
            "above" if c.separation > 0 else "below")
        lines.append(
            f"frecuencia de operaci\u00f3n {c.operating:g} Hz: {abs(c.separation):.1f} % "
            f"{side} de la resonancia (se pide {design.min_separation:g} %)" if es else
            f"operating frequency {c.operating:g} Hz: {abs(c.separation):.1f} % {side} the "
            f"resonance ({design.min_separation:g} % asked)")
    if design.coupled_resonance is not None:
        lines.append(
            f"las corridas acopladas pasan por -90 grados a {design.coupled_resonance:.4g} Hz"
            if es else
            f"the coupled runs pass through -90 degrees at {design.coupled_resonance:.4g} Hz")
    peak = zd.peak(design.curve[0], np.abs(design.curve[2]))
    if peak is not None:
        lines.append(f"pico de |u| de K - M w^2: {peak[1] * 1e3:.4g} mm a {peak[0]:.4g} Hz"
                     if es else
                     f"peak of |u| from K - M w^2: {peak[1] * 1e3:.4g} mm at {peak[0]:.4g} Hz")
    if math.isfinite(c.velocity):
        zone = za.zone_name(c.zone, lang)
        lines.append(
            f"en la operaci\u00f3n, de K - M w^2: u = {abs(c.u) * 1e3:.4g} mm, "
            f"v = {c.velocity * 1e3:.4g} mm/s; zona de la carta de severidad: {zone}" if es
            else f"at the operating frequency, from K - M w^2: u = {abs(c.u) * 1e3:.4g} mm, "
            f"v = {c.velocity * 1e3:.4g} mm/s; zone on the severity chart: {zone}")
        u_c = design.coupled_operating
        v_c = zd.velocity_amplitude(u_c, c.operating)
        lines.append(
            f"de las corridas acopladas (interpoladas): u = {abs(u_c) * 1e3:.4g} mm, "
            f"v = {v_c * 1e3:.4g} mm/s; zona: {za.zone_name(za.severity_zone(v_c), lang)}"
            if es else
            f"from the coupled runs (interpolated): u = {abs(u_c) * 1e3:.4g} mm, "
            f"v = {v_c * 1e3:.4g} mm/s; zone: {za.severity_zone(v_c)}")
    amp, phase = design.difference
    lines.append(
        f"corridas acopladas contra F / (K - M w^2) en las frecuencias barridas: hasta "
        f"{100 * amp:.2f} % en amplitud y {phase:.2f} grados en fase" if es else
        f"coupled runs against F / (K - M w^2) at the swept frequencies: up to "
        f"{100 * amp:.2f} % in amplitude and {phase:.2f} degrees in phase")
    lines.append("")
    lines += static_lines(design, lang)
    return lines


def detail_lines(design, failed, warnings, lang):
    """What follows the verdict: the curves' numbers, the failed runs and
    the runs' warnings."""
    es = lang == "es"
    lines = []
    lines.append("impedancia del suelo por metro, K = k + i w c (corridas sin masa):" if es
                 else "the soil's impedance per metre, K = k + i w c (massless runs):")
    lines.append("   fr (Hz)   k (N/m por m)  c (N s/m por m)  |u| acoplada (mm)  |u| K-Mw2 (mm)"
                 if es else
                 "   fr (Hz)   k (N/m per m)  c (N s/m per m)  |u| coupled (mm)   |u| K-Mw2 (mm)")
    for k, f in enumerate(design.fr):
        w = 2.0 * math.pi * f
        mark = "" if design.steady[k] else ("  no estacionaria" if es else "  not steady")
        lines.append(f"  {f:8.4g}  {design.K[k].real:14.5g}  {design.K[k].imag / w:14.5g}  "
                     f"{abs(design.u_coupled[k]) * 1e3:16.5g}  "
                     f"{abs(design.u_model[k]) * 1e3:14.5g}{mark}")
    if failed:
        lines.append("")
        lines.append("corridas fallidas (fuera del c\u00e1lculo):" if es else
                     "failed runs (left out):")
        lines += [f"  {run.label}: {why}" for run, why in failed]
    if warnings:
        lines.append("")
        lines.append("avisos de las corridas:" if es else "warnings of the runs:")
        lines += [f"  {line}" for line in warnings]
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
        f"{100 * zd.HALVES_TOLERANCE:g} %",
        edges.note(),
    ] + ([design.method["en"]] if design.method else []) + static_lines(design, "en")
    with files.replaced(path, "w", newline="") as f:
        for line in comments:
            f.write("# " + line.strip() + "\n")
        f.write(",".join(name for name, _ in CSV_COLUMNS) + "\n")
        for k in range(len(design.fr)):
            f.write(",".join(value(design, k) for _, value in CSV_COLUMNS) + "\n")


def verdict_page(plt, title, lines, png_path):
    """One A4 page: the title, the verdict's lines and, below them, the
    figure drawn to png_path."""

    wrapped = zp.wrap_lines(lines)
    page = plt.figure(figsize=zp.A4)
    page.text(0.06, 0.965, title, fontsize=12, weight="bold", va="top")
    page.text(0.06, 0.935, "\n".join(wrapped[:32]), family="monospace", fontsize=7.6,
              va="top", linespacing=1.25)
    axes = page.add_axes([0.03, 0.03, 0.94, 0.48])
    axes.imshow(plt.imread(io.BytesIO(files.read_bytes(png_path)), format="png"))
    axes.set_axis_off()
    return page


def figure(plt, design, edges, lang):
    """K(w), the block's amplitude and phase against frequency, and the
    amplitude on the severity chart."""

    es = lang == "es"
    c = design.check
    fr = design.fr
    f, F, u = design.curve
    fig, ((ax_k, ax_u), (ax_ph, ax_lim)) = plt.subplots(2, 2, figsize=(13, 9.5))
    ax_k.plot(fr, design.K.real, "o-", color="tab:blue", markersize=4, label="k = Re K")
    ax_k.set_ylabel("k = Re K (N/m por m)" if es else "k = Re K (N/m per m)")
    ax_c = ax_k.twinx()
    ax_c.plot(fr, design.K.imag / (2 * math.pi * fr), "s--", color="tab:red", markersize=4,
              label="c = Im K / w")
    ax_c.set_ylabel("c (N s/m por m)" if es else "c (N s/m per m)", color="tab:red")
    ax_k.set_title("Impedancia del suelo por metro (corridas sin masa)" if es else
                   "The soil's impedance per metre (massless runs)", fontsize=10)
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
                label="corridas acopladas" if es else "coupled runs")
        ax.plot(fr[~steady], values[~steady], "o", markerfacecolor="white",
                markeredgecolor="tab:blue")
        ax.grid(True, alpha=0.3)
        ax.set_xlabel("frecuencia (Hz)" if es else "frequency (Hz)")
    ax_u.set_ylabel("|u| (mm)")
    ax_u.set_title("Amplitud del bloque" if es else "The block's amplitude", fontsize=10)
    ax_ph.set_ylabel("fase respecto a la fuerza (grados)" if es else
                     "phase against the force (degrees)")
    ax_ph.axhline(-90.0, color="0.5", linewidth=0.8, linestyle=":")
    ax_ph.set_title("Fase del bloque (negativa: atrasada)" if es else
                    "The block's phase (negative: lagging)", fontsize=10)
    for ax in (ax_k, ax_u, ax_ph):
        if c.resonance is not None:
            ax.axvline(c.resonance, color="tab:purple", linewidth=1.0)
            low = c.resonance * (1 - design.min_separation / 100.0)
            high = c.resonance * (1 + design.min_separation / 100.0)
            ax.axvspan(low, high, color="tab:purple", alpha=0.08)
        ax.axvline(c.operating, color="tab:orange", linewidth=1.2, linestyle="--")
    ax_u.legend(fontsize=8)
    if c.resonance is not None:
        ax_u.annotate(("resonancia " if es else "resonance ") + f"{c.resonance:.3g} Hz",
                      (c.resonance, 0.97), xycoords=("data", "axes fraction"),
                      xytext=(3, -8), textcoords="offset points", fontsize=8,
                      color="tab:purple")
    ax_u.annotate(("operaci\u00f3n " if es else "operating ") + f"{c.operating:g} Hz",
                  (c.operating, 0.90), xycoords=("data", "axes fraction"), xytext=(3, -8),
                  textcoords="offset points", fontsize=8, color="tab:orange")

    @dataclasses.dataclass
    class Point:
        uz_mm: float

    zf.severity_panel(ax_lim, [Point(abs(x) * 1e3) for x in design.u_coupled], fr, steady)
    if math.isfinite(c.velocity):
        ax_lim.plot([c.operating], [abs(c.u) * 1e3], "*", color="tab:orange", markersize=12)
    verdict = TEXT["verdict_fail" if failure_lines(design, lang) else "verdict_pass"][lang]
    fig.suptitle(f"{verdict}: M = {design.mass:g} kg/m, "
                 + ("operaci\u00f3n " if es else "operating ") + f"{c.operating:g} Hz",
                 fontsize=12)
    zf.add_caption(fig, [zf.case_caption(design.params, ("fr", "Qe") if design.rotating
                                          else ("fr",)), zf.edge_note(edges)], bottom=0.06)
    return zf.translate(fig, lang)  # the chart's labels and the caption, drawn in Spanish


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
    parser.add_argument("--lang", choices=("es", "en"), default="es",
                        help="language of the report and the figure (default: es)")
    parser.add_argument("--jobs", type=arguments.option_type(
                            arguments.count, "--jobs", least=1, most=zrun.MOST_JOBS),
                        help="analyses at once (default: the idle CPUs)")
    parser.add_argument("--zapata", help="the zapata program to run")
    parser.add_argument("--keep-stdout", action="store_true",
                        help="keep each run's console output in stdout.txt")
    parser.add_argument("--replace", action="store_true",
                        help="replace another design that --out holds: remove what "
                             "the tool wrote there, nothing else")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--prepare-only", action="store_true",
                      help="only write the run directories (to run them elsewhere)")
    mode.add_argument("--collect-only", action="store_true",
                      help="only read the finished run directories")
    zrun.add_arguments(parser)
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
            frequencies = default_frequencies(
                args.operating, estimated_resonance(original, args.mass_value))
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
            runs = transient_plan(original, args.mass_text, args.out)
            for run in runs:
                run.options = transient_options(args, run, fc_text, steps)
        else:
            runs = plan(original, frequencies, args.mass_text, args.out, args.rotating)
            for run in runs:
                run.options = run_options(args, run)
        zapata = zrun.program(args, sweep.find_zapata)
    except (sweep.SweepError, zrun.RunnerError) as e:
        raise ArgumentError(str(e)) from None
    edges = zrun.edges(args)
    outcomes = {}
    status = None
    out_files = prepare(runs, args)
    if not args.collect_only:
        if args.prepare_only:
            print(os.path.join(args.out, zrun.RUN_LIST))
            return 0
        finished = (0, zc.NOT_FINITE_STATUS) if args.method == "transient" else (0,)
        labelled = [zrun.Run(run.run_dir, run.label, finished) for run in runs]
        if args.slurm:
            return zrun.submit_slurm(labelled, args, zapata,
                                     zrun.collect_argv(parser, args, script(PROG)))
        outcomes = zrun.run(labelled, args, zapata,
                            sweep.grid_points(original) if args.method == "transient" else 0)
        status = {run_dir: o.code for run_dir, o in outcomes.items()}
    claim = lambda path: sweep.claim(out_files, path)  # noqa: E731
    if args.method == "transient":
        return collect_transient(runs, args, original, status, outcomes, edges, frequencies,
                                 fc_text, claim)
    return collect(runs, args, original, status, outcomes, edges, claim)


def collect(runs, args, original, status, outcomes, edges, claim):
    foreign = zc.foreign_runs(runs)
    if foreign:
        for run, why in foreign:
            print(f"{PROG}: {run.label}: {why}", file=sys.stderr)
        print(f"{PROG}: {len(foreign)} of {len(runs)} run directories do not belong to "
              "this design; nothing collected (prepare them again)", file=sys.stderr)
        return 1
    results, failed = [], []
    for run in runs:
        code = status.get(run.run_dir) if status is not None else 0
        result, why = read_run(run, code, run.values["M"])
        if result is None:
            failed.append((run, zrun.explain(outcomes.get(run.run_dir), why)))
        results.append(result)
    for run, why in failed:
        print(f"{PROG}: {run.label}: {why}", file=sys.stderr)
    half = len(runs) // 2
    massless, coupled = results[:half], results[half:]
    usable = sum(a is not None and c is not None for a, c in zip(massless, coupled))
    if usable < 2:
        print(f"{PROG}: {usable} frequencies with both runs finished; the design needs "
              "two at least", file=sys.stderr)
        return 1
    design = analyse(massless, coupled, args, args.mass_value, original)
    return report(design, runs, args, failed, edges, claim)


def report(design, runs, args, failed, edges, claim, expected=()):
    """The verdict and the details on standard output, diseno.csv, the figure
    and the report; the runs' warnings but those of the topics `expected`."""
    warnings = [line for line in zr.warning_lines(runs)
                if not any(f"zapata: warning: {topic}: " in line for topic in expected)]
    lines = verdict_lines(design, args, failed, edges, "en")
    for line in lines + [""] + detail_lines(design, failed, warnings, "en"):
        print(line)
    csv_path = os.path.join(args.out, CSV_NAME)
    claim(csv_path)
    write_csv(csv_path, design, lines[0], files.one_line(os.path.basename(args.input)), edges)
    print(csv_path)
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
    title = ("Comprobaci\u00f3n de dise\u00f1o de la cimentaci\u00f3n" if args.lang == "es"
             else "Design check of the foundation")
    # The verdict and the figure on the first page, which is what gets signed;
    # the numbers behind them follow.
    verdict = verdict_lines(design, args, failed, edges, args.lang)
    pages = [verdict_page(plt, title, verdict, png_path)]
    pages += zp.text_pages(plt, title, detail_lines(design, failed, warnings, args.lang))
    pdf_path = os.path.join(args.out, PDF_NAME)
    claim(pdf_path)
    zp.write_pdf(plt, pdf_path, pages, title)
    print(pdf_path)
    if failed:
        print(f"{PROG}: {len(failed)} of {len(runs)} runs failed", file=sys.stderr)
        return 1
    return 0


def start(argv):
    """The tool run on the command line `argv`: its exit status, a line for a fault."""
    try:
        sys.exit(main(argv))
    except ArgumentError as e:
        arguments.refuse(PROG, e)
    except (zr.ResultFileError, zrun.RunnerError, sweep.SweepError) as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        sys.exit(1)
    except OSError as e:
        print(f"{PROG}: {files.error_text(e)}", file=sys.stderr)
        sys.exit(1)
    except KeyboardInterrupt:
        print(f"{PROG}: interrupted", file=sys.stderr)
        sys.exit(130)
