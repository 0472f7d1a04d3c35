"""The collect step of a frequency sweep: from the finished run directories
to sweep.csv, the summary and sweep.png.

    collect(runs, out_dir, ...) -> exit status

`runs` is a list of SweepRun, one per analysis, whatever ran them (here, on
other hosts, in a batch job). Every run directory must hold the input the
sweep would give it: a directory prepared from another input is refused
before anything is read. A run that failed, left no readable history or
holds a non-finite value is a failure, named on one line of stderr, and
left out of the table and the figure; the exit status is then 1.
"""

import csv
import dataclasses
import decimal
import os
import sys

from . import analysis as za
from . import answers as zans
from . import edgecheck as ze
from . import figures as zf
from . import files
from . import messages as msg
from . import program_warnings as zw
from . import reports as zp
from . import results as zr
from . import transient as zt

CSV_NAME = "sweep.csv"
JSON_NAME = "sweep.json"
PNG_NAME = "sweep.png"
# zapata's exit status for a run that went to its end with results that are
# not finite (its files written).
NOT_FINITE_STATUS = 3


@dataclasses.dataclass
class SweepRun:
    fr: str  # frequency of the run, Hz, as given to the program
    run_dir: str
    input: bytes  # the answers the run must have been given
    # Other answers varied from run to run (zapata-sweep --vary): short name
    # to the text given, in the order of the answers.
    values: dict = dataclasses.field(default_factory=dict)
    # The answers of `input` that are plain numbers (short name to Decimal),
    # which the run's parameter echo must hold.
    expected: dict = dataclasses.field(default_factory=dict)
    # The program's options for the run, which its files must record.
    options: tuple = ()
    # A run with a second layer, whose answer against that of the run of the
    # same values and fr is the edge error (zapata.edgecheck).
    edge_check: bool = False
    # The load history its options name (zapata --load-history), which the
    # run's directory holds beside its input; empty for none.
    history: bytes = b""

    @property
    def label(self):
        """How a line names the run: "E_1 = 1e8, fr = 4"."""
        return ", ".join(f"{n} = {v}" for n, v in self.values.items()) + (
            ", " if self.values else "") + f"fr = {self.fr}" + (
            ", edge check" if self.edge_check else "")


@dataclasses.dataclass
class PulseRun(SweepRun):
    """The run of a sweep by the transient method: the input without its
    dead load under the Ricker pulse of centre FC from t = 0 (its history),
    answering for the frequencies of the pulse's band."""
    pulse: str = ""  # FC, Hz, as given to the program
    band: tuple = ()  # the sweep's frequencies it answers for, as texts
    amplitudes: tuple = ()  # the load amplitude at each of them, N/m2

    @property
    def label(self):
        return f"pulse of {self.pulse} Hz" + (", edge check" if self.edge_check else "")


@dataclasses.dataclass
class SweepRow:
    fr_text: str
    params: dict  # the run's parameter echo
    response: za.SteadyResponse
    width: float  # loaded width 2 nB dx, m
    values: dict = dataclasses.field(default_factory=dict)  # as its SweepRun's
    edge_check: bool = False  # as its SweepRun's
    edges: za.Edges = za.DAMPING  # what its files record of the edges
    edge: ze.EdgeError = None  # how far the answer moves with the edges; None: not known
    grid: ze.GridError = None  # how far it may move with the grid's shift; None: not known

    @property
    def trustworthy(self):
        """Steady, and the edges and the grid move the answer by no more
        than the tolerances (where that is known)."""
        return (self.response.steady and (self.edge is None or self.edge.within)
                and (self.grid is None or self.grid.within))

    @property
    def fr(self):
        return self.response.fr

    @property
    def force(self):
        """Complex force amplitude per metre of footing, N/m."""
        return self.response.force * self.width

    @property
    def uz_mm(self):
        return abs(self.response.uz) * 1.0e3

    @property
    def vz_mm_s(self):
        return abs(self.response.Vz) * 1.0e3

    @property
    def stiffness(self):
        return za.dynamic_stiffness(self.force, self.response.uz, self.fr)

    @property
    def zone(self):
        return za.severity_zone(abs(self.response.Vz))


