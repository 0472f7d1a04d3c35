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

import dataclasses
import math
import os
import sys

import zapata_analysis as za
import zapata_results as zr

RUN_INPUT = "input.txt"
RUN_STDERR = "stderr.txt"
CSV_NAME = "sweep.csv"
PNG_NAME = "sweep.png"

BOX_NOTE = ("the edge damping of the model reflects waves, so the amplitudes "
            "carry the resonances of the model's box (tools/README.md)")
BOX_NOTE_ES = ("Las amplitudes incluyen el error de las ondas que el "
               "amortiguamiento de borde del modelo refleja (resonancias de la caja).")


@dataclasses.dataclass
class SweepRun:
    fr: str  # frequency of the run, Hz, as given to the program
    run_dir: str
    input: bytes  # the answers the run must have been given


@dataclasses.dataclass
class SweepRow:
    fr_text: str
    params: dict  # the run's parameter echo
    response: za.SteadyResponse
    width: float  # loaded width 2 nB dx, m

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


# Each column: header (name and unit) and the value of a row.
COLUMNS = (
    ("fr[Hz]", lambda r: r.fr_text),
    ("Qe[N/m2]", lambda r: f"{r.params['Qe']:.8g}"),
    ("F[N/m]", lambda r: f"{abs(r.force):.8g}"),
    ("periods", lambda r: f"{r.response.periods:.4g}"),
    ("steady[0/1]", lambda r: "1" if r.response.steady else "0"),
    ("uz_amp[mm]", lambda r: f"{r.uz_mm:.8g}"),
    ("uz_phase[deg]", lambda r: f"{za.phase_deg(r.response.uz, r.response.force):.2f}"),
    ("vz_amp[mm/s]", lambda r: f"{r.vz_mm_s:.8g}"),
    ("Sz41_amp[N/m2]", lambda r: f"{abs(r.response.Sz41):.8g}"),
    ("Sz41_phase[deg]",
     lambda r: f"{za.phase_deg(r.response.Sz41, r.response.force):.2f}"),
    ("Vz_halves[%]", lambda r: f"{100.0 * r.response.Vz_halves:.3g}"),
    ("Sz41_halves[%]", lambda r: f"{100.0 * r.response.Sz41_halves:.3g}"),
    ("K_re[N/m per m]", lambda r: f"{r.stiffness.stiffness:.8g}"),
    ("c[N s/m per m]", lambda r: f"{r.stiffness.damping:.8g}"),
    ("loss_angle[deg]", lambda r: f"{r.stiffness.loss_angle_deg:.2f}"),
    ("zone", lambda r: r.zone or ""),
)
CSV_HEADER = ",".join(name for name, _ in COLUMNS)

# Units of the sixteen echoed parameters, in the program's own use of them:
# the two loads are written into the surface row as stresses.
PARAM_UNITS = {
    "B": "m", "Lx": "m", "Lz": "m", "H_1": "m", "dx": "m", "dz": "m", "dt": "s",
    "ro_1": "kg/m3", "E_1": "N/m2", "v_1": "", "ro_2": "kg/m3", "E_2": "N/m2",
    "v_2": "", "Qe": "N/m2", "fr": "Hz", "Q0": "N/m2",
}


def parameter_lines(params, input_name=None, varying=("fr",)):
    """The case in text lines: the sixteen parameters (those that vary from
    row to row marked so) and the grid numbers derived from them."""
    lines = [f"input: {input_name}"] if input_name else []
    for short, _ in zr.ECHO_LABELS:
        unit = PARAM_UNITS[short]
        text = f"{short} = {params[short]:.8g}" + (f" {unit}" if unit else "")
        if short in varying:
            text += " (this run's; each row has its own)"
        lines.append(text)
    grid = zr.grid_of(params)
    if grid:
        width = 2 * grid.nB * params["dx"]
        lines.append(f"grid: nx = {grid.nx}, nz = {grid.nz}, nB = {grid.nB}, "
                     f"nD = {grid.nD}; loaded width 2 nB dx = {width:.6g} m; "
                     f"row 41 at depth 40 dz = {40 * params['dz']:.6g} m")
    return lines


