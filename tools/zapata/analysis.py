"""What a foundation engineer reads off a zapata run: the steady response at
the load frequency, the dynamic stiffness, the vibration-severity zone, the
peaks of a response curve and the first non-finite sample of a history.

Numbers in, numbers out, except read_run, which reads the three result
files of a run and refuses one that is not finite; nothing here draws.

    harmonic_fit(nt, values, fr)        -> complex amplitude and mean
    steady_response(history)            -> SteadyResponse, or None
    dynamic_stiffness(force, uz, fr)    -> Stiffness
    severity_zone(peak_velocity)        -> name of the chart's zone
    local_maxima(fr, values)            -> indices of the peaks
    non_finite(history)                 -> text naming the first bad sample
    read_run(run_dir)                   -> settlement, history, points
    read_rigid_run(run_dir)             -> the same and the footing's motion

Sign convention: z grows downward, so a compressive load and a downward
velocity are both positive (the history file reverses the sign of the
stresses to that end); a phase is that of the response relative to the
force, negative when the response lags.
"""

import dataclasses
import math
import os

import numpy as np

from . import messages as msg
from . import results as zr

# The phase of the load at step n is 2 pi fr n dt.
STEP_SECONDS = zr.STEP_SECONDS
# A window is steady when it holds this many periods at least and the fits
# of the surface velocity over its two halves agree in amplitude to within
# this fraction. The stress of row 41 is fitted by halves as well, but does
# not decide: on the smallest grids row 41 is the bottom row, where the
# stress stays at rounding noise.
MIN_PERIODS = 4.0
HALVES_TOLERANCE = 0.10



@dataclasses.dataclass(frozen=True)
class Edges:
    """What met the waves at the sides and the bottom of a run: the damping
    bands of the standard run, or the absorbing layer of `zapata
    --boundary=pml --pml-cells=N`, as the result files record it
    (edges_of_run)."""
    kind: str = "damping"  # or "pml"
    cells: int = 10  # width of the absorbing layer

    def widths(self):
        """Cells of the left, right and bottom edge zones."""
        return (25, 26, 26) if self.kind == "damping" else (self.cells,) * 3

    def note(self, lang="en"):
        if self.kind == "damping":
            return BOX_CAVEAT[lang]
        return msg.text("analysis.layer_note", lang, cells=self.cells)

DAMPING = Edges()

# What the damping bands do to every dynamic number, measured against the
# half-space (doc/validation.md).
BOX_CAVEAT = {lang: msg.text("analysis.box_caveat", lang) for lang in msg.LANGUAGES}


def edges_of_run(options):
    """The edges a run had, from the options its result files record."""
    values = zr.option_values(options)
    if values.get("boundary") == "pml":
        cells = values.get("pml-cells", "")
        return Edges("pml", int(cells) if cells.isdigit() else DAMPING.cells)
    return DAMPING


def check_edges(recorded, given_kind=None, given_cells=None, where="the run"):
    """The edges of a run, refused (ResultFileError) when the command line
    names others than the ones its files record."""
    if given_kind is not None and given_kind != recorded.kind:
        raise zr.ResultFileError(
            f"--boundary={given_kind}, but {where} ran with --boundary="
            f"{recorded.kind} (its result files say so; leave the option out)")
    if (given_cells is not None and recorded.kind == "pml"
            and given_cells != recorded.cells):
        raise zr.ResultFileError(
            f"--pml-cells={given_cells}, but {where} ran with --pml-cells="
            f"{recorded.cells} (its result files say so; leave the option out)")
    if given_cells is not None and recorded.kind != "pml":
        raise zr.ResultFileError(
            f"--pml-cells={given_cells}, but {where} ran with the damping "
            "bands (its result files say so; leave the option out)")
    return recorded

IN_PER_S = 0.0254  # m/s
# Lines of constant peak velocity (in/s) of the general-machinery
# vibration-severity chart, and the names of the zones between them.
SEVERITY_LINES_IN_S = (0.005, 0.01, 0.02, 0.04, 0.08, 0.16, 0.315, 0.63)
SEVERITY_ZONES = ("extremely smooth", "very smooth", "smooth", "very good",
                  "good", "fair", "slightly rough", "rough", "very rough")