# Each column: header (name and unit) and the value of a row. The echoed Qe
# with the digits its single precision carries; the fitted numbers, which
# come from single-precision samples, to six digits.
COLUMNS = (
    ("fr[Hz]", lambda r: r.fr_text),
    ("Qe[N/m2]", lambda r: za.single_text(r.params["Qe"])),
    ("F[N/m]", lambda r: f"{abs(r.force):.6g}"),
    ("periods", lambda r: f"{r.response.periods:.4g}"),
    ("steady[0/1]", lambda r: "1" if r.trustworthy else "0"),
    ("uz_amp[mm]", lambda r: f"{r.uz_mm:.6g}"),
    ("uz_phase[deg]", lambda r: f"{za.phase_deg(r.response.uz, r.response.force):.2f}"),
    ("vz_amp[mm/s]", lambda r: f"{r.vz_mm_s:.6g}"),
    ("Sz41_amp[N/m2]", lambda r: f"{abs(r.response.Sz41):.6g}"),
    ("Sz41_phase[deg]",
     lambda r: f"{za.phase_deg(r.response.Sz41, r.response.force):.2f}"),
    ("Vz_halves[%]", lambda r: f"{100.0 * r.response.Vz_halves:.3g}"),
    ("Sz41_halves[%]", lambda r: f"{100.0 * r.response.Sz41_halves:.3g}"),
    ("K_re[N/m per m]", lambda r: f"{r.stiffness.stiffness:.6g}"),
    ("c[N s/m per m]", lambda r: f"{r.stiffness.damping:.6g}"),
    ("loss_angle[deg]", lambda r: f"{r.stiffness.loss_angle_deg:.2f}"),
    ("zone", lambda r: r.zone or ""),
    ("edge_amp[%]", lambda r: f"{r.edge.amplitude_percent:.3g}" if r.edge else ""),
    ("edge_phase[deg]", lambda r: f"{r.edge.phase_deg:.2f}" if r.edge else ""),
    ("edge_measured[0/1]", lambda r: ("1" if r.edge.measured else "0") if r.edge else ""),
    ("grid_amp[%]", lambda r: f"{r.grid.amplitude_percent:.3g}" if r.grid else ""),
    ("grid_phase[deg]", lambda r: f"{r.grid.phase_deg:.2f}" if r.grid else ""),
)
CSV_HEADER = ",".join(name for name, _ in COLUMNS)

def csv_comments(params, input_name, varying, edges=za.DAMPING):
    lines = za.parameter_lines(params, input_name, varying) if params else []
    lines += [
        "phases are those of the response relative to the force, negative "
        "when it lags; uz and vz under the centre of the footing",
        f"steady: 1 when the window after step {zr.STEADY_AFTER_STEP} holds at "
        f"least {za.MIN_PERIODS:g} periods and the fits of its two halves "
        f"differ by at most {100 * za.HALVES_TOLERANCE:g} % (Vz), and the edge "
        f"error is at most {ze.EDGE_TOLERANCE_PERCENT:g} % and "
        f"{ze.EDGE_TOLERANCE_DEG:g} degrees; the *_halves columns give that difference",
        "edge error: how much uz (amplitude, phase) moves in a run with a layer "
        "half as thick again, at the frequencies marked edge_measured = 1; "
        "between them the larger of the two neighbours'",
        "grid error: the steeper slope of ln|uz| and of its phase against ln fr to a "
        "neighbouring row times the shift in frequency the grid makes (dz / (2 H_1) "
        "on two strata, and the slowest shear wave's dispersion); a row beyond "
        f"{ze.EDGE_TOLERANCE_PERCENT:g} % or {ze.EDGE_TOLERANCE_DEG:g} degrees is not "
        "called steady",
        "K = F / u per metre of footing, F = load stress x loaded width; "
        "c = Im K / omega; zone of the peak velocity on the general-machinery "
        "vibration-severity chart",
        edges.note(),
    ]
    return ["# " + line for line in lines]