def csv_comments(params, input_name, varying):
    lines = parameter_lines(params, input_name, varying) if params else []
    lines += [
        "phases are those of the response relative to the force, negative "
        "when it lags; uz and vz under the centre of the footing",
        f"steady: 1 when the window after step {zr.STEADY_AFTER_STEP} holds at "
        f"least {za.MIN_PERIODS:g} periods and the fits of its two halves "
        f"differ by at most {100 * za.HALVES_TOLERANCE:g} % (Vz); the *_halves "
        "columns give that difference",
        "K = F / u per metre of footing, F = load stress x loaded width; "
        "c = Im K / omega; zone of the peak velocity on the general-machinery "
        "vibration-severity chart",
        BOX_NOTE,
    ]
    return ["# " + line for line in lines]


def write_csv(path, rows, params=None, input_name=None, varying=("fr",)):
    with open(path, "w", newline="") as f:
        for line in csv_comments(params, input_name, varying):
            f.write(line + "\n")
        f.write(CSV_HEADER + "\n")
        for row in rows:
            f.write(",".join(value(row) for _, value in COLUMNS) + "\n")


def read_csv_rows(path):
    """The table of a sweep.csv as dictionaries, comment lines skipped."""
    import csv
    with open(path, newline="") as f:
        return list(csv.DictReader(ln for ln in f if not ln.startswith("#")))


def stderr_line(run_dir):
    """The last line the run wrote on stderr (its error line), or None."""
    try:
        with open(os.path.join(run_dir, RUN_STDERR), "rb") as f:
            text = f.read().decode("latin-1")
    except OSError:
        return None
    lines = [ln.strip() for ln in text.splitlines() if ln.strip()]
    return lines[-1] if lines else None


def error_line(run_dir, code):
    """What to report of a failed run: its own error line if it left one."""
    line = stderr_line(run_dir)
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
        path = os.path.join(run.run_dir, RUN_INPUT)
        try:
            with open(path, "rb") as f:
                held = f.read()
        except FileNotFoundError:
            foreign.append((run, f"{path}: not prepared (no {RUN_INPUT})"))
            continue
        if held != run.input:
            foreign.append((run, f"{path} differs from the input given: the "
                                 "directory was prepared for another case"))
    return foreign


def read_run(run, code):
    """(SweepRow, None) of a finished run, or (None, why it failed)."""
    if code != 0:
        return None, error_line(run.run_dir, code)
    path = os.path.join(run.run_dir, zr.HISTORY_FILE)
    try:
        history = zr.read_history(path)
    except zr.ResultFileError as e:
        # Collected from elsewhere, a run that failed has no history but
        # may have left its own error line.
        return None, stderr_line(run.run_dir) or str(e)
    bad = za.non_finite(history)
    if bad:
        return None, f"{path}: {bad}"
    response = za.steady_response(history)
    if response is None:
        return None, (f"{path}: no samples after step {zr.STEADY_AFTER_STEP} "
                      "(the amplitude ramp) to fit")
    width = za.loaded_width(history.params)
    if not width:
        return None, f"{path}: no column is loaded (B / dx below 2)"
    return SweepRow(run.fr, history.params, response, width), None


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