def zone_name(zone, lang="en"):
    """The name of a zone of the severity chart in the language asked (the
    English name is the zone's own, as the tables and the JSON write it)."""
    if zone is None:
        return zone
    return msg.text("zone." + zone, lang)


# The fit tapers its window and takes the creep's curvature as well only
# over this many load periods at least: over fewer, a parabola and the taper's
# own curve look too much like a cosine at the load frequency (the variance
# of a and b grows 50 times over one period, 2.3 times over this many). The
# halves of a window of four periods hold just under two.
TAPER_PERIODS = 1.75


def harmonic_fit(nt, values, fr):
    """Least-squares fit of values ~ a cos(w t) + b sin(w t) + c + d s + e s^2
    at the load frequency fr, t = nt dt, s the time from the middle of the
    samples, each sample's squared residual weighted by a Hann taper over
    the window (sin^2, positive at the first and last samples); over fewer
    than TAPER_PERIODS periods, equal weights and no e s^2. Returns (X, c)
    with the complex amplitude X = a - i b, so that the fitted oscillation is
    Re(X exp(i w t)), and the mean c.

    The drift terms are there because the settlement under the dead load is
    still creeping after the amplitude ramp: on the smallest grid the
    surface moves down at 4e-5 m/s on average while it oscillates at 9e-6
    m/s, and a fit with a constant alone puts part of that drift into a and
    b (a stiffness of the wrong sign, and one that changes with Qe). The
    creep is not a line, though, and at the low frequencies, where the load
    of a rotating machine is small, it is many times the oscillation: it
    dies away exponentially, and the dead load's ramp leaves the site
    ringing slowly besides. A line and equal weights leaked it into a and b
    (3 % and 3 degrees at 3 Hz on the coarse layered example, 18 % on a
    half-space, whose settlement never ends), and more polynomial terms
    alone do not take it out: the ringing's spectrum reaches up to the load
    frequency. The taper's leakage falls off as the cube of the distance in
    frequency instead of its first power, and it weights the middle of the
    window, where the dying motion is smaller than at its start; the
    parabola takes the curvature of an exponential creep. A steady
    oscillation is fitted exactly whatever the weights."""
    nt = np.asarray(nt, dtype=float)
    values = np.asarray(values, dtype=float)
    theta = (2.0 * math.pi * fr * STEP_SECONDS) * nt
    span = max(nt[-1] - nt[0], 1.0) if nt.size else 1.0
    drift = (nt - 0.5 * (nt[0] + nt[-1])) / span if nt.size else nt
    columns = [np.cos(theta), np.sin(theta), np.ones_like(theta), drift]
    if nt.size > 1 and span * STEP_SECONDS * fr >= TAPER_PERIODS:
        # less its mean over the samples, so that c stays the fitted
        # drift's mean over the window (the design's static stiffness
        # divides the dead load by it)
        columns.append(drift * drift - np.mean(drift * drift))
        # sin(pi u) on the rows is sin^2 on the squared residuals; u runs
        # from one sample spacing before the first to one after the last,
        # so that every sample counts.
        spacing = span / (nt.size - 1)
        taper = np.sin(math.pi * (nt - nt[0] + spacing) / (span + 2.0 * spacing))
    else:
        taper = np.ones_like(theta)
    basis = np.column_stack(columns) * taper[:, None]
    (a, b, c, *_), *_ = np.linalg.lstsq(basis, values * taper, rcond=None)
    return complex(a, -b), float(c)


def relative_change(first, second):
    """|first - second| over the larger of the two (0 when both are 0)."""
    larger = max(first, second)
    return abs(first - second) / larger if larger > 0.0 else 0.0


def phase_deg(response, reference):
    """Phase of `response` relative to `reference`, degrees in (-180, 180]."""
    angle = math.degrees(np.angle(response / reference)) if reference else math.nan
    return 180.0 if angle == -180.0 else angle


