"""Reports as PDF (matplotlib's PDF back end, nothing else): one for a run,
informe.pdf beside its result files, and one for a sweep, informe.pdf in
the sweep's directory.

    run_report(pdf_path, run_dir, settlement, history, points, edges)
    sweep_report(pdf_path, rows, ...)

A report opens with text pages (the case, the grid, the program's warnings,
the key results) and goes on with the figures, one a page.
"""

import os
import textwrap

from . import analysis as za
from . import figures as zf
from . import results as zr

REPORT_NAME = "informe.pdf"

A4 = (8.27, 11.69)  # inches, portrait
LINES_PER_PAGE = 72
COLUMNS_PER_LINE = 92
MAX_WARNINGS = 40


def wrap_lines(lines, columns=COLUMNS_PER_LINE):
    """The lines wrapped at `columns`, a continuation indented two more than
    its line; an empty line stays."""
    wrapped = []
    for line in lines:
        indent = len(line) - len(line.lstrip(" "))
        wrapped += textwrap.wrap(line, columns,
                                 subsequent_indent=" " * (indent + 2)) or [""]
    return wrapped


def text_pages(plt, title, lines, fontsize=7.6):
    """The lines as pages of monospaced text, the title on every page; long
    lines wrap at the width of the page."""
    wrapped = wrap_lines(lines, int(COLUMNS_PER_LINE * 7.6 / fontsize))
    pages = [wrapped[k:k + LINES_PER_PAGE]
             for k in range(0, len(wrapped), LINES_PER_PAGE)] or [[]]
    figures = []
    for number, page in enumerate(pages, 1):
        fig = plt.figure(figsize=A4)
        heading = title if len(pages) == 1 else f"{title} ({number}/{len(pages)})"
        fig.text(0.06, 0.965, heading, fontsize=12, weight="bold", va="top")
        fig.text(0.06, 0.935, "\n".join(page), family="monospace",
                 fontsize=fontsize, va="top", linespacing=1.25)
        figures.append(fig)
    return figures


def write_pdf(plt, path, figures, title):
    from matplotlib.backends.backend_pdf import PdfPages

    with PdfPages(path, metadata={"Title": title, "Creator": "zapata-report"}) as pdf:
        for fig in figures:
            pdf.savefig(fig)
            plt.close(fig)


def grid_lines(params, edges, history=None, lang="es"):
    """The grid and the numbers derived from the parameters, as the program
    derives them."""
    grid = zr.grid_of(params)
    if grid is None:
        return ["  (la malla no se deriva: un espaciamiento no es un n\u00famero finito)"]
    width = za.loaded_width(params)
    lines = [
        f"  nx = {grid.nx} columnas, nz = {grid.nz} filas; nB = {grid.nB}, "
        f"nD = {grid.nD} (columna central)",
        f"  ancho cargado 2 nB dx = {width:.6g} m (B = {params['B']:g} m): columnas "
        f"{grid.nD - grid.nB} a {grid.nD + grid.nB - 1}",
        f"  fila 41 del historial a la profundidad z = 40 dz = {40 * params['dz']:.6g} m",
    ]
    left, right, bottom = edges.widths()
    if lang == "en":
        lines = [
            f"  nx = {grid.nx} columns, nz = {grid.nz} rows; nB = {grid.nB}, "
            f"nD = {grid.nD} (centre column)",
            f"  loaded width 2 nB dx = {width:.6g} m (B = {params['B']:g} m): columns "
            f"{grid.nD - grid.nB} to {grid.nD + grid.nB - 1}",
            f"  row 41 of the history at depth z = 40 dz = {40 * params['dz']:.6g} m",
        ]
        what = ("damping bands" if edges.kind == "damping"
                else "C-PML absorbing layer (--boundary=pml)")
        lines.append(f"  edges: {what} of {left}, {right} and {bottom} cells "
                     "(left, right, bottom)")
        if history is not None and len(history.nt):
            lines.append(f"  steps: {int(history.nt[-1])} (final t = "
                         f"{zf.snapshot_time(history):g} s); history samples: "
                         f"{len(history.nt)} (every 20 steps)")
        return lines
    what = ("bandas de amortiguamiento" if edges.kind == "damping"
            else "capa absorbente C-PML (--boundary=pml)")
    lines.append(f"  bordes: {what} de {left}, {right} y {bottom} celdas "
                 "(izquierda, derecha, fondo)")
    if history is not None and len(history.nt):
        lines.append(f"  pasos: {int(history.nt[-1])} (t final = "
                     f"{zf.snapshot_time(history):g} s); muestras del historial: "
                     f"{len(history.nt)} (cada 20 pasos)")
    return lines