def summary_lines(rows, operating_fr):
    """What the sweep found, as text lines: the frequencies that are not
    steady, the peaks of the displacement curve, the operating point."""
    lines = []
    for r in rows:
        why = r.response.unsteadiness()
        if why:
            lines.append(f"fr = {r.fr_text} Hz not steady: {why}")
    peaks = za.local_maxima([r.uz_mm for r in rows])
    if peaks:
        lines.append("peaks of the displacement: " + ", ".join(
            f"{rows[k].fr_text} Hz ({rows[k].uz_mm:.4g} mm)" for k in peaks))
    else:
        lines.append("peaks of the displacement: none inside the swept range")
    if operating_fr is not None:
        point = operating_point(rows, operating_fr)
        if point is None:
            lines.append(f"operating frequency {operating_fr:g} Hz: outside "
                         "the swept range")
        else:
            where = ("" if point.between[0] == point.between[1] else
                     f" (interpolated between {point.between[0]:g} and "
                     f"{point.between[1]:g} Hz)")
            lines.append(
                f"operating frequency {operating_fr:g} Hz{where}: "
                f"uz = {point.uz_mm:.4g} mm, vz = {point.vz_mm_s:.4g} mm/s, "
                f"Sz41 = {point.Sz41:.4g} N/m2; zone: {point.zone}")
    lines.append("note: " + BOX_NOTE)
    return lines


def case_caption(params):
    """One line of the case's main parameters for a figure's caption."""
    if not params:
        return ""
    p = params
    return (f"B = {p['B']:g} m, H_1 = {p['H_1']:g} m, dx = {p['dx']:g} m, "
            f"dz = {p['dz']:g} m; estrato 1: ro = {p['ro_1']:g}, "
            f"E = {p['E_1']:g}, v = {p['v_1']:g}; estrato 2: ro = {p['ro_2']:g}, "
            f"E = {p['E_2']:g}, v = {p['v_2']:g}; Qe = {p['Qe']:g}, "
            f"Q0 = {p['Q0']:g}")


