"""The figures of a run and of a sweep, as matplotlib figures: the tools
save them as PNG files (zapata-plot, zapata-sweep) or as pages of a PDF
report (zapata-report). Every function takes pyplot as its first argument,
so that importing this module draws nothing and needs no display.

    settlement_figure(plt, settlement, history)   asentamientos
    history_figure(plt, history)                   historia
    stress_figure(plt, points, history)            bulbo de esfuerzos
    sweep_figure(plt, rows, ...)                   curva de respuesta
"""

import math
import textwrap

import numpy as np

from . import analysis as za
from . import arguments
from . import options as zo
from . import results as zr

# Ends of the dead-load ramp (step 30000) and of the amplitude ramp of the
# oscillating load (step 60000); the frequency itself never ramps.
RAMP_ENDS = ((zr.DEAD_LOAD_RAMP_END_STEP, "fin de la rampa de la carga muerta"),
             (zr.RAMP_END_STEP, "fin de la rampa de amplitud de Qe"))
ISOBARS = (10, 20, 50, 80)
HISTORY_ROW = 41



def edge_note(edges):
    """The caption's word on the edges of the model."""
    if edges.kind == "damping":
        return ("El amortiguamiento de borde del modelo refleja ondas: las "
                "amplitudes incluyen resonancias de la caja del modelo "
                "(--boundary=pml las absorbe).")
    return (f"Bordes: capa absorbente (--boundary=pml, {edges.cells} celdas) "
            "en lugar de las bandas de amortiguamiento.")


def edge_label(edges):
    what = ("bandas de amortiguamiento" if edges.kind == "damping"
            else "capa absorbente")
    return f"{what} (valores sin sentido f\u00edsico)"


def case_caption(params, varying=()):
    """One line of the case's main parameters for a figure's caption; those
    in `varying` (a sweep's fr, a rotating machine's Qe) are left out."""
    if not params:
        return ""
    p = params
    loads = [f"{name} = {p[name]:g}" + (" Hz" if name == "fr" else "")
             for name in ("Qe", "fr", "Q0") if name not in varying]
    return (f"B = {p['B']:g} m, H_1 = {p['H_1']:g} m, dx = {p['dx']:g} m, "
            f"dz = {p['dz']:g} m; estrato 1: ro = {p['ro_1']:g}, "
            f"E = {p['E_1']:g}, v = {p['v_1']:g}; estrato 2: ro = {p['ro_2']:g}, "
            f"E = {p['E_2']:g}, v = {p['v_2']:g}; " + ", ".join(loads))


def add_caption(fig, lines, bottom=0.06):
    """The caption under the axes, its lines wrapped to the figure's width."""
    width = int(fig.get_figwidth() * 17)  # characters of 7.5 points
    wrapped = [part for line in lines if line
               for part in textwrap.wrap(line, width)]
    caption = fig.text(0.01, 0.005, "\n".join(wrapped), fontsize=7.5, va="bottom")
    caption.zapata_caption = (lines, width)  # to wrap again in another language
    fig.tight_layout(rect=(0, bottom + 0.012 * max(len(wrapped) - 2, 0), 1, 1))


def snapshot_time(history):
    """Time of the last step, when the settlement and the stresses are
    taken: (nt - 1) dt of the last sample."""
    return float(history.t[-1]) if len(history.nt) else math.nan


def loaded_strip(params):
    """(first x, last x) of the loaded width 2 nB dx, each loaded column
    standing for dx around its grid point; None when nothing is loaded."""
    grid = zr.grid_of(params)
    footing = grid.footing(params["dx"]) if grid else None
    if footing is None:
        return None
    half = 0.5 * params["dx"]
    return footing[0] - half, footing[1] + half


def strip_labels(params):
    width = za.loaded_width(params)
    return (f"ancho cargado 2 nB dx = {width:g} m",
            f"B = {params['B']:g} m (centrado en la franja cargada)")