def warning_lines(run_dir, lang="es"):
    """What the program wrote on stderr, when it was saved beside the results."""
    path = os.path.join(run_dir, zr.RUN_STDERR)
    es = lang == "es"
    try:
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
    except OSError:
        return [f"  (no se guard\u00f3: no hay {zr.RUN_STDERR} junto a los resultados)"
                if es else f"  (not saved: no {zr.RUN_STDERR} beside the results)"]
    lines = [ln.rstrip() for ln in text.splitlines() if ln.strip()]
    if not lines:
        return ["  ninguna" if es else "  none"]
    shown = ["  " + ln for ln in lines[:MAX_WARNINGS]]
    if len(lines) > MAX_WARNINGS:
        shown.append(f"  ... y {len(lines) - MAX_WARNINGS} l\u00edneas m\u00e1s en {path}")
    return shown


# What the program's scan of the left half searches (columns 2 to nD, rows
# 1 to nz - 1, at the last step), by the maximum's short name.
MAXIMUM_WHAT = {
    ("Sz", "es"): "mayor tracci\u00f3n (esfuerzo vertical positivo SzN) de la mitad "
                  "izquierda en el \u00faltimo paso",
    ("Sz", "en"): "largest tension (positive vertical stress SzN) of the left half "
                  "at the last step",
    ("V", "es"): "mayor velocidad vertical positiva (VzN, hacia abajo) de la mitad "
                 "izquierda en el \u00faltimo paso",
    ("V", "en"): "largest positive (downward) vertical velocity VzN of the left "
                 "half at the last step",
}


def maximum_line(which, value, at, params, unit, lang="es"):
    i, j = at
    what = MAXIMUM_WHAT[(which, lang)]
    if (i, j) == (0, 0):
        return (f"  {what}: ninguna (ning\u00fan valor positivo)" if lang == "es"
                else f"  {what}: none (no positive value)")
    x, z = (i - 1) * params["dx"], (j - 1) * params["dz"]
    if lang == "es":
        return (f"  {what}: {value:.6g} {unit} en la columna {i}, fila {j}: "
                f"x = {x:.6g} m, z = {z:.6g} m")
    return (f"  {what}: {value:.6g} {unit} at column {i}, row {j}: "
            f"x = {x:.6g} m, z = {z:.6g} m")


def steady_lines(response, params, lang="es"):
    es = lang == "es"
    if response is None:
        return ["  sin ventana estacionaria: no hay muestras despu\u00e9s del paso "
                f"{zr.STEADY_AFTER_STEP}" if es else
                f"  no steady window: no samples after step {zr.STEADY_AFTER_STEP}"]
    force = response.force
    if es:
        state = ("estacionaria" if response.steady else
                 "NO estacionaria: " + response.unsteadiness("es"))
    else:
        state = ("steady" if response.steady else
                 "NOT steady: " + response.unsteadiness("en"))
    zone = za.zone_name(za.severity_zone(abs(response.Vz)), lang)
    if es:
        lines = [
            f"  ajuste a fr = {response.fr:g} Hz entre los pasos {response.first_step} y "
            f"{response.last_step} ({response.periods:.1f} periodos): {state}",
            f"  desplazamiento bajo el centro: {abs(response.uz) * 1e3:.4g} mm, fase "
            f"{za.phase_deg(response.uz, force):.1f} grados respecto a la fuerza",
            f"  velocidad bajo el centro: {abs(response.Vz) * 1e3:.4g} mm/s (zona de la carta "
            f"de severidad: {zone})",
        ]
    else:
        lines = [
            f"  fit at fr = {response.fr:g} Hz from step {response.first_step} to "
            f"{response.last_step} ({response.periods:.1f} periods): {state}",
            f"  displacement under the centre: {abs(response.uz) * 1e3:.4g} mm, phase "
            f"{za.phase_deg(response.uz, force):.1f} degrees from the force",
            f"  velocity under the centre: {abs(response.Vz) * 1e3:.4g} mm/s (zone of the "
            f"severity chart: {zone})",
        ]
    if zf.row41_is_bottom(params):
        lines.append("  esfuerzo de la fila 41: es la fila del fondo de la malla, ruido "
                     "de redondeo, no un resultado" if es else
                     "  stress of row 41: the bottom row of the grid, rounding noise, "
                     "not a result")
    else:
        lines.append(
            f"  esfuerzo a z = 40 dz: {abs(response.Sz41):.4g} N/m2, fase "
            f"{za.phase_deg(response.Sz41, force):.1f} grados" if es else
            f"  stress at z = 40 dz: {abs(response.Sz41):.4g} N/m2, phase "
            f"{za.phase_deg(response.Sz41, force):.1f} degrees")
    width = za.loaded_width(params)
    if width:
        k = za.dynamic_stiffness(force * width, response.uz, response.fr)
        lines.append(
            f"  rigidez din\u00e1mica por metro de zapata: Re K = "
            f"{k.stiffness:.4g} N/m por m, c = Im K / w = {k.damping:.4g} "
            f"N s/m por m, \u00e1ngulo de p\u00e9rdida {k.loss_angle_deg:.1f} grados"
            if es else
            f"  dynamic stiffness per metre of footing: Re K = {k.stiffness:.4g} "
            f"N/m per m, c = Im K / w = {k.damping:.4g} N s/m per m, loss angle "
            f"{k.loss_angle_deg:.1f} degrees")
    return lines


