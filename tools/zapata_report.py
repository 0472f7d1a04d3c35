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

import zapata_analysis as za
import zapata_figures as zf
import zapata_results as zr

REPORT_NAME = "informe.pdf"
RUN_STDERR = "stderr.txt"

A4 = (8.27, 11.69)  # inches, portrait
LINES_PER_PAGE = 72
COLUMNS_PER_LINE = 92
MAX_WARNINGS = 40


def text_pages(plt, title, lines, fontsize=7.6):
    """The lines as pages of monospaced text, the title on every page; long
    lines wrap at the width of the page."""
    columns = int(COLUMNS_PER_LINE * 7.6 / fontsize)
    wrapped = []
    for line in lines:
        indent = len(line) - len(line.lstrip(" "))
        wrapped += textwrap.wrap(line, columns,
                                 subsequent_indent=" " * (indent + 2)) or [""]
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


def grid_lines(params, edges, history=None):
    """The grid and the numbers derived from the parameters, as the program
    derives them."""
    grid = zr.grid_of(params)
    if grid is None:
        return ["  (la malla no se deriva: un espaciamiento no es un n\u00famero finito)"]
    width = za.loaded_width(params)
    lines = [
        f"  nx = {grid.nx} columnas, nz = {grid.nz} filas; nB = {grid.nB}, "
        f"nD = {grid.nD} (columna central)",
        f"  ancho cargado 2 nB dx = {width:g} m (B = {params['B']:g} m): columnas "
        f"{grid.nD - grid.nB} a {grid.nD + grid.nB - 1}",
        f"  fila 41 del historial a la profundidad z = 40 dz = {40 * params['dz']:g} m",
    ]
    left, right, bottom = edges.widths()
    what = ("bandas de amortiguamiento" if edges.kind == "damping"
            else "capa absorbente C-PML (--boundary=pml)")
    lines.append(f"  bordes: {what} de {left}, {right} y {bottom} celdas "
                 "(izquierda, derecha, fondo)")
    if history is not None and len(history.nt):
        lines.append(f"  pasos: {int(history.nt[-1])} (t final = "
                     f"{zf.snapshot_time(history):g} s); muestras del historial: "
                     f"{len(history.nt)} (cada 20 pasos)")
    return lines


def warning_lines(run_dir):
    """What the program wrote on stderr, when it was saved beside the results."""
    path = os.path.join(run_dir, RUN_STDERR)
    try:
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
    except OSError:
        return [f"  (no se guard\u00f3: no hay {RUN_STDERR} junto a los resultados)"]
    lines = [ln.rstrip() for ln in text.splitlines() if ln.strip()]
    if not lines:
        return ["  ninguna"]
    shown = ["  " + ln for ln in lines[:MAX_WARNINGS]]
    if len(lines) > MAX_WARNINGS:
        shown.append(f"  ... y {len(lines) - MAX_WARNINGS} l\u00edneas m\u00e1s en {path}")
    return shown


def maximum_line(label, value, at, params, unit):
    i, j = at
    if (i, j) == (0, 0):
        return f"  {label}: ning\u00fan valor positivo en la mitad izquierda (punto 0, 0)"
    x, z = (i - 1) * params["dx"], (j - 1) * params["dz"]
    return (f"  {label}: {value:.6g} {unit} en la columna {i}, fila {j}: "
            f"x = {x:g} m, z = {z:g} m")


def steady_lines(response, params):
    if response is None:
        return ["  sin ventana estacionaria: no hay muestras despu\u00e9s del paso "
                f"{zr.STEADY_AFTER_STEP}"]
    force = response.force
    state = ("estacionaria" if response.steady else
             "NO estacionaria: " + zf.unsteady_es(response))
    lines = [
        f"  ajuste a fr = {response.fr:g} Hz entre los pasos {response.first_step} y "
        f"{response.last_step} ({response.periods:.1f} periodos): {state}",
        f"  desplazamiento bajo el centro: {abs(response.uz) * 1e3:.4g} mm, fase "
        f"{za.phase_deg(response.uz, force):.1f} grados respecto a la fuerza",
        f"  velocidad bajo el centro: {abs(response.Vz) * 1e3:.4g} mm/s (zona de la carta "
        f"de severidad: {za.severity_zone(abs(response.Vz))})",
        f"  esfuerzo a z = 40 dz: {abs(response.Sz41):.4g} N/m2, fase "
        f"{za.phase_deg(response.Sz41, force):.1f} grados",
    ]
    width = za.loaded_width(params)
    if width:
        k = za.dynamic_stiffness(force * width, response.uz, response.fr)
        lines.append(f"  rigidez din\u00e1mica por metro de zapata: Re K = "
                     f"{k.stiffness:.4g} N/m por m, c = Im K / w = {k.damping:.4g} "
                     f"N s/m por m, \u00e1ngulo de p\u00e9rdida {k.loss_angle_deg:.1f} grados")
    return lines