def band_spans(params, edges):
    """x spans of the left and right edge zones and the z span of the
    bottom one, over the grid points they hold."""
    grid = zr.grid_of(params)
    if grid is None:
        return None
    left, right, bottom = edges.widths()
    dx, dz = params["dx"], params["dz"]
    return ((0.0, (left - 1) * dx), ((grid.nx - right) * dx, (grid.nx - 1) * dx),
            ((grid.nz - bottom) * dz, (grid.nz - 1) * dz))


def settlement_figure(plt, result, history, edges=za.DAMPING):
    p = result.params
    x = (result.column - 1.0) * p["dx"]
    fig, ax = plt.subplots(figsize=(9, 5.2))
    ax.plot(x, result.settlement * 1.0e3, "-o", markersize=2.5, color="tab:blue")
    strip = loaded_strip(p)
    if strip:
        loaded, b_label = strip_labels(p)
        ax.axvspan(*strip, color="tab:orange", alpha=0.3, label=loaded)
        centre = 0.5 * (strip[0] + strip[1])
        for edge in (centre - 0.5 * p["B"], centre + 0.5 * p["B"]):
            ax.axvline(edge, color="k", linestyle="--", linewidth=0.9,
                       label=b_label if edge < centre else None)
    bands = band_spans(p, edges)
    if bands:
        for k, span in enumerate(bands[:2]):
            ax.axvspan(*span, facecolor="0.6", alpha=0.2, hatch="/",
                       edgecolor="0.4", label=edge_label(edges) if k == 0 else None)
    ax.axhline(0.0, color="0.5", linewidth=0.8)
    ax.legend(loc="lower right", fontsize=8)
    ax.set_xlabel("x (m)")
    ax.set_ylabel("asentamiento de la columna (mm; negativo: hacia abajo)")
    t = snapshot_time(history)
    ax.set_title(f"Asentamiento por columna: instant\u00e1nea en t = {t:.3g} s "
                 f"(paso {int(history.nt[-1])})")
    ax.grid(True, alpha=0.3)
    add_caption(fig, [case_caption(p), edge_note(edges)])
    return fig


def displacement(history):
    """Displacement under the centre, m, downward positive: the integral of
    Vz(nD,1) over the samples (trapezoids of 20 steps)."""
    t = history.t
    vz = history.Vz1
    steps = np.diff(t) * 0.5 * (vz[1:] + vz[:-1])
    return np.concatenate(([0.0], np.cumsum(steps)))


def row41_is_bottom(params):
    """Whether row 41 of the history is the bottom row of the grid, where
    the stress stays at rounding noise."""
    grid = zr.grid_of(params)
    return grid is not None and grid.nz <= HISTORY_ROW