def write_csv(path, rows, params=None, input_name=None, varying=("fr",),
              edges=za.DAMPING, varied=()):
    """The table, with a first column for each answer in `varied` (the
    answers varied besides fr) holding the value each run was given."""
    headers, cells = csv_table(rows, varied)
    # The input's name as the user gave it may hold a line end or a comma:
    # escaped in its comment line, quoted where it is a field.
    name = files.one_line(input_name) if input_name else input_name
    with files.replaced(path, "w", newline="") as f:
        for line in csv_comments(params, name, varying, edges):
            f.write(line + "\n")
        table = csv.writer(f, lineterminator="\n")
        table.writerow(headers)
        table.writerows(cells)


def csv_table(rows, varied=()):
    """The table's headers and the texts of its cells, row by row: what
    sweep.csv holds and its JSON repeats."""
    headers = [f"{n}[{za.PARAM_UNITS[n]}]" if za.PARAM_UNITS[n] else n
               for n in varied] + [name for name, _ in COLUMNS]
    cells = [[row.values[n] for n in varied] + [value(row) for _, value in COLUMNS]
             for row in rows]
    return headers, cells


def write_json(path, runs, rows, failed, params, input_name, edges, varied,
               summary, project=None, case=None, tool_options=None):
    """sweep.json: the table's rows keyed by name and unit, the failed runs,
    the summary, the case and the options."""
    answer = zans.envelope("zapata-sweep", input_name, project, case,
                           runs[0].options if runs else (), tool_options, params,
                           edges, zr.warning_lines(runs))
    headers, cells = csv_table(rows, varied)
    answer["rows"] = zans.csv_rows(headers, cells)
    answer["failed"] = [{"run": run.label, "why": why} for run, why in failed]
    answer["summary"] = summary
    return zans.write_json(path, answer)


def error_line(run_dir, code):
    """What to report of a failed run: its own error line if it left one."""
    line = zr.stderr_line(run_dir)
    if line:
        return line
    if code is None:
        return "the run did not report back"
    return f"exit status {code}"


def foreign_runs(runs):
    """(run, reason) for every run directory that does not hold the input
    the sweep would give it."""
    foreign = []
    for run in runs:
        path = os.path.join(run.run_dir, zr.RUN_INPUT)
        try:
            held = files.read_bytes(path, follow=False)
        except FileNotFoundError:
            foreign.append((run, f"{path}: not prepared (no {zr.RUN_INPUT})"))
            continue
        except OSError as e:
            foreign.append((run, f"{path}: {e.strerror}"))
            continue
        if held != run.input:
            foreign.append((run, f"{path} differs from the input given: the "
                                 "directory was prepared for another case"))
    return foreign


def stale_history(run, history):
    """Why a history is not the one the sweep gave `run` (an earlier run, a
    copy from another directory), or None: its echo must hold the answers
    of the run's input, its recorded options the run's options, and its
    samples the steps those options make."""
    import numpy as np

    for short, value in run.expected.items():
        single = np.float32(float(value))
        echoed = history.params[short]
        # One unit in the last place: the program reads the decimal text.
        if not abs(echoed - float(single)) <= float(np.spacing(abs(single))):
            return (f"its echo holds {short} = {echoed:g}, the input "
                    f"{format(value.normalize(), 'f')}")
    if not zr.options_of_command(history.options, run.options):
        return (f"it ran with {' '.join(history.options) or 'no options'}, the "
                f"sweep gives {' '.join(run.options) or 'none'}")
    steps = zr.run_steps(history.options)
    last = int(history.nt[-1]) if len(history.nt) else 0
    if last != zr.last_sample_step(steps):
        return f"its samples end at step {last} of {steps}"
    return None


