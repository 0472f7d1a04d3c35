"""The PDF reports, laid out by zapata.document: one for a
run (informe.pdf beside its result files), one for a sweep (informe.pdf in
the sweep's directory) and the design check's (informe-diseno.pdf).

    run_report(plt, path, run_dir, settlement, history, points, edges, lang, ...)
    sweep_report(plt, path, runs, rows, failed, summary, figure, ...)
    design_report(path, title, ...)

Every report opens with its title block (project, case, date, the
program's version, the input file) and the answer (a table of results with
their units, the verdict where there is one), goes on with the figures,
numbered and captioned, and closes with the parameters, the grid, the
options and every warning, as tables. Every word is in the language asked.
"""

import dataclasses
import datetime
import os
import sys

from . import analysis as za
from . import answers as zans
from . import figures as zf
from . import files
from . import messages as msg
from . import program_warnings as zw
from . import results as zr
from . import version as zv

REPORT_NAME = "informe.pdf"
RUN_STDERR = zr.RUN_STDERR
RUN_INPUT = zr.RUN_INPUT

def t(key, lang, **values):
    """A phrase of the reports in the language asked, filled in."""
    return msg.text("report." + key, lang, **values)


def meaning(short, lang):
    """What a parameter of the echo is, in the language asked."""
    return msg.text("parameter." + short, lang)


def new_document(title, lang, creator):
    """A document of the report: reportlab is imported only when a report
    is written, so that the tools that write none do not need it."""
    try:
        from . import document as zdoc
    except ImportError as e:
        raise zr.ResultFileError(f"{e.name} is not available to {sys.executable}, no report "
                                 "written (Debian: python3-reportlab)") from None

    words = zdoc.Words(t("figure", lang), t("page", lang), t("of", lang))
    return zdoc.Document(title, words, footer=f"{title} - zapata {zv.version()}",
                         creator=creator)


def title_rows(lang, project=None, case=None, input_name=None, results_dir=None):
    """The title block: who, what, when, with which program and input."""
    now = datetime.datetime.now(datetime.timezone.utc)
    rows = [
        (t("project", lang), project or t("not_given", lang)),
        (t("case", lang), case or "-"),
        (t("date", lang), now.strftime("%Y-%m-%d %H:%M UTC")),
        (t("version", lang), f"zapata {zv.version()}"),
        (t("input", lang), input_name or t("not_recorded", lang)),
    ]
    if results_dir:
        rows.append((t("results_dir", lang), os.path.abspath(results_dir)))
    return rows


def parameter_table(doc, params, lang, varying=()):
    doc.heading(t("parameters", lang))
    doc.paragraph(t("parameters_note", lang), "note")
    rows = []
    for short, _ in zr.ECHO_LABELS:
        what = meaning(short, lang)
        if short in varying:
            what += " " + t("varies", lang)
        rows.append((short, za.single_text(params[short]), za.PARAM_UNITS[short] or "-",
                     what))
    doc.table([t("symbol", lang), t("value", lang), t("unit", lang), t("meaning", lang)],
              rows, widths=[0.12, 0.18, 0.12, 0.58], align_right=(1,))


def grid_rows(params, edges, history, lang):
    grid = zr.grid_of(params)
    if grid is None:
        return [(t("no_grid", lang), "", "")]
    width = za.loaded_width(params)
    left, right, bottom = edges.widths()
    kind = "edges_damping" if edges.kind == "damping" else "edges_pml"
    rows = [
        (t("nx", lang), f"{grid.nx}, {grid.nz}", ""),
        (t("nB", lang), f"{grid.nB}, {grid.nD}", ""),
        (t("width", lang, B=params["B"], a=grid.nD - grid.nB, b=grid.nD + grid.nB - 1),
         f"{width:.6g}", "m"),
        (t("row41", lang), f"{40 * params['dz']:.6g}", "m"),
        (t("edges", lang), t(kind, lang, l=left, r=right, b=bottom), ""),
    ]
    if history is not None and len(history.nt):
        rows.append((t("steps", lang), f"{int(history.nt[-1])}, {len(history.nt)}", ""))
    return rows