def history_figure(plt, history, edges=za.DAMPING):
    p = history.params
    t = history.t
    depth = 40 * p["dz"]
    response = za.steady_response(history)
    panels = (
        (history.Sz1, "Sz(nD,1) (N/m\u00b2)",
         "Esfuerzo vertical aplicado en la superficie (compresi\u00f3n positiva)", None),
        (history.Vz1 * 1.0e3, "Vz(nD,1) (mm/s)",
         "Velocidad vertical en la superficie bajo el centro (hacia abajo positiva)",
         "Vz"),
        (displacement(history) * 1.0e3, "uz (mm)",
         "Desplazamiento de la superficie bajo el centro: integral de Vz, hacia "
         "abajo positivo (no es el asentamiento de los archivos)",
         "uz"),
        (history.Sz41, "Sz(nD,41) (N/m\u00b2)",
         f"Esfuerzo vertical a z = 40 dz = {depth:g} m bajo el centro (fila 41)"
         + (": la fila del fondo, ruido de redondeo, no un resultado"
            if row41_is_bottom(p) else ""),
         None if row41_is_bottom(p) else "Sz41"),
    )
    fig, axes = plt.subplots(4, 1, figsize=(10, 11), sharex=True)
    dt = p["dt"]
    for ax, (values, label, title, fitted) in zip(axes, panels):
        ax.plot(t, values, linewidth=0.6, color="tab:blue")
        for step, _ in RAMP_ENDS:
            ax.axvline(step * dt, color="tab:red", linestyle="--", linewidth=0.9)
        if response is not None and fitted:
            ax.axvspan(response.first_step * dt, response.last_step * dt,
                       color="tab:green", alpha=0.06)
            ax.text(0.005, 0.97, steady_text(response, fitted), transform=ax.transAxes,
                    va="top", fontsize=7.5, color="tab:green",
                    bbox=dict(facecolor="white", alpha=0.8, edgecolor="none"))
        ax.set_ylabel(label)
        ax.set_title(title, fontsize=10)
        ax.grid(True, alpha=0.3)
    for k, (step, text) in enumerate(RAMP_ENDS):
        # One above the other, so that they cannot overlap on a long history.
        axes[0].annotate(f"{text} ({step * dt:.2g} s)", xy=(step * dt, 0.0),
                         xycoords=("data", "axes fraction"), xytext=(3, 3 + 11 * k),
                         textcoords="offset points", va="bottom", fontsize=8,
                         color="tab:red")
    axes[-1].set_xlabel("t (s)")
    fig.suptitle("Respuesta bajo el centro de la zapata (columna nD)")
    window = ("sin ventana estacionaria (no hay muestras tras el paso 60000)"
              if response is None else
              f"ajuste a fr = {response.fr:g} Hz (coseno, seno, constante y deriva) "
              f"entre los pasos {response.first_step} y {response.last_step}: "
              f"{response.periods:.1f} periodos; "
              + ("estacionaria" if response.steady else
                 "NO estacionaria: " + unsteady_es(response)))
    add_caption(fig, [case_caption(p), window, edge_note(edges)], bottom=0.05)
    return fig


def unsteady_es(response):
    if response.periods < za.MIN_PERIODS:
        return f"menos de {za.MIN_PERIODS:g} periodos en la ventana"
    return (f"los ajustes de Vz en las dos mitades de la ventana difieren en "
            f"{100 * response.Vz_halves:.1f} % de amplitud (m\u00e1s de "
            f"{100 * za.HALVES_TOLERANCE:g} %)")


def steady_text(response, which):
    """The fitted amplitude and phase of one quantity, for its panel."""
    value, amplitude = {
        "Vz": (response.Vz, f"{abs(response.Vz) * 1e3:.4g} mm/s"),
        "uz": (response.uz, f"{abs(response.uz) * 1e3:.4g} mm"),
        "Sz41": (response.Sz41, f"{abs(response.Sz41):.4g} N/m\u00b2"),
    }[which]
    if not value:
        return f"amplitud {amplitude}"
    phase = round(za.phase_deg(value, response.force)) + 0  # no "-0"
    return f"amplitud {amplitude}, fase {phase}\u00b0 respecto a la fuerza"


