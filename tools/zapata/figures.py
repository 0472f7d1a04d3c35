"""The figures of a run and of a sweep, as matplotlib figures: the tools
save them as PNG files (zapata-plot, zapata-sweep) or as pages of a PDF
report (zapata-report). Every function takes pyplot as its first argument,
so that importing this module draws nothing and needs no display.

    settlement_figure(plt, settlement, history)   asentamientos
    history_figure(plt, history)                   historia
    stress_figure(plt, points, history)            bulbo de esfuerzos
    sweep_figure(plt, rows, ...)                   curva de respuesta

Each draws its words in the language `lang` (es or en) from the message
catalogue (zapata.messages, keys "figure.*").
"""

import math
import textwrap

import numpy as np

from . import analysis as za
from . import arguments
from . import messages as msg
from . import options as zo
from . import results as zr

# Ends of the dead-load ramp (step 30000) and of the amplitude ramp of the
# oscillating load (step 60000); the frequency itself never ramps.
RAMP_ENDS = ((zr.DEAD_LOAD_RAMP_END_STEP, "figure.ramp_dead_load"),
             (zr.RAMP_END_STEP, "figure.ramp_amplitude"))
ISOBARS = (10, 20, 50, 80)
HISTORY_ROW = 41



def edge_note(edges, lang):
    """The caption's word on the edges of the model."""
    if edges.kind == "damping":
        return msg.text("figure.edges_damping", lang)
    return msg.text("figure.edges_pml", lang, cells=edges.cells)


def edge_label(edges, lang):
    return msg.text("figure.band_damping" if edges.kind == "damping" else "figure.band_pml",
                    lang)


def case_caption(params, lang, varying=()):
    """One line of the case's main parameters for a figure's caption; those
    in `varying` (a sweep's fr, a rotating machine's Qe) are left out."""
    if not params:
        return ""
    p = params
    loads = [f"{name} = {p[name]:g}" + (" Hz" if name == "fr" else "")
             for name in ("Qe", "fr", "Q0") if name not in varying]
    return msg.text("figure.case", lang, loads=", ".join(loads),
                    **{name: p[name] for name in ("B", "H_1", "dx", "dz", "ro_1", "E_1",
                                                  "v_1", "ro_2", "E_2", "v_2")})


def add_caption(fig, lines, bottom=0.06):
    """The caption under the axes, its lines wrapped to the figure's width."""
    width = int(fig.get_figwidth() * 17)  # characters of 7.5 points
    wrapped = [part for line in lines if line
               for part in textwrap.wrap(line, width)]
    caption = fig.text(0.01, 0.005, "\n".join(wrapped), fontsize=7.5, va="bottom")
    caption.zapata_caption = lines  # a report takes them into its own caption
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


def strip_labels(params, lang):
    return (msg.text("figure.loaded_width", lang, width=za.loaded_width(params)),
            msg.text("figure.b_centred", lang, B=params["B"]))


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


def settlement_figure(plt, result, history, edges=za.DAMPING, lang="es"):
    p = result.params
    x = (result.column - 1.0) * p["dx"]
    fig, ax = plt.subplots(figsize=(9, 5.2))
    ax.plot(x, result.settlement * 1.0e3, "-o", markersize=2.5, color="tab:blue")
    strip = loaded_strip(p)
    if strip:
        loaded, b_label = strip_labels(p, lang)
        ax.axvspan(*strip, color="tab:orange", alpha=0.3, label=loaded)
        centre = 0.5 * (strip[0] + strip[1])
        for edge in (centre - 0.5 * p["B"], centre + 0.5 * p["B"]):
            ax.axvline(edge, color="k", linestyle="--", linewidth=0.9,
                       label=b_label if edge < centre else None)
    bands = band_spans(p, edges)
    if bands:
        for k, span in enumerate(bands[:2]):
            ax.axvspan(*span, facecolor="0.6", alpha=0.2, hatch="/",
                       edgecolor="0.4", label=edge_label(edges, lang) if k == 0 else None)
    ax.axhline(0.0, color="0.5", linewidth=0.8)
    ax.legend(loc="lower right", fontsize=8)
    ax.set_xlabel("x (m)")
    ax.set_ylabel(msg.text("figure.settlement_axis", lang))
    ax.set_title(msg.text("figure.settlement_title", lang, t=snapshot_time(history),
                          step=int(history.nt[-1])))
    ax.grid(True, alpha=0.3)
    add_caption(fig, [case_caption(p, lang), edge_note(edges, lang)])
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