def sweep_figure(plt, rows, operating_fr=None, failed=(), rotating=False):
    """The response curves of a sweep: amplitudes, phase, stiffness and
    damping against the frequency, and the displacement on the log-log
    vibration-severity panel. Hollow markers: not steady."""
    import numpy as np

    fr = np.array([r.fr for r in rows])
    steady = np.array([r.response.steady for r in rows], dtype=bool)
    fig, axes = plt.subplots(3, 2, figsize=(13, 12))
    (ax_u, ax_v), (ax_s, ax_ph), (ax_k, ax_lim) = axes

    def curve(ax, values, label, color="tab:blue"):
        values = np.asarray(values, dtype=float)
        ax.plot(fr, values, "-", color=color, linewidth=1.0, label=label)
        ax.plot(fr[steady], values[steady], "o", color=color, markersize=4)
        ax.plot(fr[~steady], values[~steady], "o", markerfacecolor="white",
                markeredgecolor=color, markersize=5)
        ax.grid(True, alpha=0.3)
        ax.set_xlabel("frecuencia de carga fr (Hz)")

    uz = [r.uz_mm for r in rows]
    curve(ax_u, uz, "uz")
    ax_u.set_ylabel("uz (mm)")
    ax_u.set_title("Amplitud de desplazamiento vertical bajo el centro", fontsize=10)
    for k in za.local_maxima(uz):
        ax_u.annotate(f"{rows[k].fr_text} Hz\n{uz[k]:.3g} mm", (fr[k], uz[k]),
                      xytext=(0, 6), textcoords="offset points", ha="center",
                      fontsize=7, color="tab:purple")
    curve(ax_v, [r.vz_mm_s for r in rows], "vz")
    ax_v.set_ylabel("vz (mm/s)")
    ax_v.set_title("Amplitud de velocidad vertical bajo el centro", fontsize=10)
    depth = 40 * rows[0].params["dz"]
    curve(ax_s, [abs(r.response.Sz41) for r in rows], "Sz41")
    ax_s.set_ylabel("Sz (N/m\u00b2)")
    ax_s.set_title(f"Amplitud de esfuerzo vertical a z = 40 dz = {depth:g} m",
                   fontsize=10)
    curve(ax_ph, [za.phase_deg(r.response.uz, r.response.force) for r in rows],
          "uz")
    curve(ax_ph, [za.phase_deg(r.response.Sz41, r.response.force) for r in rows],
          "Sz a 40 dz", color="tab:green")
    ax_ph.set_ylabel("fase respecto a la fuerza (\u00b0)")
    ax_ph.set_title("Fase (negativa: atrasada respecto a la fuerza)", fontsize=10)
    ax_ph.legend(fontsize=8)
    for ax in (ax_u, ax_v, ax_s):
        ax.set_ylim(0.0, 1.15 * ax.get_ylim()[1])  # room for the peak labels

    stiffness = [r.stiffness.stiffness for r in rows]
    curve(ax_k, stiffness, "Re K")
    clip_outliers(ax_k, stiffness, steady)
    ax_k.set_ylabel("rigidez Re K (N/m por m)")
    ax_k.set_title("Rigidez y amortiguamiento din\u00e1micos por metro de zapata",
                   fontsize=10)
    ax_c = ax_k.twinx()
    damping = [r.stiffness.damping for r in rows]
    ax_c.plot(fr, damping, "--", color="tab:red", linewidth=1.0,
              label="c = Im K / \u03c9")
    clip_outliers(ax_c, damping, steady, note=False)
    ax_c.set_ylabel("amortiguamiento c (N s/m por m)", color="tab:red")
    ax_c.legend(loc="upper right", fontsize=8)

    severity_panel(ax_lim, rows, fr, steady)
    if operating_fr is not None:
        for ax in (ax_u, ax_v, ax_s, ax_ph, ax_k, ax_lim):
            ax.axvline(operating_fr, color="tab:orange", linewidth=1.2,
                       linestyle=":")
        ax_u.annotate(f"operaci\u00f3n {operating_fr:g} Hz", (operating_fr, 1.0),
                      xycoords=("data", "axes fraction"), xytext=(3, -10),
                      textcoords="offset points", fontsize=8, color="tab:orange")
    force = ("Qe(f) = Qe (f / fr)\u00b2 (m\u00e1quina rotatoria)" if rotating
             else "Qe constante")
    title = ("Respuesta estacionaria contra frecuencia (ajuste a fr despu\u00e9s "
             f"del paso {zr.STEADY_AFTER_STEP}); {force}; "
             "marcador hueco: no estacionaria")
    fig.suptitle(title, fontsize=11)
    caption = [case_caption(rows[0].params), BOX_NOTE_ES]
    if failed:
        caption.append("Fallaron (no dibujadas): fr = "
                       + ", ".join(f for f, _ in failed) + " Hz")
    fig.text(0.01, 0.005, "\n".join(caption), fontsize=7.5, va="bottom")
    fig.tight_layout(rect=(0, 0.05, 1, 0.97))
    return fig


def clip_outliers(ax, values, steady, note=True):
    """Limits the y axis to the range of the steady points (of all points
    when none is steady), widened by a fifth, and says so when points fall
    outside: near a zero of the displacement K = F / u runs off the scale."""
    import numpy as np

    values = np.asarray(values, dtype=float)
    base = values[steady] if steady.any() else values
    lo, hi = float(base.min()), float(base.max())
    pad = 0.2 * (hi - lo) or 0.2 * abs(hi) or 1.0
    lo, hi = lo - pad, hi + pad
    if (values < lo).any() or (values > hi).any():
        ax.set_ylim(lo, hi)
        if note:
            ax.text(0.01, 0.02, "hay puntos fuera de escala (u casi nula)",
                    transform=ax.transAxes, fontsize=7, color="0.3")