def section_grid(result):
    """X, Z and Sz as (columns, rows) arrays: the points run column by
    column, rows downward within each column."""
    n = len(result.X)
    if n == 0:
        raise zr.ResultFileError("puntosModelar.txt holds no grid point")
    changes = (result.X[1:] != result.X[0]).nonzero()[0]
    rows = int(changes[0]) + 1 if changes.size else n
    if rows < 2 or n % rows or n // rows < 2:
        raise zr.ResultFileError(
            "puntosModelar.txt: the points do not form a grid of at least 2 x 2"
        )
    shape = (n // rows, rows)
    return (a.reshape(shape) for a in (result.X, result.Z, result.Sz))


def deepest_points(contours):
    """For each isobar, the deepest point of its line: under the footing,
    where a label does not cover the load."""
    points = []
    for level_paths in contours.allsegs:
        vertices = [v for seg in level_paths for v in seg]
        if vertices:
            points.append(max(vertices, key=lambda v: v[1]))
    return points


def stress_figure(plt, result, history, edges=za.DAMPING):
    p = result.params
    X, Z, Sz = section_grid(result)
    fig, ax = plt.subplots(figsize=(10, 8.2))
    filled = ax.contourf(X, Z, Sz, levels=np.linspace(0.0, 100.0, 21),
                         cmap="YlOrRd", extend="both")
    fig.colorbar(filled, ax=ax, shrink=0.8,
                 label="esfuerzo vertical (% de la carga en superficie)")
    isobars = [v for v in ISOBARS if Sz.min() < v < Sz.max()]
    if isobars:
        lines = ax.contour(X, Z, Sz, levels=isobars, colors="k", linewidths=0.9)
        ax.clabel(lines, fmt="%d %%", fontsize=8, manual=deepest_points(lines))

    z_max = float(Z.max())
    z_top = -0.04 * z_max
    strip = loaded_strip(p)
    if strip:
        loaded, b_label = strip_labels(p)
        ax.fill_between(strip, z_top, 0.0, color="0.25", label=loaded)
        centre = 0.5 * (strip[0] + strip[1])
        ax.plot([centre - 0.5 * p["B"], centre + 0.5 * p["B"]], [z_top * 1.6] * 2,
                color="k", linewidth=1.0, marker="|", label=b_label)
    bands = band_spans(p, edges)
    if bands:
        (l0, l1), (r0, r1), (b0, b1) = bands
        style = dict(facecolor="0.6", alpha=0.2, edgecolor="0.4", hatch="/",
                     linewidth=0)
        ax.add_patch(plt.Rectangle((l0, 0.0), l1 - l0, z_max, label=edge_label(edges), **style))
        ax.add_patch(plt.Rectangle((r0, 0.0), r1 - r0, z_max, **style))
        ax.add_patch(plt.Rectangle((l0, b0), r1 - l0, b1 - b0, **style))
    if 0.0 < p["H_1"] < z_max:
        ax.axhline(p["H_1"], color="tab:blue", linestyle="--", linewidth=1.2,
                   label=f"contacto estrato 1 / estrato 2 (H_1 = {p['H_1']:g} m)")
    depth = 40 * p["dz"]
    if depth <= z_max:
        ax.axhline(depth, color="tab:green", linestyle=":", linewidth=1.0,
                   label=f"z = 40 dz = {depth:g} m (fila 41 del historial)")
    ax.set_xlim(0.0, float(X.max()) + p["dx"])
    ax.set_ylim(z_max, z_top * 2.2)  # depth downward
    ax.set_aspect("equal")
    ax.set_xlabel("x (m)")
    ax.set_ylabel("profundidad z (m)")
    t = snapshot_time(history)
    ax.set_title(f"Bulbo de esfuerzos: Sz en % de la carga en superficie, "
                 f"instant\u00e1nea en t = {t:.3g} s\nisobaras de 10, 20, 50 y 80 %")
    # Under the section, where it can cover no isobar.
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.1), ncol=2, fontsize=7.5)
    add_caption(fig, [case_caption(p), edge_note(edges)])
    return fig