def history_figure(plt, history, edges=za.DAMPING, lang="es"):
    p = history.params
    t = history.t
    depth = 40 * p["dz"]
    response = za.steady_response(history)
    panels = (
        (history.Sz1, "Sz(nD,1) (N/m\u00b2)", msg.text("figure.surface_stress", lang), None),
        (history.Vz1 * 1.0e3, "Vz(nD,1) (mm/s)", msg.text("figure.surface_velocity", lang),
         "Vz"),
        (displacement(history) * 1.0e3, "uz (mm)",
         msg.text("figure.surface_displacement", lang), "uz"),
        (history.Sz41, "Sz(nD,41) (N/m\u00b2)",
         msg.text("figure.row41_stress", lang, depth=depth)
         + (msg.text("figure.bottom_row", lang) if row41_is_bottom(p) else ""),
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
            ax.text(0.005, 0.97, steady_text(response, fitted, lang), transform=ax.transAxes,
                    va="top", fontsize=7.5, color="tab:green",
                    bbox=dict(facecolor="white", alpha=0.8, edgecolor="none"))
        ax.set_ylabel(label)
        ax.set_title(title, fontsize=10)
        ax.grid(True, alpha=0.3)
    for k, (step, key) in enumerate(RAMP_ENDS):
        # One above the other, so that they cannot overlap on a long history.
        axes[0].annotate(f"{msg.text(key, lang)} ({step * dt:.2g} s)", xy=(step * dt, 0.0),
                         xycoords=("data", "axes fraction"), xytext=(3, 3 + 11 * k),
                         textcoords="offset points", va="bottom", fontsize=8,
                         color="tab:red")
    axes[-1].set_xlabel("t (s)")
    fig.suptitle(msg.text("figure.history_title", lang))
    if response is None:
        window = msg.text("figure.no_window", lang)
    else:
        window = msg.text(
            "figure.window", lang, fr=response.fr, first=response.first_step,
            last=response.last_step, periods=response.periods,
            state=(msg.text("figure.steady", lang) if response.steady else
                   msg.text("figure.not_steady", lang, why=unsteady(response, lang))))
    add_caption(fig, [case_caption(p, lang), window, edge_note(edges, lang)], bottom=0.05)
    return fig


def unsteady(response, lang):
    if response.periods < za.MIN_PERIODS:
        return msg.text("figure.few_periods", lang, least=za.MIN_PERIODS)
    return msg.text("figure.halves_differ", lang, percent=100 * response.Vz_halves,
                    tolerance=100 * za.HALVES_TOLERANCE)


def steady_text(response, which, lang):
    """The fitted amplitude and phase of one quantity, for its panel."""
    value, amplitude = {
        "Vz": (response.Vz, f"{abs(response.Vz) * 1e3:.4g} mm/s"),
        "uz": (response.uz, f"{abs(response.uz) * 1e3:.4g} mm"),
        "Sz41": (response.Sz41, f"{abs(response.Sz41):.4g} N/m\u00b2"),
    }[which]
    if not value:
        return msg.text("figure.amplitude", lang, amplitude=amplitude)
    phase = round(za.phase_deg(value, response.force)) + 0  # no "-0"
    return msg.text("figure.amplitude_phase", lang, amplitude=amplitude, phase=phase)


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


def stress_figure(plt, result, history, edges=za.DAMPING, lang="es"):
    p = result.params
    X, Z, Sz = section_grid(result)
    fig, ax = plt.subplots(figsize=(10, 8.2))
    filled = ax.contourf(X, Z, Sz, levels=np.linspace(0.0, 100.0, 21),
                         cmap="YlOrRd", extend="both")
    fig.colorbar(filled, ax=ax, shrink=0.8,
                 label=msg.text("figure.stress_axis", lang))
    isobars = [v for v in ISOBARS if Sz.min() < v < Sz.max()]
    if isobars:
        lines = ax.contour(X, Z, Sz, levels=isobars, colors="k", linewidths=0.9)
        ax.clabel(lines, fmt="%d %%", fontsize=8, manual=deepest_points(lines))

    z_max = float(Z.max())
    z_top = -0.04 * z_max
    strip = loaded_strip(p)
    if strip:
        loaded, b_label = strip_labels(p, lang)
        ax.fill_between(strip, z_top, 0.0, color="0.25", label=loaded)
        centre = 0.5 * (strip[0] + strip[1])
        ax.plot([centre - 0.5 * p["B"], centre + 0.5 * p["B"]], [z_top * 1.6] * 2,
                color="k", linewidth=1.0, marker="|", label=b_label)
    bands = band_spans(p, edges)
    if bands:
        (l0, l1), (r0, r1), (b0, b1) = bands
        style = dict(facecolor="0.6", alpha=0.2, edgecolor="0.4", hatch="/",
                     linewidth=0)
        ax.add_patch(plt.Rectangle((l0, 0.0), l1 - l0, z_max, label=edge_label(edges, lang),
                                   **style))
        ax.add_patch(plt.Rectangle((r0, 0.0), r1 - r0, z_max, **style))
        ax.add_patch(plt.Rectangle((l0, b0), r1 - l0, b1 - b0, **style))
    if 0.0 < p["H_1"] < z_max:
        ax.axhline(p["H_1"], color="tab:blue", linestyle="--", linewidth=1.2,
                   label=msg.text("figure.interface", lang, H_1=p["H_1"]))
    depth = 40 * p["dz"]
    if depth <= z_max:
        ax.axhline(depth, color="tab:green", linestyle=":", linewidth=1.0,
                   label=msg.text("figure.row41_line", lang, depth=depth))
    ax.set_xlim(0.0, float(X.max()) + p["dx"])
    ax.set_ylim(z_max, z_top * 2.2)  # depth downward
    ax.set_aspect("equal")
    ax.set_xlabel("x (m)")
    ax.set_ylabel(msg.text("figure.depth_axis", lang))
    ax.set_title(msg.text("figure.stress_title", lang, t=snapshot_time(history)))
    # Under the section, where it can cover no isobar.
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.1), ncol=2, fontsize=7.5)
    add_caption(fig, [case_caption(p, lang), edge_note(edges, lang)])
    return fig