def read_run(run, code):
    """(SweepRow, None) of a finished run, or (None, why it failed). A run
    whose results are not finite (zapata's exit status 3) is a failure named
    by its first sample that is not finite."""
    if code not in (0, NOT_FINITE_STATUS):
        return None, error_line(run.run_dir, code)
    path = os.path.join(run.run_dir, zr.HISTORY_FILE)
    try:
        history = zr.read_history(path)
    except zr.ResultFileError as e:
        # Collected from elsewhere, a run that failed has no history but
        # may have left its own error line.
        return None, zr.stderr_line(run.run_dir) or str(e)
    why = zr.unusable_echo(history.params)
    if why:
        return None, f"{path}: {why}"
    stale = stale_history(run, history)
    if stale:
        return None, f"{path}: not the run of this sweep: {stale}"
    bad = za.non_finite(history)
    if bad:
        return None, f"{path}: {bad}"
    if code == NOT_FINITE_STATUS:
        return None, (f"exit status {code}: the settlements or the stresses of "
                      "the result files are not finite")
    response = za.steady_response(history)
    if response is None:
        return None, (f"{path}: no samples after step {zr.STEADY_AFTER_STEP} "
                      "(the amplitude ramp) to fit")
    width = za.loaded_width(history.params)
    if not width:
        return None, f"{path}: no column is loaded (B / dx below 2)"
    return SweepRow(run.fr, history.params, response, width, run.values,
                    run.edge_check, za.edges_of_run(history.options)), None


def attach_edge_errors(rows, checks):
    """Each row's edge error, from the check rows of its case (same values,
    same fr): measured where there is one, the larger neighbour's between."""
    by_case = {}
    for row in rows:
        by_case.setdefault(value_key(row.values), []).append(row)
    checked = {}
    for check in checks:
        checked.setdefault(value_key(check.values), {})[check.fr_text] = check.response.uz
    for key, case_rows in by_case.items():
        case_rows.sort(key=lambda r: r.fr)
        found = checked.get(key, {})
        if not found:
            continue
        errors = ze.edge_errors([r.fr_text for r in case_rows],
                                [r.response.uz for r in case_rows], found)
        for row, error in zip(case_rows, errors):
            row.edge = error


def attach_grid_errors(rows):
    """Each row's grid error, from its case's rows (same values) in order
    of frequency (zapata.edgecheck.grid_errors)."""
    by_case = {}
    for row in rows:
        by_case.setdefault(value_key(row.values), []).append(row)
    for case_rows in by_case.values():
        case_rows.sort(key=lambda r: r.fr)
        errors = ze.grid_errors([r.fr for r in case_rows],
                                [r.response.uz / r.response.force for r in case_rows],
                                case_rows[0].params)
        for row, error in zip(case_rows, errors):
            row.grid = error


def read_pulse_run(run, code):
    """(rows, None) of a finished run of the transient method, one SweepRow
    for each frequency of its band, or (None, why it failed). The response
    at f under a harmonic load of amplitude Q is Q times the transfer
    functions of Vz and Sz41 to the load (zapata.transient), each sample at
    the step it belongs to as the harmonic fits take them. Without dead load
    the percentages are 0/0 once the pulse is over: exit status 3 with a
    finite history is the run's end."""
    if code not in (0, NOT_FINITE_STATUS):
        return None, error_line(run.run_dir, code)
    path = os.path.join(run.run_dir, zr.HISTORY_FILE)
    try:
        history = zr.read_history(path)
    except zr.ResultFileError as e:
        return None, zr.stderr_line(run.run_dir) or str(e)
    stale = stale_history(run, history)
    if stale:
        return None, f"{path}: not the run of this sweep: {stale}"
    bad = za.non_finite(history)
    if bad:
        return None, f"{path}: {bad}"
    width = za.loaded_width(history.params)
    if not width:
        return None, f"{path}: no column is loaded (B / dx below 2)"
    t = history.nt * zr.STEP_SECONDS
    f = [float(text) for text in run.band]
    try:
        vz = zt.transfer_function((t, history.Sz1), (t, history.Vz1), f)
        sz41 = zt.transfer_function((t, history.Sz1), (t, history.Sz41), f)
    except zt.TransientError as e:
        return None, f"{path}: {e}"
    rows = []
    span = (history.nt[-1] - history.nt[0]) * zr.STEP_SECONDS
    for k, text in enumerate(run.band):
        q = float(run.amplitudes[k])
        params = dict(history.params, fr=f[k], Qe=q)
        response = za.SteadyResponse(
            fr=f[k], first_step=int(history.nt[0]), last_step=int(history.nt[-1]),
            periods=span * f[k], force=complex(q), Vz=complex(vz.H[k] * q),
            Sz41=complex(sz41.H[k] * q), Vz_halves=0.0, Sz41_halves=0.0)
        rows.append(SweepRow(text, params, response, width, {}, run.edge_check,
                             za.edges_of_run(history.options)))
    return rows, None