def grid_table(doc, params, edges, history, lang):
    doc.heading(t("grid", lang))
    doc.table([t("quantity", lang), t("value", lang), t("unit", lang)],
              grid_rows(params, edges, history, lang), widths=[0.55, 0.33, 0.12])


def options_table(doc, options, lang, tool_options=()):
    doc.heading(t("options", lang))
    rows = [(t("program_options", lang), " ".join(options) or t("none", lang))]
    rows += list(tool_options)
    doc.table(None, rows, widths=[0.4, 0.6])


def warnings_table(doc, heading, lines, lang):
    doc.heading(heading)
    doc.table(None, [(line,) for line in lines] or [(t("none", lang),)], widths=[1.0])


def run_warnings(run_dir, lang, most=40):
    """What the program wrote on stderr, when it was saved beside the
    results; None when it was not."""
    path = os.path.join(run_dir, RUN_STDERR)
    try:
        text = files.read_bytes(path).decode("latin-1")
    except OSError:
        return None
    lines = [ln.rstrip() for ln in text.splitlines() if ln.strip()]
    if lang == "es":
        lines = [zw.in_spanish(ln) for ln in lines]
    if len(lines) > most:
        lines = lines[:most] + [t("and_more", lang, n=len(lines) - most, path=path)]
    return lines


def input_name(run_dir):
    """The input of the run when it lies beside the results (a sweep's and
    a design's runs keep theirs as input.txt)."""
    path = os.path.join(run_dir, RUN_INPUT)
    return RUN_INPUT if os.path.isfile(path) else None


def figure_caption(fig):
    """The caption lines drawn under a figure, taken off it to be set as
    the document's caption, the figure laid out again without them."""
    import matplotlib.text

    lines = []
    for artist in fig.findobj(matplotlib.text.Text):
        caption = getattr(artist, "zapata_caption", None)
        if caption:
            lines += [line for line in caption if line]
            artist.remove()
    if lines:
        fig.tight_layout()
    return " ".join(line if line.endswith((".", ")")) else line + "." for line in lines)


def place_figure(doc, plt, fig, what):
    """A figure of zapata.figures in the report, drawn in the report's
    language: its caption the document's, numbered."""
    extra = figure_caption(fig)
    doc.figure(fig, what + (" " + extra if extra else ""))
    plt.close(fig)


def at_text(value, at, params, unit, lang):
    i, j = at
    if (i, j) == (0, 0):
        return t("no_positive", lang), "", ""
    x, z = (i - 1) * params["dx"], (j - 1) * params["dz"]
    return f"{value:.4g}", unit, t("at", lang, i=i, j=j, x=x, z=z)


def number(value, digits=4):
    return "-" if value is None else f"{value:.{digits}g}"


def run_results_rows(history, results, lang):
    """The answer's table of a run: quantity, value, unit, note."""
    p = history.params
    rows = [(t("settlement", lang), number(results["settlement_total_m"] * 1e3), "mm",
             t("settlement_note", lang, t=results["snapshot_time_s"]))]
    s = results["steady"]
    deg = t("degrees", lang)
    if s is None:
        rows.append((t("window", lang, fr=p["fr"]), t("no_window", lang), "", ""))
    else:
        state = (t("steady", lang) if s["steady"] else
                 t("not_steady", lang, why=za.steady_response(history).unsteadiness(lang)))
        rows += [
            (t("window", lang, fr=s["fr_Hz"]), f"{s['periods']:.1f}", t("periods", lang),
             t("window_value", lang, a=s["first_step"], b=s["last_step"], state=state)),
            (t("uz", lang), number(s["uz_amplitude_mm"]), "mm", ""),
            (t("uz_phase", lang), f"{s['uz_phase_deg']:.1f}", deg, ""),
            (t("vz", lang), number(s["vz_amplitude_mm_per_s"]), "mm/s",
             za.zone_name(s["severity_zone"], lang) or ""),
        ]
        z = 40 * p["dz"]
        if s["Sz41_amplitude_N_per_m2"] is None:
            rows.append((t("sz41", lang, z=z), "-", "N/m\u00b2", t("sz41_bottom", lang)))
        else:
            rows += [(t("sz41", lang, z=z), number(s["Sz41_amplitude_N_per_m2"]),
                      "N/m\u00b2", ""),
                     (t("sz41_phase", lang), f"{s['Sz41_phase_deg']:.1f}", deg, "")]
        if "K_re_N_per_m_per_m" in s:
            rows += [(t("K", lang), number(s["K_re_N_per_m_per_m"]),
                      t("N/m per m", lang), ""),
                     (t("c", lang), number(s["c_N_s_per_m_per_m"]),
                      t("N s/m per m", lang), ""),
                     (t("loss", lang), f"{s['loss_angle_deg']:.1f}", deg, "")]
    rows.append((t("max_sz", lang),) + at_text(history.max_Sz, history.max_Sz_at, p,
                                                 "N/m\u00b2", lang))
    rows.append((t("max_v", lang),) + at_text(history.max_V, history.max_V_at, p, "m/s",
                                                lang))
    return rows