def sweep_figure(plt, rows, operating_fr=None, failed=(), rotating=False,
                 edges=za.DAMPING, lang="es"):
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
        ax.set_xlabel(msg.text("figure.load_frequency_axis", lang))

    uz = [r.uz_mm for r in rows]
    curve(ax_u, uz, "uz")
    ax_u.set_ylabel("uz (mm)")
    ax_u.set_title(msg.text("figure.displacement_amplitude", lang), fontsize=10)
    for k in za.local_maxima(uz):
        ax_u.annotate(f"{rows[k].fr_text} Hz\n{uz[k]:.3g} mm", (fr[k], uz[k]),
                      xytext=(0, 6), textcoords="offset points", ha="center",
                      fontsize=7, color="tab:purple")
    curve(ax_v, [r.vz_mm_s for r in rows], "vz")
    ax_v.set_ylabel("vz (mm/s)")
    ax_v.set_title(msg.text("figure.velocity_amplitude", lang), fontsize=10)
    depth = 40 * rows[0].params["dz"]
    curve(ax_s, [abs(r.response.Sz41) for r in rows], "Sz41")
    ax_s.set_ylabel("Sz (N/m\u00b2)")
    ax_s.set_title(msg.text("figure.stress_amplitude", lang, depth=depth)
                   + (msg.text("figure.bottom_row", lang)
                      if row41_is_bottom(rows[0].params) else ""), fontsize=10)
    # Unwrapped along the curve: a lag that grows past 180 degrees is drawn
    # as it grows, not as a jump of 360.
    curve(ax_ph, unwrapped([za.phase_deg(r.response.uz, r.response.force)
                            for r in rows]), "uz")
    curve(ax_ph, unwrapped([za.phase_deg(r.response.Sz41, r.response.force)
                            for r in rows]), msg.text("figure.row41_curve", lang),
          color="tab:green")
    ax_ph.set_ylabel(msg.text("figure.phase_axis", lang))
    ax_ph.set_title(msg.text("figure.phase_title", lang), fontsize=10)
    ax_ph.legend(fontsize=8)
    for ax in (ax_u, ax_v, ax_s):
        ax.set_ylim(0.0, 1.15 * ax.get_ylim()[1])  # room for the peak labels

    stiffness = [r.stiffness.stiffness for r in rows]
    curve(ax_k, stiffness, "Re K")
    clip_outliers(ax_k, stiffness, lang)
    ax_k.set_ylabel(msg.text("figure.stiffness_axis", lang))
    ax_k.set_title(msg.text("figure.stiffness_title", lang), fontsize=10)
    ax_c = ax_k.twinx()
    damping = [r.stiffness.damping for r in rows]
    ax_c.plot(fr, damping, "--", color="tab:red", linewidth=1.0,
              label="c = Im K / \u03c9")
    clip_outliers(ax_c, damping, lang, spreads=40.0)
    ax_c.set_ylabel(msg.text("figure.damping_axis", lang), color="tab:red")
    ax_c.legend(loc="upper right", fontsize=8)

    severity_panel(ax_lim, rows, fr, steady, lang)
    if operating_fr is not None:
        for ax in (ax_u, ax_v, ax_s, ax_ph, ax_k, ax_lim):
            ax.axvline(operating_fr, color="tab:orange", linewidth=1.2,
                       linestyle=":")
        ax_u.annotate(msg.text("figure.operating", lang, fr=operating_fr), (operating_fr, 1.0),
                      xycoords=("data", "axes fraction"), xytext=(3, -10),
                      textcoords="offset points", fontsize=8, color="tab:orange")
    force = msg.text("figure.rotating_load" if rotating else "figure.constant_load", lang)
    fig.suptitle(msg.text("figure.sweep_title", lang, step=zr.STEADY_AFTER_STEP, force=force),
                 fontsize=11)
    caption = [case_caption(rows[0].params, lang, ("Qe", "fr") if rotating else ("fr",)),
               edge_note(edges, lang)]
    if failed:
        caption.append(msg.text("figure.failed", lang, frequencies=", ".join(f for f, _ in failed)))
    add_caption(fig, caption, bottom=0.05)
    return fig


def unwrapped(degrees):
    """Phases in degrees with the jumps of 360 taken out."""
    values = np.asarray(degrees, dtype=float)
    if not np.isfinite(values).all():
        return values
    return np.degrees(np.unwrap(np.radians(values)))


def clip_outliers(ax, values, lang, note=True, spreads=8.0):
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
            ax.text(0.01, 0.02, msg.text("figure.off_scale", lang),
                    transform=ax.transAxes, fontsize=7, color="0.3")


def severity_panel(ax, rows, fr, steady, lang):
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
        along(lo * (hi / lo) ** 0.78, math.sqrt(v_lo * v_hi), za.zone_name(zone, lang),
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
    ax.set_xlabel(msg.text("figure.frequency_axis", lang))
    ax.set_ylabel(msg.text("figure.severity_axis", lang))
    ax.set_title(msg.text("figure.severity_title", lang), fontsize=10)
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