def run_report(plt, path, run_dir, settlement, history, points, edges=za.DAMPING):
    """informe.pdf of one run: the text page, then the three figures."""
    p = history.params
    response = za.steady_response(history)
    lines = [f"Resultados en {os.path.abspath(run_dir)}", "",
             "Par\u00e1metros del caso (eco de los archivos de resultados)"]
    lines += ["  " + ln for ln in za.parameter_lines(p)[:zr.ECHO_LINES]]
    lines += ["", "Malla y n\u00fameros derivados"] + grid_lines(p, edges, history)
    lines += ["", f"Advertencias del programa ({RUN_STDERR})"] + warning_lines(run_dir)
    lines += [
        "", "Resultados clave",
        f"  asentamiento total bajo el centro: {history.total_settlement * 1e3:.4g} mm "
        f"(instant\u00e1nea en t = {zf.snapshot_time(history):g} s; negativo: hacia abajo)",
        maximum_line("m\u00e1ximo de Sz", history.max_Sz, history.max_Sz_at, p, "N/m2"),
        maximum_line("m\u00e1ximo de Vz", history.max_V, history.max_V_at, p, "m/s"),
    ]
    lines += steady_lines(response, p)
    lines += ["", "Nota: " + zf.edge_note(edges)]
    title = "Informe de la corrida de zapata"
    figures = text_pages(plt, title, lines)
    figures += [zf.settlement_figure(plt, settlement, history, edges),
                zf.history_figure(plt, history, edges),
                zf.stress_figure(plt, points, history, edges)]
    write_pdf(plt, path, figures, title)


TABLE_COLUMNS = (
    ("fr Hz", 7, lambda r: r.fr_text),
    ("est.", 4, lambda r: "s\u00ed" if r.response.steady else "no"),
    ("uz mm", 10, lambda r: f"{r.uz_mm:.4g}"),
    ("fase", 7, lambda r: f"{za.phase_deg(r.response.uz, r.response.force):.1f}"),
    ("vz mm/s", 9, lambda r: f"{r.vz_mm_s:.4g}"),
    ("Sz41 N/m2", 10, lambda r: f"{abs(r.response.Sz41):.4g}"),
    ("Re K N/m/m", 11, lambda r: f"{r.stiffness.stiffness:.4g}"),
    ("c Ns/m/m", 10, lambda r: f"{r.stiffness.damping:.4g}"),
    ("p\u00e9rd.", 7, lambda r: f"{r.stiffness.loss_angle_deg:.1f}"),
    ("zona", 16, lambda r: r.zone or ""),
)


def table_lines(rows):
    def line(cells):
        return " ".join(str(c).rjust(w) for c, (_, w, _) in zip(cells, TABLE_COLUMNS))

    lines = [line([name for name, _, _ in TABLE_COLUMNS])]
    lines.append("-" * len(lines[0]))
    lines += [line([value(r) for _, _, value in TABLE_COLUMNS]) for r in rows]
    return lines


def sweep_warnings(runs):
    """Each distinct line the runs wrote on stderr, with the frequencies
    that wrote it."""
    seen = {}
    for run in runs:
        path = os.path.join(run.run_dir, RUN_STDERR)
        try:
            with open(path, "rb") as f:
                text = f.read().decode("latin-1")
        except OSError:
            continue
        for ln in text.splitlines():
            if ln.strip():
                seen.setdefault(ln.rstrip(), []).append(run.fr)
    if not seen:
        return ["  ninguna"]
    return [f"  fr = {', '.join(frs)}: {ln}" for ln, frs in seen.items()]


def sweep_report(plt, path, runs, rows, failed, summary, figure, input_name=None,
                 rotating=False, edges=za.DAMPING):
    """informe.pdf of a sweep: the case, the runs' warnings, the summary,
    the failures, then the curves and the table."""
    params = rows[0].params
    varying = ("fr", "Qe") if rotating else ("fr",)
    lines = [f"Barrido de {len(runs)} frecuencias"
             + (f" de {input_name}" if input_name else "")
             + ("; carga de m\u00e1quina rotatoria Qe (f / fr)^2" if rotating else ""), "",
             "Par\u00e1metros del caso (eco de la primera corrida)"]
    lines += ["  " + ln for ln in za.parameter_lines(
        params, None, varying, "(el de la primera corrida; cada una tiene el suyo)")
        [:zr.ECHO_LINES]]
    lines += ["", "Malla y n\u00fameros derivados"] + grid_lines(params, edges)
    lines += ["", f"Advertencias del programa ({RUN_STDERR} de cada corrida)"]
    lines += sweep_warnings(runs)
    lines += ["", "Corridas fallidas (fuera de la tabla y de la figura)"]
    lines += [f"  fr = {fr}: {why}" for fr, why in failed] or ["  ninguna"]
    lines += ["", "Resumen"] + ["  " + ln for ln in summary]
    title = "Informe del barrido de frecuencias de zapata"
    figures = text_pages(plt, title, lines)
    figures.append(figure)
    figures += text_pages(plt, "Tabla del barrido (sweep.csv)", table_lines(rows),
                          fontsize=6.8)
    write_pdf(plt, path, figures, title)