def block_rows(rigid, lang):
    deg = t("degrees", lang)
    rows = [(t("mass", lang), f"{rigid['mass_kg_per_m']:g}", "kg/m", ""),
            (t("block_width", lang), f"{rigid['width_m']:g}", "m", "")]
    if "soil" not in rigid:
        return rows + [(t("block_window", lang), t("no_block_fit", lang), "", "")]
    state = t("steady" if rigid["steady"] else "not_steady_plain", lang)
    soil, block = rigid["soil"], rigid["block_F_over_u"]
    rows += [
        (t("block_window", lang), f"{rigid['periods']}", t("periods", lang), state),
        (t("block_force", lang), number(rigid["force_amplitude_N_per_m"]), "N/m", ""),
        (t("block_u", lang), number(rigid["uz_amplitude_mm"]), "mm", ""),
        (t("block_phase", lang), f"{rigid['uz_phase_deg']:.1f}", deg, ""),
        (t("soil_K", lang), number(soil["K_re_N_per_m_per_m"]), t("N/m per m", lang), ""),
        (t("soil_c", lang), number(soil["c_N_s_per_m_per_m"]), t("N s/m per m", lang), ""),
        (t("soil_loss", lang), f"{soil['loss_angle_deg']:.1f}", deg, ""),
        (t("block_K", lang), number(block["K_re_N_per_m_per_m"]), t("N/m per m", lang), ""),
        (t("block_loss", lang), f"{block['loss_angle_deg']:.1f}", deg, ""),
    ]
    return rows


RESULT_WIDTHS = [0.44, 0.13, 0.12, 0.31]


def results_table(doc, rows, lang):
    doc.table([t("quantity", lang), t("value", lang), t("unit", lang), t("note", lang)],
              rows, widths=RESULT_WIDTHS, align_right=(1,))


def caveat(doc, edges, lang):
    """The box caveat, at the top of every report of the damping bands."""
    if edges.kind == "damping":
        doc.paragraph(za.BOX_CAVEAT[lang], "strong")


def run_report(plt, path, run_dir, settlement, history, points, edges=za.DAMPING,
               lang="es", project=None, case=None, footing=None, results=None,
               warnings=None):
    """informe.pdf of one run. `results` are its key numbers as
    zapata.answers.run_results gives them (the same as its JSON)."""
    p = history.params
    results = results or zans.run_results(history, footing)
    doc = new_document(t("run_title", lang), lang, "zapata-report")
    doc.title_block(title_rows(lang, project, case or os.path.basename(
        os.path.abspath(run_dir)), input_name(run_dir), run_dir))
    caveat(doc, edges, lang)
    doc.heading(t("answer", lang))
    results_table(doc, run_results_rows(history, results, lang), lang)
    if "rigid_footing" in results:
        doc.heading(t("block_head", lang, file=zr.FOOTING_FILE))
        doc.paragraph(t("block_note", lang), "note")
        results_table(doc, block_rows(results["rigid_footing"], lang), lang)
    if edges.kind != "damping":
        doc.paragraph(edges.note(lang), "note")
    place_figure(doc, plt, zf.settlement_figure(plt, settlement, history, edges, lang),
                 t("fig_settlement", lang))
    place_figure(doc, plt, zf.history_figure(plt, history, edges, lang),
                 t("fig_history", lang))
    place_figure(doc, plt, zf.stress_figure(plt, points, history, edges, lang),
                 t("fig_stress", lang))
    parameter_table(doc, p, lang)
    grid_table(doc, p, edges, history, lang)
    options_table(doc, history.options, lang)
    if warnings is None:
        warnings = run_warnings(run_dir, lang)
    warnings_table(doc, t("run_warnings", lang),
                   [t("no_stderr", lang)] if warnings is None else warnings, lang)
    doc.write(path)