@dataclasses.dataclass
class SteadyResponse:
    fr: float  # load frequency of the run, Hz
    first_step: int  # first and last step of the window
    last_step: int
    periods: float  # load periods the window spans
    force: complex  # Sz(nD,1): the load stress, compression positive
    Vz: complex  # surface vertical velocity under the centre, m/s
    Sz41: complex  # vertical stress of row 41, compression positive
    Vz_halves: float  # relative change of the |Vz| fits of the two halves
    Sz41_halves: float

    @property
    def omega(self):
        return 2.0 * math.pi * self.fr

    @property
    def uz(self):
        """Complex displacement amplitude under the centre, m: Vz / (i w)."""
        return self.Vz / (1j * self.omega)

    @property
    def steady(self):
        return self.periods >= MIN_PERIODS and self.Vz_halves <= HALVES_TOLERANCE

    def unsteadiness(self, lang="en"):
        """Why the window is not steady, or None when it is."""
        if self.periods < MIN_PERIODS:
            return msg.text("analysis.few_periods", lang, periods=self.periods,
                            least=MIN_PERIODS)
        if self.Vz_halves > HALVES_TOLERANCE:
            return msg.text("analysis.halves", lang, percent=100 * self.Vz_halves)
        return None

def steady_response(history, fr=None, after_step=zr.STEADY_AFTER_STEP):
    """The response at the load frequency over the samples after the
    amplitude ramp (steps beyond `after_step` to the end of the file),
    fitted whole and by halves. None when fewer than four samples lie there
    or the frequency is not a positive finite number."""
    fr = history.params["fr"] if fr is None else fr
    late = np.asarray(history.nt) > after_step
    nt = np.asarray(history.nt)[late]
    if nt.size < 4 or not (math.isfinite(fr) and fr > 0.0):
        return None
    columns = {name: np.asarray(getattr(history, name))[late]
               for name in ("Sz1", "Vz1", "Sz41")}
    whole = {name: harmonic_fit(nt, v, fr)[0] for name, v in columns.items()}
    half = nt.size // 2

    def halves(name):
        v = columns[name]
        first = abs(harmonic_fit(nt[:half], v[:half], fr)[0])
        second = abs(harmonic_fit(nt[half:], v[half:], fr)[0])
        return relative_change(first, second)

    return SteadyResponse(
        fr=fr, first_step=int(nt[0]), last_step=int(nt[-1]),
        periods=(nt[-1] - nt[0]) * STEP_SECONDS * fr,
        force=whole["Sz1"], Vz=whole["Vz1"], Sz41=whole["Sz41"],
        Vz_halves=halves("Vz1"), Sz41_halves=halves("Sz41"))


def loaded_width(params):
    """Width of the loaded columns, 2 nB dx (m); None without a grid."""
    grid = zr.grid_of(params)
    return None if grid is None else 2 * grid.nB * params["dx"]


@dataclasses.dataclass
class Stiffness:
    K: complex  # force per metre over displacement, N/m per m of footing
    omega: float

    @property
    def stiffness(self):
        """Re K, N/m per m."""
        return self.K.real

    @property
    def damping(self):
        """Im K / omega, N s/m per m."""
        return self.K.imag / self.omega

    @property
    def loss_angle_deg(self):
        return math.degrees(math.atan2(self.K.imag, self.K.real))


def dynamic_stiffness(force_per_metre, uz, fr):
    """K = F / u of complex amplitudes, F in N per m of footing, u in m."""
    omega = 2.0 * math.pi * fr
    K = force_per_metre / uz if uz else complex(math.nan, math.nan)
    return Stiffness(K, omega)


def severity_zone(peak_velocity):
    """The zone of the vibration-severity chart of a peak velocity (m/s);
    a velocity on a line belongs to the zone above it."""
    if not math.isfinite(peak_velocity):
        return None
    in_s = abs(peak_velocity) / IN_PER_S
    return SEVERITY_ZONES[sum(1 for line in SEVERITY_LINES_IN_S if in_s >= line)]


def local_maxima(values):
    """Indices of the interior local maxima of a curve: higher than the
    point before, and not lower than the one after (the first point of a
    flat top). The ends are not peaks: the curve may rise beyond them."""
    v = [float(x) for x in values]
    peaks = []
    for k in range(1, len(v) - 1):
        if not v[k] > v[k - 1]:
            continue
        j = k
        while j + 1 < len(v) and v[j + 1] == v[k]:
            j += 1
        if j + 1 < len(v) and v[j + 1] < v[k]:
            peaks.append(k)
    return peaks


def interpolate(x, xs, ys):
    """Linear interpolation of the curve (xs increasing) at x; None outside."""
    if not xs or x < xs[0] or x > xs[-1]:
        return None
    return float(np.interp(x, xs, ys))


