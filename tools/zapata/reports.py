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
from . import files
from . import messages as msg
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
    """The figures as the pages of the PDF `path`, written beside it and
    renamed over it once complete (never through a link or into a FIFO)."""
    from matplotlib.backends.backend_pdf import PdfPages

    with files.replaced(path) as f:
        with PdfPages(f, metadata={"Title": title, "Creator": "zapata-report"}) as pdf:
            for fig in figures:
                pdf.savefig(fig)
                plt.close(fig)


def grid_lines(params, edges, history=None, lang="es"):
    """The grid and the numbers derived from the parameters, as the program
    derives them."""
    grid = zr.grid_of(params)
    if grid is None:
        return [msg.text("report.no_grid", lang)]
    left, right, bottom = edges.widths()
    lines = [
        msg.text("report.grid", lang, nx=grid.nx, nz=grid.nz, nB=grid.nB, nD=grid.nD),
        msg.text("report.loaded_width", lang, width=za.loaded_width(params), B=params["B"],
                 first=grid.nD - grid.nB, last=grid.nD + grid.nB - 1),
        msg.text("report.row41", lang, depth=40 * params["dz"]),
        msg.text("report.edges", lang, what=msg.text("report.edges." + edges.kind, lang),
                 left=left, right=right, bottom=bottom),
    ]
    if history is not None and len(history.nt):
        lines.append(msg.text("report.steps", lang, steps=int(history.nt[-1]),
                              t=zf.snapshot_time(history), samples=len(history.nt)))
    return lines


def warning_lines(run_dir, lang="es"):
    """What the program wrote on stderr, when it was saved beside the results."""
    path = os.path.join(run_dir, zr.RUN_STDERR)
    try:
        text = files.read_bytes(path).decode("latin-1")
    except OSError:
        return [msg.text("report.stderr_not_saved", lang, name=zr.RUN_STDERR)]
    lines = [ln.rstrip() for ln in text.splitlines() if ln.strip()]
    if not lines:
        return [msg.text("report.none", lang)]
    shown = ["  " + ln for ln in lines[:MAX_WARNINGS]]
    if len(lines) > MAX_WARNINGS:
        shown.append(msg.text("report.more_lines", lang, count=len(lines) - MAX_WARNINGS,
                              path=path))
    return shown


def maximum_line(which, value, at, params, unit, lang="es"):
    """The maximum of the program's scan of the left half (columns 2 to nD,
    rows 1 to nz - 1, at the last step), by its short name (Sz or V)."""
    i, j = at
    what = msg.text("report.maximum." + which, lang)
    if (i, j) == (0, 0):
        return msg.text("report.maximum_none", lang, what=what)
    return msg.text("report.maximum", lang, what=what, value=value, unit=unit, i=i, j=j,
                    x=(i - 1) * params["dx"], z=(j - 1) * params["dz"])


def steady_lines(response, params, lang="es"):
    if response is None:
        return [msg.text("report.no_steady_window", lang, step=zr.STEADY_AFTER_STEP)]
    force = response.force
    state = (msg.text("report.steady", lang) if response.steady else
             msg.text("report.not_steady", lang, why=response.unsteadiness(lang)))
    zone = za.zone_name(za.severity_zone(abs(response.Vz)), lang)
    lines = [
        msg.text("report.fit", lang, fr=response.fr, first=response.first_step,
                 last=response.last_step, periods=response.periods, state=state),
        msg.text("report.displacement", lang, uz=abs(response.uz) * 1e3,
                 phase=za.phase_deg(response.uz, force)),
        msg.text("report.velocity", lang, vz=abs(response.Vz) * 1e3, zone=zone),
    ]
    if zf.row41_is_bottom(params):
        lines.append(msg.text("report.row41_bottom", lang))
    else:
        lines.append(msg.text("report.stress41", lang, Sz=abs(response.Sz41),
                              phase=za.phase_deg(response.Sz41, force)))
    width = za.loaded_width(params)
    if width:
        k = za.dynamic_stiffness(force * width, response.uz, response.fr)
        lines.append(msg.text("report.stiffness", lang, k=k.stiffness, c=k.damping,
                              loss=k.loss_angle_deg))
    return lines


def caveat_lines(edges, lang):
    """The box caveat that opens a report of the damping bands."""
    if edges.kind != "damping":
        return []
    return ["  " + za.BOX_CAVEAT[lang], ""]