# The sweep's table: the header's key, the unit, the value of a row.
TABLE_COLUMNS = (
    ("fr", "Hz", lambda r, lang: r.fr_text),
    ("steady", "", lambda r, lang: t("yes" if r.trustworthy else "no", lang)),
    ("uz", "mm", lambda r, lang: f"{r.uz_mm:.4g}"),
    ("phase", "\u00b0", lambda r, lang: f"{za.phase_deg(r.response.uz, r.response.force):.1f}"),
    ("vz", "mm/s", lambda r, lang: f"{r.vz_mm_s:.4g}"),
    ("Sz41", "N/m\u00b2", lambda r, lang: f"{abs(r.response.Sz41):.4g}"),
    ("ReK", "N/m/m", lambda r, lang: f"{r.stiffness.stiffness:.4g}"),
    ("c", "N s/m/m", lambda r, lang: f"{r.stiffness.damping:.4g}"),
    ("loss", "\u00b0", lambda r, lang: f"{r.stiffness.loss_angle_deg:.1f}"),
    ("zone", "", lambda r, lang: za.zone_name(r.zone, lang) or ""),
    # The edge error: % and degrees, * where it is the larger neighbour's.
    ("edge", "", lambda r, lang: "" if r.edge is None else
     f"{r.edge.amplitude_percent:.1f}/{r.edge.phase_deg:.1f}{'' if r.edge.measured else '*'}"),
    # The grid error: % and degrees.
    ("grid", "", lambda r, lang: "" if r.grid is None else
     f"{r.grid.amplitude_percent:.1f}/{r.grid.phase_deg:.1f}"),
)
TABLE_WIDTHS = [0.06, 0.07, 0.07, 0.07, 0.07, 0.08, 0.10, 0.10, 0.07, 0.13, 0.09, 0.09]


def sweep_table(doc, rows, lang):
    header = [msg.text("table." + key, lang) + (f" ({unit})" if unit else "")
              for key, unit, _ in TABLE_COLUMNS]
    doc.table(header, [[value(r, lang) for _, _, value in TABLE_COLUMNS] for r in rows],
              widths=TABLE_WIDTHS, align_right=tuple(range(len(TABLE_COLUMNS) - 1)))


def sweep_warnings(runs, lang):
    lines = zr.warning_lines(runs)
    return [zw.in_spanish(ln) for ln in lines] if lang == "es" else lines


def sweep_report(plt, path, runs, rows, failed, summary, figure, input_name=None,
                 rotating=False, edges=za.DAMPING, lang="es", project=None, case=None,
                 tool_options=()):
    """informe.pdf of a sweep: the summary and the table first, then the
    curves, then the case, the options and the runs' warnings."""
    params = rows[0].params
    varying = ("fr", "Qe") if rotating else ("fr",)
    doc = new_document(t("sweep_title", lang), lang, "zapata-sweep")
    head = t("sweep_head", lang, n=len(runs)) + (
        "; " + t("rotating", lang) if rotating else "")
    doc.title_block(title_rows(lang, project, case or head, input_name,
                               os.path.dirname(os.path.abspath(path))))
    caveat(doc, edges, lang)
    doc.heading(t("summary", lang))
    for line in summary:
        if edges.kind == "damping" and za.BOX_CAVEAT[lang] in line:
            continue  # said above, once
        doc.paragraph(line)
    doc.heading(t("table", lang))
    sweep_table(doc, rows, lang)
    if failed:
        doc.heading(t("failed", lang))
        doc.table(None, [(f"fr = {fr}", why) for fr, why in failed], widths=[0.15, 0.85])
    extra = figure_caption(figure)
    doc.figure(figure, t("fig_sweep", lang) + (" " + extra if extra else ""))
    parameter_table(doc, params, lang, varying)
    grid_table(doc, params, edges, None, lang)
    options_table(doc, runs[0].options if runs else (), lang, tool_options)
    warnings_table(doc, t("sweep_warnings", lang), sweep_warnings(runs, lang), lang)
    doc.write(path)