HISTORY_COLUMNS = (("Sz1", "Sz(nD,1)"), ("Vx1", "Vx(nD,1)"), ("Vz1", "Vz(nD,1)"),
                   ("Sz41", "Sz(nD,41)"), ("dS", "Asentamiento(nD,41)"))


def non_finite(history):
    """Text naming the first sample of the history with a value that is not
    finite (and the column), or the total or maximum that is not; None when
    everything is finite."""
    table = np.column_stack([getattr(history, name) for name, _ in HISTORY_COLUMNS])
    bad = ~np.isfinite(table)
    if bad.any():
        row = int(np.argmax(bad.any(axis=1)))
        column = int(np.argmax(bad[row]))
        value = table[row, column]
        return (f"not finite from step {int(history.nt[row])} on "
                f"({HISTORY_COLUMNS[column][1]} = {value})")
    for what, value in (("the total settlement", history.total_settlement),
                        ("the maximum of Sz", history.max_Sz),
                        ("the maximum of V", history.max_V)):
        if not math.isfinite(value):
            return f"{what} is not finite ({value})"
    return None


# Units of the sixteen echoed parameters, in the program's own use of them:
# the two loads are written into the surface row as stresses.
PARAM_UNITS = {
    "B": "m", "Lx": "m", "Lz": "m", "H_1": "m", "dx": "m", "dz": "m", "dt": "s",
    "ro_1": "kg/m3", "E_1": "N/m2", "v_1": "", "ro_2": "kg/m3", "E_2": "N/m2",
    "v_2": "", "Qe": "N/m2", "fr": "Hz", "Q0": "N/m2",
}


def single_text(value):
    """A value of the echo with the digits its single precision carries:
    the shortest decimal that reads back as the same single (1e-05 for the
    echoed 9.9999997E-06)."""
    single = np.float32(value)
    if not np.isfinite(single):
        return str(single)
    return np.format_float_positional(single, unique=True, trim="-") if (
        single == 0 or 1e-4 <= abs(single) < 1e8) else np.format_float_scientific(
        single, unique=True, trim="-")


def parameter_lines(params, input_name=None, varying=(),
                    vary_note="(this run's; each row has its own)"):
    """The case in text lines: the sixteen parameters (those that vary from
    row to row marked with `vary_note`) and the grid numbers derived from
    them."""
    lines = [f"input: {input_name}"] if input_name else []
    for short, _ in zr.ECHO_LABELS:
        unit = PARAM_UNITS[short]
        text = f"{short} = {single_text(params[short])}" + (f" {unit}" if unit else "")
        if short in varying:
            text += " " + vary_note
        lines.append(text)
    grid = zr.grid_of(params)
    if grid:
        width = 2 * grid.nB * params["dx"]
        lines.append(f"grid: nx = {grid.nx}, nz = {grid.nz}, nB = {grid.nB}, "
                     f"nD = {grid.nD}; loaded width 2 nB dx = "
                     f"{single_text(np.float32(2 * grid.nB) * np.float32(params['dx']))} m; "
                     f"row 41 at depth 40 dz = {40 * params['dz']:.6g} m")
    return lines


def read_run(run_dir):
    """The three result files of a finished run; ResultFileError when one
    is missing, cut short, or holds a value that is not finite (a run that
    went unstable: its figures would show a spike and empty axes)."""
    if not os.path.isdir(run_dir):
        raise zr.ResultFileError(f"{run_dir}: not a directory")
    paths = [os.path.join(run_dir, name)
             for name in (zr.SETTLEMENT_FILE, zr.HISTORY_FILE, zr.POINTS_FILE)]
    settlement = zr.read_settlement(paths[0])
    history = zr.read_history(paths[1])
    points = zr.read_points(paths[2])
    why = zr.unusable_echo(history.params)
    if why:
        raise zr.ResultFileError(f"{paths[1]}: {why}")
    bad = non_finite(history)
    if bad:
        raise zr.ResultFileError(f"{paths[1]}: {bad}")
    first = first_bad(settlement.settlement)
    if first is not None:
        raise zr.ResultFileError(
            f"{paths[0]}: not finite from column {int(settlement.column[first])} "
            f"on ({settlement.settlement[first]})")
    first = first_bad(points.Sz)
    if first is not None:
        raise zr.ResultFileError(
            f"{paths[2]}: not finite at x = {points.X[first]:g} m, "
            f"z = {points.Z[first]:g} m ({points.Sz[first]})")
    check_one_run(paths, (settlement, history, points))
    return settlement, history, points