def caveat_lines(edges, lang):
    """The box caveat that opens a report of the damping bands."""
    if edges.kind != "damping":
        return []
    return ["  " + za.BOX_CAVEAT[lang], ""]


def run_report(plt, path, run_dir, settlement, history, points, edges=za.DAMPING,
               lang="es"):
    """informe.pdf of one run: the text page, then the three figures."""
    es = lang == "es"
    p = history.params
    response = za.steady_response(history)
    lines = [(f"Resultados en {os.path.abspath(run_dir)}" if es else
              f"Results in {os.path.abspath(run_dir)}"), ""]
    lines += caveat_lines(edges, lang)
    lines += ["Par\u00e1metros del caso (eco de los archivos de resultados)" if es else
              "Parameters of the case (echo of the result files)"]
    lines += ["  " + ln for ln in za.parameter_lines(p)[:zr.ECHO_LINES]]
    lines += ["  opciones de la orden: " if es else "  command-line options: "]
    lines[-1] += " ".join(history.options) or ("ninguna" if es else "none")
    lines += ["", "Malla y n\u00fameros derivados" if es else "Grid and derived numbers"]
    lines += grid_lines(p, edges, history, lang)
    lines += ["", (f"Advertencias del programa ({zr.RUN_STDERR})" if es else
                   f"Warnings of the program ({zr.RUN_STDERR})")]
    lines += warning_lines(run_dir, lang)
    snapshot = zf.snapshot_time(history)
    lines += [
        "", "Resultados clave" if es else "Key results",
        (f"  asentamiento total bajo el centro (archivos de resultados): "
         f"{history.total_settlement * 1e3:.4g} mm en t = {snapshot:g} s (negativo: "
         "hacia abajo); el desplazamiento de la figura del historial es otra cosa, "
         "la integral de la velocidad de la superficie" if es else
         f"  total settlement under the centre (result files): "
         f"{history.total_settlement * 1e3:.4g} mm at t = {snapshot:g} s (negative: "
         "downward); the displacement of the history figure is another number, the "
         "integral of the surface velocity"),
        maximum_line("Sz", history.max_Sz, history.max_Sz_at, p, "N/m2", lang),
        maximum_line("V", history.max_V, history.max_V_at, p, "m/s", lang),
    ]
    lines += steady_lines(response, p, lang)
    if edges.kind != "damping":
        lines += ["", ("Nota: " if es else "Note: ") + edges.note(lang)]
    title = "Informe de la corrida de zapata" if es else "Report of the zapata run"
    figures = text_pages(plt, title, lines)
    figures += [zf.translate(fig, lang) for fig in (
        zf.settlement_figure(plt, settlement, history, edges),
        zf.history_figure(plt, history, edges),
        zf.stress_figure(plt, points, history, edges))]
    write_pdf(plt, path, figures, title)