def sweep_figure(plt, rows, operating_fr=None, failed=(), rotating=False,
                 edges=za.DAMPING):
    """The response curves of a sweep: amplitudes, phase, stiffness and
    damping against the frequency, and the displacement on the log-log
    vibration-severity panel. Hollow markers: not steady, or an edge error
    beyond the tolerance (SweepRow.trustworthy)."""
    fr = np.array([r.fr for r in rows])
    steady = np.array([r.trustworthy for r in rows], dtype=bool)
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
    ax_s.set_title(f"Amplitud de esfuerzo vertical a z = 40 dz = {depth:g} m"
                   + (": la fila del fondo, ruido de redondeo, no un resultado"
                      if row41_is_bottom(rows[0].params) else ""), fontsize=10)
    # Unwrapped along the curve: a lag that grows past 180 degrees is drawn
    # as it grows, not as a jump of 360.
    curve(ax_ph, unwrapped([za.phase_deg(r.response.uz, r.response.force)
                            for r in rows]), "uz")
    curve(ax_ph, unwrapped([za.phase_deg(r.response.Sz41, r.response.force)
                            for r in rows]), "Sz a 40 dz", color="tab:green")
    ax_ph.set_ylabel("fase respecto a la fuerza (\u00b0)")
    ax_ph.set_title("Fase (negativa: atrasada respecto a la fuerza)", fontsize=10)
    ax_ph.legend(fontsize=8)
    for ax in (ax_u, ax_v, ax_s):
        ax.set_ylim(0.0, 1.15 * ax.get_ylim()[1])  # room for the peak labels

    stiffness = [r.stiffness.stiffness for r in rows]
    curve(ax_k, stiffness, "Re K")
    clip_outliers(ax_k, stiffness)
    ax_k.set_ylabel("rigidez Re K (N/m por m)")
    ax_k.set_title("Rigidez y amortiguamiento din\u00e1micos por metro de zapata",
                   fontsize=10)
    ax_c = ax_k.twinx()
    damping = [r.stiffness.damping for r in rows]
    ax_c.plot(fr, damping, "--", color="tab:red", linewidth=1.0,
              label="c = Im K / \u03c9")
    clip_outliers(ax_c, damping, spreads=40.0)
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
             "marcador hueco: no estacionaria o no fiable por los bordes")
    fig.suptitle(title, fontsize=11)
    caption = [case_caption(rows[0].params, ("Qe", "fr") if rotating else ("fr",)),
               edge_note(edges)]
    if failed:
        caption.append("Fallaron (no dibujadas): fr = "
                       + ", ".join(f for f, _ in failed) + " Hz")
    add_caption(fig, caption, bottom=0.05)
    return fig


def unwrapped(degrees):
    """Phases in degrees with the jumps of 360 taken out."""
    values = np.asarray(degrees, dtype=float)
    if not np.isfinite(values).all():
        return values
    return np.degrees(np.unwrap(np.radians(values)))


def clip_outliers(ax, values, note=True, spreads=8.0):
    """Limits the y axis to the points that lie within eight median absolute
    deviations of the median, widened by a fifth, and says so when others
    fall outside: near a zero of the displacement K = F / u runs off any
    scale that would show the rest."""
    values = np.asarray(values, dtype=float)
    median = np.median(values)
    spread = np.median(np.abs(values - median))
    inside = values[np.abs(values - median) <= spreads * spread] if spread > 0 else values
    lo, hi = float(inside.min()), float(inside.max())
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
    uz = np.array([r.uz_mm for r in rows])
    lo = min(fr.min(), 1.0)
    hi = max(fr.max(), 100.0)
    f_line = np.geomspace(lo, hi, 50)
    lines_mm_s = [line * za.IN_PER_S * 1.0e3 for line in za.SEVERITY_LINES_IN_S]

    def along(f, v, text, **style):
        # Written along the lines, whose slope is -1 on the log-log axes,
        # at the point (f, v / (2 pi f)).
        u = v / (2.0 * math.pi * f)
        ax.text(f, u, text, rotation=math.degrees(math.atan2(-u, f)),
                transform_rotates_text=True, rotation_mode="anchor", **style)

    for line, v in zip(za.SEVERITY_LINES_IN_S, lines_mm_s):
        ax.plot(f_line, v / (2.0 * math.pi * f_line), color="0.55", linewidth=0.7)
        along(lo * (hi / lo) ** 0.04, v, f"{line:g} in/s = {v:.3g} mm/s", fontsize=6.5,
              color="0.45", ha="left", va="bottom")
    # Each zone's name in its band, between the lines that bound it (the
    # first and the last zone beyond the outer lines).
    bounds = [lines_mm_s[0] / 2.0] + lines_mm_s + [lines_mm_s[-1] * 2.0]
    for zone, v_lo, v_hi in zip(za.SEVERITY_ZONES, bounds[:-1], bounds[1:]):
        along(lo * (hi / lo) ** 0.78, math.sqrt(v_lo * v_hi), za.zone_name(zone, "es"),
              fontsize=7.5, color="0.2", ha="center", va="center")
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
    ax.set_title("L\u00edmites de vibraci\u00f3n: carta de severidad para "
                 "maquinaria general", fontsize=10)
    ax.grid(True, which="both", alpha=0.2)