def value_key(values):
    """The values of the answers varied besides fr, in numbers to sort by."""
    return tuple(decimal.Decimal(v) for v in values.values())


@dataclasses.dataclass
class Case:
    """The runs of one combination of the answers varied besides fr: one
    response curve against fr."""
    values: dict
    runs: list
    rows: list
    failed: list  # (run, why)

    @property
    def title(self):
        return ", ".join(f"{n} = {v}" for n, v in self.values.items())

    def name(self, file_name):
        """sweep.png, or sweep_E_1_1e8.png for the case E_1 = 1e8."""
        if not self.values:
            return file_name
        stem, ext = os.path.splitext(file_name)
        return stem + "".join(f"_{n}_{v}" for n, v in self.values.items()) + ext


def cases(runs, rows, failed):
    """The sweep split into its cases, in increasing order of their values;
    a single case when only fr varies."""
    by_key = {}
    for run in runs:
        by_key.setdefault(value_key(run.values), Case(run.values, [], [], []))
    for run in runs:
        by_key[value_key(run.values)].runs.append(run)
    for row in rows:
        by_key[value_key(row.values)].rows.append(row)
    for run, why in failed:
        by_key[value_key(run.values)].failed.append((run, why))
    return [by_key[k] for k in sorted(by_key)]


@dataclasses.dataclass
class OperatingPoint:
    fr: float
    uz_mm: float
    vz_mm_s: float
    Sz41: float
    between: tuple  # (lower, upper) swept frequencies, equal when swept

    @property
    def zone(self):
        return za.severity_zone(self.vz_mm_s * 1.0e-3)


def operating_point(rows, fr):
    """Amplitudes at the operating frequency, interpolated linearly between
    the swept ones around it; None outside the swept range."""
    xs = [r.fr for r in rows]
    if not rows or fr is None or not xs[0] <= fr <= xs[-1]:
        return None
    values = [za.interpolate(fr, xs, [f(r) for r in rows])
              for f in (lambda r: r.uz_mm, lambda r: r.vz_mm_s,
                        lambda r: abs(r.response.Sz41))]
    lower = max(x for x in xs if x <= fr)
    upper = min(x for x in xs if x >= fr)
    return OperatingPoint(fr, *values, (lower, upper))