FOOTING_COLUMNS = ("displacement", "velocity", "reaction", "force")


def read_rigid_run(run_dir):
    """The four result files of a finished run of the rigid footing (read_run
    and zapataRigida.txt); ResultFileError when the footing's file is
    missing, cut short, not finite, or not from the run of the other
    three (another echo or options, records short of the run's last step)."""
    settlement, history, points = read_run(run_dir)
    path = os.path.join(run_dir, zr.FOOTING_FILE)
    footing = zr.read_footing(path)
    table = np.column_stack([getattr(footing, name) for name in FOOTING_COLUMNS])
    bad = ~np.isfinite(table)
    if bad.any():
        row = int(np.argmax(bad.any(axis=1)))
        column = FOOTING_COLUMNS[int(np.argmax(bad[row]))]
        raise zr.ResultFileError(f"{path}: not finite from step "
                                 f"{int(footing.nt[row])} on ({column})")
    if _echo_key(footing) != _echo_key(history) or footing.options != history.options:
        raise zr.ResultFileError(f"{path}: not from the run of {zr.HISTORY_FILE}: "
                                 "the parameter echoes or the options differ")
    if not len(footing.nt) or footing.nt[-1] != history.nt[-1]:
        last = int(footing.nt[-1]) if len(footing.nt) else 0
        raise zr.ResultFileError(f"{path}: its records end at step {last}, the "
                                 f"history's at step {int(history.nt[-1])}")
    return settlement, history, points, footing


def _echo_key(result):
    return tuple(repr(result.params[short]) for short, _ in zr.ECHO_LABELS)


def check_one_run(paths, results):
    """Refuses (ResultFileError) three result files that do not come from
    one run: their parameter echoes or recorded options differ, the two
    totals differ, the settlement of the centre column is not that total
    (the program prints the one number in both places, whichever the
    settlement rule, so that a set mixed of the two rules is told apart
    although --settlement=specified leaves no line), or the history does not
    hold the steps the run made."""
    names = [os.path.basename(p) for p in paths]
    first = results[0]
    for path, name, result in zip(paths[1:], names[1:], results[1:]):
        if _echo_key(result) != _echo_key(first):
            differ = [short for short, _ in zr.ECHO_LABELS
                      if repr(result.params[short]) != repr(first.params[short])]
            raise zr.ResultFileError(
                f"{path}: not from the run of {names[0]}: the parameter echoes "
                "differ (" + ", ".join(
                    f"{k} = {first.params[k]:g} and {result.params[k]:g}"
                    for k in differ[:3]) + ")")
        if result.options != first.options:
            raise zr.ResultFileError(
                f"{path}: not from the run of {names[0]}: the options differ "
                f"({' '.join(first.options) or 'none'} and "
                f"{' '.join(result.options) or 'none'})")
    history, points = results[1], results[2]
    if repr(history.total_settlement) != repr(points.total_settlement):
        raise zr.ResultFileError(
            f"{paths[2]}: not from the run of {names[1]}: the total settlements "
            f"differ ({history.total_settlement:g} and {points.total_settlement:g} m)")
    settlement, centre = results[0], zr.grid_of(history.params).nD
    at_centre = settlement.settlement[settlement.column == centre]
    if len(at_centre) and repr(float(at_centre[0])) != repr(float(history.total_settlement)):
        raise zr.ResultFileError(
            f"{paths[0]}: not from the run of {names[1]}: the settlement of column "
            f"{centre}, {float(at_centre[0]):g} m, is not the total "
            f"{history.total_settlement:g} m of {names[1]} (the files of two settlement "
            "rules, or of two runs)")
    steps = zr.run_steps(history.options)
    expected = zr.last_sample_step(steps)
    if not len(history.nt):
        raise zr.ResultFileError(f"{paths[1]}: holds no samples of the history")
    last = int(history.nt[-1])
    if last != expected:
        raise zr.ResultFileError(
            f"{paths[1]}: its samples end at step {last}, but the run made "
            f"{steps} steps (the last sample is step {expected})")


def first_bad(values):
    bad = ~np.isfinite(values)
    return int(np.argmax(bad)) if bad.any() else None