@dataclasses.dataclass
class DesignContent:
    """What the design check's report shows, every text in its language."""
    title: str
    title_rows: list
    verdict: str
    failures: list
    criterion_head: str
    criterion: list
    results: list  # (quantity, value, unit, note)
    warning: str  # the block's weight against the dead load, or None
    figure: object  # the matplotlib figure
    caption: str
    impedance_head: str
    impedance: tuple  # (header, rows)
    notes: list
    params: dict
    varying: tuple
    edges: za.Edges
    options: tuple
    tool_options: list
    failed: list  # (label, why)
    failed_head: str
    warnings: list
    lang: str
    # What another mode of the block adds (the sliding and rocking): rows of
    # the results, (figure, caption) and (heading, (header, rows)) after the
    # first's.
    extra_results: list = dataclasses.field(default_factory=list)
    extra_figures: list = dataclasses.field(default_factory=list)
    extra_tables: list = dataclasses.field(default_factory=list)


def design_report(plt, path, c):
    """informe-diseno.pdf: the verdict and the criterion it is judged
    against, the results, the figure, then the curves' numbers, the case,
    the options and the warnings."""
    lang = c.lang
    doc = new_document(c.title, lang, "zapata-design")
    doc.title_block(c.title_rows)
    doc.paragraph(c.verdict, "title")
    for line in c.failures:
        doc.paragraph("- " + line, "strong")
    doc.heading(c.criterion_head)
    for line in c.criterion:
        doc.paragraph(line)
    if c.warning:
        doc.paragraph(t("warning", lang) + c.warning, "strong")
    doc.heading(t("answer", lang))
    results_table(doc, c.results + c.extra_results, lang)
    for line in c.notes:
        doc.paragraph(line, "note")
    for fig, caption in [(c.figure, c.caption)] + c.extra_figures:
        extra = figure_caption(fig)
        doc.figure(fig, caption + (" " + extra if extra else ""))
    for head, (header, rows) in [(c.impedance_head, c.impedance)] + c.extra_tables:
        doc.heading(head)
        doc.table(header, rows, align_right=tuple(range(len(header) - 1)))
    parameter_table(doc, c.params, lang, c.varying)
    grid_table(doc, c.params, c.edges, None, lang)
    options_table(doc, c.options, lang, c.tool_options)
    if c.failed:
        doc.heading(c.failed_head)
        doc.table(None, c.failed, widths=[0.25, 0.75])
    warnings = [zw.in_spanish(ln) if lang == "es" else ln for ln in c.warnings]
    warnings += [c.warning] if c.warning else []
    warnings_table(doc, t("sweep_warnings", lang), warnings, lang)
    doc.write(path)


def lines_report(path, title, title_rows, verdict, failures, criterion_head, criterion, lines,
                 figure, caption, lang, creator):
    """A short report: the title block, the verdict with what fails and the
    criterion it is judged against, the numbers as paragraphs, the figure."""
    doc = new_document(title, lang, creator)
    doc.title_block(title_rows)
    doc.paragraph(verdict, "title")
    for line in failures:
        doc.paragraph("- " + line, "strong")
    doc.heading(criterion_head)
    for line in criterion:
        doc.paragraph(line)
    doc.heading(t("answer", lang))
    for line in lines:
        doc.paragraph(line)
    doc.figure(figure, caption)
    doc.write(path)