def summary_lines(rows, operating_fr, edges=za.DAMPING, lang="en"):
    """What the sweep found, as text lines: for the damping bands the box
    caveat first, then the frequencies that are not steady, the peaks of the
    displacement curve, the operating point."""
    lines = [msg.text("sweep.note", lang) + edges.note(lang)] if edges.kind == "damping" else []
    for r in rows:
        why = r.response.unsteadiness(lang)
        if why:
            lines.append(msg.text("sweep.not_steady", lang, fr=r.fr_text, why=why))
        if r.edge is not None and not r.edge.within:
            lines.append(msg.text("sweep.edge_untrustworthy", lang, fr=r.fr_text,
                                  error=r.edge.text(lang),
                                  percent=ze.EDGE_TOLERANCE_PERCENT,
                                  degrees=ze.EDGE_TOLERANCE_DEG))
        if r.grid is not None and not r.grid.within:
            lines.append(msg.text("sweep.grid_untrustworthy", lang, fr=r.fr_text,
                                  error=r.grid.text(lang),
                                  percent=ze.EDGE_TOLERANCE_PERCENT,
                                  degrees=ze.EDGE_TOLERANCE_DEG))
    lines += edge_summary(rows, lang)
    lines += grid_summary(rows, lang)
    peaks = za.local_maxima([r.uz_mm for r in rows])
    if peaks:
        lines.append(msg.text("sweep.peaks", lang, peaks=", ".join(
            f"{rows[k].fr_text} Hz ({rows[k].uz_mm:.4g} mm)" for k in peaks)))
    else:
        lines.append(msg.text("sweep.no_peak", lang))
    # On a grid of 41 rows, row 41 is the bottom one: rounding noise there.
    noise = zf.row41_is_bottom(rows[0].params) if rows else False
    if operating_fr is not None:
        point = operating_point(rows, operating_fr)
        if point is None:
            lines.append(msg.text("sweep.operating_outside", lang, f=operating_fr))
        else:
            lo, hi = point.between
            lines.append(msg.text(
                "sweep.operating", lang, f=operating_fr,
                where="" if lo == hi else msg.text("sweep.between", lang, lo=lo, hi=hi),
                uz=point.uz_mm, vz=point.vz_mm_s,
                stress="" if noise else f", Sz41 = {point.Sz41:.4g} N/m2",
                zone=za.zone_name(point.zone, lang)))
    if edges.kind != "damping":
        lines.append(msg.text("sweep.note", lang) + edges.note(lang))
    return lines


def edge_summary(rows, lang="en"):
    """One line on the edge error of the rows: the largest, how many rows it
    leaves untrustworthy, or that it was not measured."""
    known = [r.edge for r in rows if r.edge is not None]
    if not known:
        if rows and rows[0].edges.kind == "pml":
            return [msg.text("sweep.edge_not_measured", lang)]
        return []
    bad = sum(1 for e in known if not e.within)
    amp = max(e.amplitude_percent for e in known)
    phase = max(e.phase_deg for e in known)
    measured = sum(1 for e in known if e.measured)
    verdict = (msg.text("sweep.edge_bad", lang, bad=bad, n=len(rows)) if bad
               else msg.text("sweep.edge_within", lang))
    return [msg.text("sweep.edge_error", lang, amplitude=amp, phase=phase, measured=measured,
                     n=len(rows), verdict=verdict)]


def grid_summary(rows, lang="en"):
    """One line on the grid error of the rows: the largest and how many
    rows it leaves untrustworthy."""
    known = [r.grid for r in rows if r.grid is not None]
    if not known:
        return []
    bad = sum(1 for e in known if not e.within)
    verdict = (msg.text("sweep.grid_bad", lang, bad=bad, n=len(rows)) if bad
               else msg.text("sweep.edge_within", lang))
    return [msg.text("sweep.grid_error", lang,
                     amplitude=max(e.amplitude_percent for e in known),
                     phase=max(e.phase_deg for e in known), verdict=verdict)]