TABLE_COLUMNS = (
    ("fr Hz", 7, lambda r: r.fr_text),
    ("est.", 4, lambda r: "s\u00ed" if r.response.steady else "no"),
    ("uz mm", 10, lambda r: f"{r.uz_mm:.4g}"),
    ("fase", 7, lambda r: f"{za.phase_deg(r.response.uz, r.response.force):.1f}"),
    ("vz mm/s", 9, lambda r: f"{r.vz_mm_s:.4g}"),
    ("Sz41 N/m2", 10, lambda r: f"{abs(r.response.Sz41):.4g}"),
    ("Re K N/m/m", 10, lambda r: f"{r.stiffness.stiffness:.4g}"),
    ("c Ns/m/m", 9, lambda r: f"{r.stiffness.damping:.4g}"),
    ("p\u00e9rd.", 7, lambda r: f"{r.stiffness.loss_angle_deg:.1f}"),
    ("zona", 20, lambda r: za.zone_name(r.zone, "es") or ""),
)


# The table's Spanish headers and words in English.
TABLE_ENGLISH = {"est.": "st.", "fase": "phase", "p\u00e9rd.": "loss", "zona": "zone",
                 "s\u00ed": "yes"}


def table_lines(rows, lang="es"):
    def line(cells):
        return " ".join(str(c).rjust(w) for c, (_, w, _) in zip(cells, TABLE_COLUMNS))

    def word(text):
        if lang != "en":
            return text
        return TABLE_ENGLISH.get(text) or zf.in_english(text)

    lines = [line([word(name) for name, _, _ in TABLE_COLUMNS])]
    lines.append("-" * len(lines[0]))
    lines += [line([word(value(r)) for _, _, value in TABLE_COLUMNS]) for r in rows]
    return lines


def sweep_warnings(runs, lang="es"):
    """Each distinct warning the runs wrote on stderr, once, with the runs
    that wrote it."""
    lines = ["  " + ln for ln in zr.warning_lines(runs)]
    return lines or ["  ninguna" if lang == "es" else "  none"]


def sweep_report(plt, path, runs, rows, failed, summary, figure, input_name=None,
                 rotating=False, edges=za.DAMPING, lang="es"):
    """informe.pdf of a sweep: the box caveat for the damping bands, the
    case, the runs' warnings, the summary, the failures, then the curves and
    the table."""
    es = lang == "es"
    params = rows[0].params
    varying = ("fr", "Qe") if rotating else ("fr",)
    if es:
        head = (f"Barrido de {len(runs)} frecuencias"
                + (f" de {input_name}" if input_name else "")
                + ("; carga de m\u00e1quina rotatoria Qe (f / fr)^2" if rotating else ""))
    else:
        head = (f"Sweep of {len(runs)} frequencies"
                + (f" of {input_name}" if input_name else "")
                + ("; load of a rotating machine Qe (f / fr)^2" if rotating else ""))
    lines = [head, ""] + caveat_lines(edges, lang)
    lines += ["Par\u00e1metros del caso (eco de la primera corrida)" if es else
              "Parameters of the case (echo of the first run)"]
    lines += ["  " + ln for ln in za.parameter_lines(
        params, None, varying,
        "(el de la primera corrida; cada una tiene el suyo)" if es else
        "(the first run's; each has its own)")[:zr.ECHO_LINES]]
    lines += ["", "Malla y n\u00fameros derivados" if es else "Grid and derived numbers"]
    lines += grid_lines(params, edges, None, lang)
    lines += ["", (f"Advertencias del programa ({zr.RUN_STDERR} de cada corrida)" if es else
                   f"Warnings of the program ({zr.RUN_STDERR} of each run)")]
    lines += sweep_warnings(runs, lang)
    lines += ["", "Corridas fallidas (fuera de la tabla y de la figura)" if es else
              "Failed runs (left out of the table and the figure)"]
    lines += [f"  fr = {fr}: {why}" for fr, why in failed] or [
        "  ninguna" if es else "  none"]
    lines += ["", "Resumen" if es else "Summary"] + ["  " + ln for ln in summary]
    title = ("Informe del barrido de frecuencias de zapata" if es else
             "Report of the zapata frequency sweep")
    figures = text_pages(plt, title, lines)
    figures.append(zf.translate(figure, lang))
    figures += text_pages(plt, "Tabla del barrido (sweep.csv)" if es else
                          "Table of the sweep (sweep.csv)", table_lines(rows, lang),
                          fontsize=6.8)
    write_pdf(plt, path, figures, title)