def severity_panel(ax, rows, fr, steady):
    """Displacement amplitude against frequency, log-log, over the lines of
    constant peak velocity of the general-machinery severity chart."""
    import numpy as np

    uz = np.array([r.uz_mm for r in rows])
    lo = min(fr.min(), 1.0)
    hi = max(fr.max(), 100.0)
    f_line = np.geomspace(lo, hi, 50)
    for line, zone in zip(za.SEVERITY_LINES_IN_S, za.SEVERITY_ZONES[1:]):
        v = line * za.IN_PER_S * 1.0e3  # mm/s
        ax.plot(f_line, v / (2.0 * math.pi * f_line), color="0.55",
                linewidth=0.7)
        ax.annotate(f"{line:g} in/s ({v:.3g} mm/s): {zone}",
                    (f_line[-1], v / (2.0 * math.pi * f_line[-1])),
                    xytext=(-2, 1), textcoords="offset points", ha="right",
                    fontsize=6, color="0.35")
    v = za.SEVERITY_LINES_IN_S[0] * za.IN_PER_S * 1.0e3
    ax.annotate(za.SEVERITY_ZONES[0], (f_line[-1], v / (2.0 * math.pi * f_line[-1])),
                xytext=(-2, -8), textcoords="offset points", ha="right",
                fontsize=6, color="0.35")
    positive = uz > 0.0
    ax.plot(fr[positive], uz[positive], "-", color="tab:blue", linewidth=1.0)
    ax.plot(fr[steady & positive], uz[steady & positive], "o",
            color="tab:blue", markersize=4)
    ax.plot(fr[~steady & positive], uz[~steady & positive], "o",
            markerfacecolor="white", markeredgecolor="tab:blue", markersize=5)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlim(lo, hi)
    ax.set_xlabel("frecuencia (Hz)")
    ax.set_ylabel("uz, amplitud (mm)")
    ax.set_title("L\u00edmites de vibraci\u00f3n: velocidad pico constante "
                 "(carta de severidad para maquinaria general)", fontsize=9)
    ax.grid(True, which="both", alpha=0.2)


def collect(runs, out_dir, status=None, operating_fr=None, input_name=None,
            rotating=False, prog="zapata-sweep", out=sys.stdout, err=sys.stderr):
    """Reads the finished runs into out_dir/sweep.csv and sweep.png and
    prints the summary. `status` maps run directories to the exit status
    the runner saw (None: collected from elsewhere, judged by what the
    directories hold). Returns the exit status of the sweep."""
    foreign = foreign_runs(runs)
    if foreign:
        for run, why in foreign:
            print(f"{prog}: fr = {run.fr}: {why}", file=err)
        print(f"{prog}: {len(foreign)} of {len(runs)} run directories do not "
              "belong to this sweep; nothing collected (prepare them again)",
              file=err)
        return 1

    rows, failed = [], []
    for run in runs:
        code = status.get(run.run_dir) if status is not None else 0
        row, why = read_run(run, code)
        if row is None:
            failed.append((run.fr, why))
        else:
            rows.append(row)
    rows.sort(key=lambda r: r.fr)
    for fr, why in failed:
        print(f"{prog}: fr = {fr}: {why}", file=err)

    varying = ("fr", "Qe") if rotating else ("fr",)
    params = rows[0].params if rows else None
    csv_path = os.path.join(out_dir, CSV_NAME)
    write_csv(csv_path, rows, params, input_name, varying)
    print(csv_path, file=out)
    status_code = 1 if failed else 0
    if rows:
        for line in summary_lines(rows, operating_fr):
            print(line, file=out)
        try:
            import matplotlib
            matplotlib.use("Agg")
            import matplotlib.pyplot as plt
        except ImportError as e:
            print(f"{prog}: {e.name} is not available, {PNG_NAME} not drawn",
                  file=err)
            return 1
        png_path = os.path.join(out_dir, PNG_NAME)
        fig = sweep_figure(plt, rows, operating_fr, failed, rotating)
        fig.savefig(png_path, dpi=110)
        plt.close(fig)
        print(png_path, file=out)
    if failed:
        print(f"{prog}: {len(failed)} of {len(runs)} runs failed", file=err)
    return status_code