def add_edge_options(parser):
    """The run's boundary: the result files record it, so these only check
    it (a run made otherwise is refused)."""
    parser.add_argument("--boundary", choices=("damping", "pml"),
                        help="refuse the run unless it ran with zapata "
                             "--boundary=KIND (its files record it)")
    parser.add_argument("--pml-cells", metavar="N",
                        type=arguments.option_type(arguments.count, "--pml-cells", least=1,
                                                   most=zo.PML_CELLS_MOST),
                        help="refuse the run unless its absorbing layer is N "
                             "cells wide")


def edges_of(args, history):
    """The edges the run recorded, checked against the command line."""
    return za.check_edges(za.edges_of_run(history.options), args.boundary,
                          args.pml_cells)


# The figures' Spanish phrases in English, for a report asked for in English
# (zapata-report --lang en): each text of a drawn figure is rewritten phrase
# by phrase, the longest first, so that the numbers in it stay as drawn.
ENGLISH = {
    "fin de la rampa de la carga muerta": "end of the dead-load ramp",
    "fin de la rampa de amplitud de Qe": "end of the amplitude ramp of Qe",
    "El amortiguamiento de borde del modelo refleja ondas: las amplitudes "
    "incluyen resonancias de la caja del modelo (--boundary=pml las absorbe).":
        "The edge damping of the model reflects waves: the amplitudes carry "
        "resonances of the model's box (--boundary=pml absorbs them).",
    "Bordes: capa absorbente": "Edges: absorbing layer",
    "en lugar de las bandas de amortiguamiento.": "in place of the damping bands.",
    "celdas": "cells",
    "bandas de amortiguamiento": "damping bands",
    "capa absorbente": "absorbing layer",
    "valores sin sentido f\u00edsico": "values without physical meaning",
    "estrato 1": "stratum 1", "estrato 2": "stratum 2",
    "ancho cargado": "loaded width",
    "centrado en la franja cargada": "centred on the loaded strip",
    "asentamiento de la columna (mm; negativo: hacia abajo)":
        "settlement of the column (mm; negative: downward)",
    "Asentamiento por columna: instant\u00e1nea en": "Settlement of each column: snapshot at",
    "paso": "step",
    "Esfuerzo vertical aplicado en la superficie (compresi\u00f3n positiva)":
        "Vertical stress applied at the surface (compression positive)",
    "Velocidad vertical en la superficie bajo el centro (hacia abajo positiva)":
        "Vertical velocity of the surface under the centre (downward positive)",
    "Desplazamiento de la superficie bajo el centro: integral de Vz, hacia abajo "
    "positivo (no es el asentamiento de los archivos)":
        "Displacement of the surface under the centre: the integral of Vz, downward "
        "positive (not the settlement of the files)",
    "Esfuerzo vertical a": "Vertical stress at",
    "bajo el centro (fila 41)": "under the centre (row 41)",
    ": la fila del fondo, ruido de redondeo, no un resultado":
        ": the bottom row, rounding noise, not a result",
    "Respuesta bajo el centro de la zapata (columna nD)":
        "Response under the centre of the footing (column nD)",
    "sin ventana estacionaria (no hay muestras tras el paso 60000)":
        "no steady window (no samples after step 60000)",
    "ajuste a": "fit at",
    "(coseno, seno, constante y deriva)": "(cosine, sine, constant and drift)",
    "entre los pasos": "between steps", " y ": " and ",
    "periodos": "periods",
    "NO estacionaria": "NOT steady", "no estacionaria": "not steady",
    "estacionaria": "steady",
    "menos de": "fewer than", "en la ventana": "in the window",
    "los ajustes de Vz en las dos mitades de la ventana difieren en":
        "the fits of Vz over the two halves of the window differ by",
    "de amplitud": "in amplitude", "m\u00e1s de": "more than",
    "amplitud": "amplitude", "fase": "phase",
    "respecto a la fuerza": "from the force",
    "esfuerzo vertical (% de la carga en superficie)":
        "vertical stress (% of the surface load)",
    "contacto": "interface",
    "fila 41 del historial": "row 41 of the history",
    "profundidad z (m)": "depth z (m)",
    "Bulbo de esfuerzos: Sz en % de la carga en superficie, instant\u00e1nea en":
        "Stress bulb: Sz in % of the surface load, snapshot at",
    "isobaras de 10, 20, 50 y 80 %": "isobars of 10, 20, 50 and 80 %",
    "frecuencia de carga fr (Hz)": "load frequency fr (Hz)",
    "Amplitud de desplazamiento vertical bajo el centro":
        "Amplitude of the vertical displacement under the centre",
    "Amplitud de velocidad vertical bajo el centro":
        "Amplitude of the vertical velocity under the centre",
    "Amplitud de esfuerzo vertical a": "Amplitude of the vertical stress at",
    "Sz a 40 dz": "Sz at 40 dz",
    "Fase (negativa: atrasada respecto a la fuerza)":
        "Phase (negative: lagging the force)",
    "rigidez Re K (N/m por m)": "stiffness Re K (N/m per m)",
    "Rigidez y amortiguamiento din\u00e1micos por metro de zapata":
        "Dynamic stiffness and damping per metre of footing",
    "amortiguamiento c (N s/m por m)": "damping c (N s/m per m)",
    "operaci\u00f3n": "operating",
    "(m\u00e1quina rotatoria)": "(rotating machine)",
    "Qe constante": "constant Qe",
    "Respuesta estacionaria contra frecuencia (ajuste a fr despu\u00e9s del paso":
        "Steady response against frequency (fit at fr after step",
    "marcador hueco": "hollow marker",
    "no estacionaria o no fiable por los bordes": "not steady, or not trustworthy for the edges",
    "Fallaron (no dibujadas)": "Failed (not drawn)",
    "hay puntos fuera de escala (u casi nula)": "points off the scale (u nearly zero)",
    "frecuencia (Hz)": "frequency (Hz)",
    "uz, amplitud (mm)": "uz, amplitude (mm)",
    "L\u00edmites de vibraci\u00f3n: carta de severidad para maquinaria general":
        "Vibration limits: severity chart for general machinery",
}
ENGLISH.update({za.SEVERITY_ZONES_ES[zone]: zone for zone in za.SEVERITY_ZONES})