def collect(runs, out_dir, status=None, operating_fr=None, input_name=None,
            rotating=False, edges=za.DAMPING, report=False, prog="zapata-sweep",
            out=sys.stdout, err=sys.stderr, explain=None, lang="es", claim=None,
            project=None, case=None, tool_options=None):
    """Reads the finished runs into out_dir/sweep.csv and sweep.png and
    prints the summary. `status` maps run directories to the exit status
    the runner saw (None: collected from elsewhere, judged by what the
    directories hold); `explain(run_dir, why)`, when given, is the line of a
    failed run as its runner tells it (the host it ran on); `edges` is the
    boundary the runs were given (zapata --boundary); `report` adds
    out_dir/informe.pdf in the language `lang` (es or en, the summary on
    standard output too), with `project` and `case` in its title block;
    sweep.json beside sweep.csv holds the same answer. Returns the exit
    status of the sweep."""
    foreign = foreign_runs(runs)
    if foreign:
        for run, why in foreign:
            print(f"{prog}: {run.label}: {why}", file=err)
        print(f"{prog}: {len(foreign)} of {len(runs)} run directories do not "
              "belong to this sweep; nothing collected (prepare them again)",
              file=err)
        return 1

    # `claim(path)` lists each output before it is written, refused where a
    # file the tool did not write holds its name; the tables, figures and
    # reports of an earlier collect went when the sweep's directory was
    # opened (zapata.plan.open_out), so none is left beside the new ones.
    claim = claim or (lambda path: None)
    rows, failed = [], []
    for run in runs:
        code = status.get(run.run_dir) if status is not None else 0
        if isinstance(run, PulseRun):
            got, why = read_pulse_run(run, code)
        else:
            row, why = read_run(run, code)
            got = None if row is None else [row]
        if got is None:
            failed.append((run, explain(run.run_dir, why) if explain else why))
        else:
            rows += got
    checks = [r for r in rows if r.edge_check]
    rows = [r for r in rows if not r.edge_check]
    attach_edge_errors(rows, checks)
    attach_grid_errors(rows)
    rows.sort(key=lambda r: (value_key(r.values), r.fr))
    if edges.kind == "pml" and rows and rows[0].edges.kind == "pml":
        # The width the program chose for the grid, as the files record it.
        edges = rows[0].edges
    for run, why in failed:
        print(f"{prog}: {run.label}: {why}", file=err)

    varied = list(runs[0].values) if runs else []
    varying = ("fr", "Qe") if rotating else ("fr",)
    params = rows[0].params if rows else None
    csv_path = os.path.join(out_dir, CSV_NAME)
    claim(csv_path)
    write_csv(csv_path, rows, params, input_name, varying + tuple(varied), edges,
              varied)
    print(csv_path, file=out)
    summaries = [(f"{c.title}: {line}" if c.title else line)
                 for c in cases(runs, rows, failed) if c.rows
                 for line in summary_lines(c.rows, operating_fr, edges)]
    json_path = os.path.join(out_dir, JSON_NAME)
    claim(json_path)
    print(write_json(json_path, runs, rows, failed, params, input_name, edges, varied,
                     summaries, project, case, tool_options), file=out)
    status_code = 1 if failed else 0
    plt = None
    main_runs = [run for run in runs if not run.edge_check]
    for line in zr.warning_lines(main_runs):
        # Without dead load a pulse pulls on the soil and leaves the
        # percentages 0/0: what the program says of it is the method's own.
        if not (isinstance(runs[0], PulseRun) and any(
                f"zapata: warning: {topic}: " in line for topic in ("load", "results"))):
            print(zw.in_spanish(line) if lang == "es" else line, file=out)
    title_case = case
    for case in cases(main_runs, rows, [(run, why) for run, why in failed
                                        if not run.edge_check]):
        if not case.rows:
            continue
        summary = summary_lines(case.rows, operating_fr, edges, lang)
        for line in summary:
            print(f"{case.title}: {line}" if case.title else line, file=out)
        if len(case.rows) < 2 and varied:
            continue  # one frequency: no curve to draw
        if plt is None:
            try:
                import matplotlib
                matplotlib.use("Agg")
                import matplotlib.pyplot as plt
            except ImportError as e:
                print(f"{prog}: {e.name} is not available, {PNG_NAME} not drawn",
                      file=err)
                return 1
        case_failed = [(run.fr, why) for run, why in case.failed]
        png_path = os.path.join(out_dir, case.name(PNG_NAME))
        fig = zf.sweep_figure(plt, case.rows, operating_fr, case_failed, rotating, edges,
                              lang)
        claim(png_path)
        with files.replaced(png_path) as f:
            fig.savefig(f, format="png", dpi=110)
        print(png_path, file=out)
        if report:
            pdf_path = os.path.join(out_dir, case.name(zp.REPORT_NAME))
            claim(pdf_path)
            zp.sweep_report(plt, pdf_path, case.runs, case.rows, case_failed,
                            summary, fig, input_name, rotating, edges, lang, project,
                            " ".join(x for x in (title_case, case.title) if x) or None)
            print(pdf_path, file=out)
        plt.close(fig)
    if failed:
        print(f"{prog}: {len(failed)} of {len(runs)} runs failed", file=err)
    return status_code