def run_report(plt, path, run_dir, settlement, history, points, edges=za.DAMPING,
               lang="es"):
    """informe.pdf of one run: the text page, then the three figures."""
    p = history.params
    response = za.steady_response(history)
    lines = [msg.text("report.results_in", lang, path=os.path.abspath(run_dir)), ""]
    lines += caveat_lines(edges, lang)
    lines += [msg.text("report.parameters", lang)]
    lines += ["  " + ln for ln in za.parameter_lines(p)[:zr.ECHO_LINES]]
    lines += [msg.text("report.options", lang)
              + (" ".join(history.options) or msg.text("report.no_options", lang))]
    lines += ["", msg.text("report.grid_head", lang)]
    lines += grid_lines(p, edges, history, lang)
    lines += ["", msg.text("report.warnings_head", lang, name=zr.RUN_STDERR)]
    lines += warning_lines(run_dir, lang)
    lines += [
        "", msg.text("report.key_results", lang),
        msg.text("report.total_settlement", lang, total=history.total_settlement * 1e3,
                 t=zf.snapshot_time(history)),
        maximum_line("Sz", history.max_Sz, history.max_Sz_at, p, "N/m2", lang),
        maximum_line("V", history.max_V, history.max_V_at, p, "m/s", lang),
    ]
    lines += steady_lines(response, p, lang)
    if edges.kind != "damping":
        lines += ["", msg.text("report.note", lang) + edges.note(lang)]
    title = msg.text("report.run_title", lang)
    figures = text_pages(plt, title, lines)
    figures += [zf.translate(fig, lang) for fig in (
        zf.settlement_figure(plt, settlement, history, edges),
        zf.history_figure(plt, history, edges),
        zf.stress_figure(plt, points, history, edges))]
    write_pdf(plt, path, figures, title)


# The sweep's table: header (a key of the catalogue, or the header itself),
# width, and the cell of a row in a language.
TABLE_COLUMNS = (
    ("fr Hz", 7, lambda r, lang: r.fr_text),
    ("table.steady", 4,
     lambda r, lang: msg.text("table.yes" if r.response.steady else "table.no", lang)),
    ("uz mm", 10, lambda r, lang: f"{r.uz_mm:.4g}"),
    ("table.phase", 7,
     lambda r, lang: f"{za.phase_deg(r.response.uz, r.response.force):.1f}"),
    ("vz mm/s", 9, lambda r, lang: f"{r.vz_mm_s:.4g}"),
    ("Sz41 N/m2", 10, lambda r, lang: f"{abs(r.response.Sz41):.4g}"),
    ("Re K N/m/m", 10, lambda r, lang: f"{r.stiffness.stiffness:.4g}"),
    ("c Ns/m/m", 9, lambda r, lang: f"{r.stiffness.damping:.4g}"),
    ("table.loss", 7, lambda r, lang: f"{r.stiffness.loss_angle_deg:.1f}"),
    ("table.zone", 20, lambda r, lang: za.zone_name(r.zone, lang) or ""),
)


def table_lines(rows, lang="es"):
    def line(cells):
        return " ".join(str(c).rjust(w) for c, (_, w, _) in zip(cells, TABLE_COLUMNS))

    def header(name):
        return msg.text(name, lang) if name in msg.MESSAGES else name

    lines = [line([header(name) for name, _, _ in TABLE_COLUMNS])]
    lines.append("-" * len(lines[0]))
    lines += [line([value(r, lang) for _, _, value in TABLE_COLUMNS]) for r in rows]
    return lines


def sweep_warnings(runs, lang="es"):
    """Each distinct warning the runs wrote on stderr, once, with the runs
    that wrote it."""
    lines = ["  " + ln for ln in zr.warning_lines(runs)]
    return lines or [msg.text("report.none", lang)]


def sweep_report(plt, path, runs, rows, failed, summary, figure, input_name=None,
                 rotating=False, edges=za.DAMPING, lang="es"):
    """informe.pdf of a sweep: the box caveat for the damping bands, the
    case, the runs' warnings, the summary, the failures, then the curves and
    the table."""
    params = rows[0].params
    varying = ("fr", "Qe") if rotating else ("fr",)
    head = (msg.text("report.sweep_head", lang, count=len(runs))
            + (msg.text("report.sweep_of", lang, name=input_name) if input_name else "")
            + (msg.text("report.sweep_rotating", lang) if rotating else ""))
    lines = [head, ""] + caveat_lines(edges, lang)
    lines += [msg.text("report.sweep_parameters", lang)]
    lines += ["  " + ln for ln in za.parameter_lines(
        params, None, varying, msg.text("report.sweep_each_own", lang))[:zr.ECHO_LINES]]
    lines += ["", msg.text("report.grid_head", lang)]
    lines += grid_lines(params, edges, None, lang)
    lines += ["", msg.text("report.sweep_warnings_head", lang, name=zr.RUN_STDERR)]
    lines += sweep_warnings(runs, lang)
    lines += ["", msg.text("report.failed_head", lang)]
    lines += [f"  fr = {fr}: {why}" for fr, why in failed] or [
        msg.text("report.none", lang)]
    lines += ["", msg.text("report.summary", lang)] + ["  " + ln for ln in summary]
    title = msg.text("report.sweep_title", lang)
    figures = text_pages(plt, title, lines)
    figures.append(zf.translate(figure, lang))
    figures += text_pages(plt, msg.text("report.table_title", lang), table_lines(rows, lang),
                          fontsize=6.8)
    write_pdf(plt, path, figures, title)