_ENGLISH_PATTERN = []


def in_english(text):
    """A text of the figures with its Spanish phrases in English, each
    replaced once (a line end may stand for a blank within a phrase)."""
    import re

    if not _ENGLISH_PATTERN:
        phrases = sorted(ENGLISH, key=len, reverse=True)
        # Whole words only: "amplitud" is not to be found in "amplitude".
        _ENGLISH_PATTERN.append(re.compile("|".join(
            (r"\b" if phrase[:1].isalnum() else "")
            + r"\s+".join(re.escape(word) for word in phrase.split(" "))
            + (r"\b" if phrase[-1:].isalnum() else "")
            for phrase in phrases)))

    def english(match):
        found = match.group(0)
        return (ENGLISH.get(found) or ENGLISH.get(" ".join(found.split()))
                or ENGLISH.get(" " + " ".join(found.split()) + " ") or found)

    return _ENGLISH_PATTERN[0].sub(english, text)


def translate(fig, lang):
    """Rewrites every text of a drawn figure in the language asked (the
    figures are drawn in Spanish); the caption is wrapped again."""
    if lang != "en":
        return fig
    import matplotlib.text

    for artist in fig.findobj(matplotlib.text.Text):
        caption = getattr(artist, "zapata_caption", None)
        if caption:
            lines, width = caption
            artist.set_text("\n".join(part for line in lines if line for part in
                                      textwrap.wrap(in_english(line), width)))
            continue
        text = artist.get_text()
        if text:
            artist.set_text(in_english(text))
    return fig
