"""The answers of the tools as data: what a report prints and what its JSON
file holds are the same numbers, taken here once.

    run_answer(history, edges, footing, warnings) -> dict of one run
    block_answer(footing)                         -> the rigid block and the soil
    envelope(tool, ...)                           -> the keys every JSON file has
    write_json(path, answer)                      -> written whole

Every key that holds a number names its unit after an underscore
("settlement_total_m", "uz_amplitude_mm", "K_re_N_per_m_per_m"); a number
without a unit in its key is a count or a ratio. Amplitudes are those of
the steady response at the load frequency, phases relative to the force in
degrees (negative when the response lags). A value that cannot be given is
null.
"""

import dataclasses
import datetime
import json
import math
import os

from . import analysis as za
from . import figures as zf
from . import files
from . import footing as zd
from . import results as zr
from . import version as zv

# The JSON files' own version: a reader can tell a later layout.
FORMAT = 1


def unit_key(name, unit):
    """The key of a quantity and its unit: ("K_re", "N/m per m") ->
    "K_re_N_per_m_per_m", ("Vz_halves", "%") -> "Vz_halves_percent"."""
    if not unit:
        return name
    words = unit.replace("%", "percent").replace("/", " per ").split()
    return "_".join([name] + words)


PARAMETER_KEYS = {short: unit_key(short, za.PARAM_UNITS[short]) for short, _ in zr.ECHO_LABELS}


def finite(value):
    """A float for JSON, None for a value that is not finite (JSON has no
    NaN)."""
    value = float(value)
    return value if math.isfinite(value) else None


def parameters(params):
    return {PARAMETER_KEYS[short]: finite(params[short]) for short, _ in zr.ECHO_LABELS}


def grid(params):
    g = zr.grid_of(params)
    if g is None:
        return None
    return {"nx": g.nx, "nz": g.nz, "nB": g.nB, "nD": g.nD,
            "loaded_width_m": finite(2 * g.nB * params["dx"]),
            "row41_depth_m": finite(40 * params["dz"])}


def edges(e):
    left, right, bottom = e.widths()
    return {"kind": e.kind, "left_cells": left, "right_cells": right,
            "bottom_cells": bottom}


def envelope(tool, input_name=None, project=None, case=None, program_options=(),
             tool_options=None, params=None, edge=None, warnings=()):
    """The keys every answer of the tools opens with."""
    answer = {
        "format": FORMAT,
        "tool": tool,
        "version": zv.version(),
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
        "project": project,
        "case": case,
        "input": input_name,
        "options": {"program": list(program_options), "tool": tool_options or {}},
    }
    if params is not None:
        answer["parameters"] = parameters(params)
        answer["grid"] = grid(params)
    if edge is not None:
        answer["edges"] = edges(edge)
    answer["warnings"] = list(warnings)
    return answer


def stiffness(k, prefix=""):
    """K = k + i w c per metre of footing."""
    return {prefix + "K_re_N_per_m_per_m": finite(k.stiffness),
            prefix + "c_N_s_per_m_per_m": finite(k.damping),
            prefix + "loss_angle_deg": finite(k.loss_angle_deg)}


def maximum(value, at, params, unit):
    i, j = at
    if (i, j) == (0, 0):
        return None
    return {unit_key("value", unit): finite(value), "column": i, "row": j,
            "x_m": finite((i - 1) * params["dx"]), "z_m": finite((j - 1) * params["dz"])}


@dataclasses.dataclass
class BlockAnswer:
    """A rigid footing's block of mass M on the soil, from zapataRigida.txt:
    the block moves as u = F / (K - M w^2), so the soil's impedance is
    K = F / u + M w^2 (force and displacement downward positive)."""
    mass: float  # kg/m
    width: float  # m
    fr: float
    motion: zd.BlockMotion

    @property
    def omega(self):
        return 2.0 * math.pi * self.fr

    @property
    def block(self):
        """F / u = K - M w^2, what the block's motion answers for."""
        return za.Stiffness(1.0 / self.motion.compliance, self.omega)

    @property
    def soil(self):
        """K of the soil under the block."""
        return za.Stiffness(1.0 / self.motion.compliance + self.mass * self.omega ** 2,
                            self.omega)

    @property
    def u(self):
        return self.motion.displacement.amplitude

    @property
    def force(self):
        return self.motion.force.amplitude


def block_answer(footing, fr):
    """The block's answer, or None without a whole period to fit."""
    motion = zd.block_motion(footing.nt, footing.displacement, footing.force, fr)
    if motion is None:
        return None
    return BlockAnswer(footing.mass, footing.width, fr, motion)


def run_results(history, footing=None):
    """The key numbers of one run."""
    p = history.params
    response = za.steady_response(history)
    results = {
        "settlement_total_m": finite(history.total_settlement),
        "snapshot_time_s": finite(zf.snapshot_time(history)),
        "max_tension_Sz": maximum(history.max_Sz, history.max_Sz_at, p, "N/m2"),
        "max_downward_velocity_V": maximum(history.max_V, history.max_V_at, p, "m/s"),
    }
    steady = None
    if response is not None:
        force = response.force
        row41 = not zf.row41_is_bottom(p)
        steady = {
            "fr_Hz": finite(response.fr),
            "first_step": response.first_step,
            "last_step": response.last_step,
            "periods": finite(response.periods),
            "steady": bool(response.steady),
            "unsteadiness": response.unsteadiness("en"),
            "uz_amplitude_mm": finite(abs(response.uz) * 1e3),
            "uz_phase_deg": finite(za.phase_deg(response.uz, force)),
            "vz_amplitude_mm_per_s": finite(abs(response.Vz) * 1e3),
            "severity_zone": za.severity_zone(abs(response.Vz)),
            "Sz41_amplitude_N_per_m2": finite(abs(response.Sz41)) if row41 else None,
            "Sz41_phase_deg": finite(za.phase_deg(response.Sz41, force)) if row41 else None,
        }
        width = za.loaded_width(p)
        # Under a rigid block the surface's load over its motion is the
        # block's K - M w^2, not the soil's: that comes from the block's file.
        if width and footing is None:
            steady.update(stiffness(za.dynamic_stiffness(force * width, response.uz,
                                                         response.fr)))
    results["steady"] = steady
    if footing is not None:
        block = block_answer(footing, p["fr"])
        rigid = {"mass_kg_per_m": finite(footing.mass), "width_m": finite(footing.width)}
        if block is not None:
            rigid.update({
                "force_amplitude_N_per_m": finite(abs(block.force)),
                "uz_amplitude_mm": finite(abs(block.u) * 1e3),
                "uz_phase_deg": finite(za.phase_deg(block.u, block.force)),
                "periods": block.motion.displacement.cycles,
                "steady": bool(block.motion.steady),
                "soil": stiffness(block.soil),
                "block_F_over_u": stiffness(block.block),
            })
        results["rigid_footing"] = rigid
    return results


def write_json(path, answer):
    """The answer as JSON (UTF-8, keys in the order given), written beside
    `path` and renamed over it whole (zapata.files)."""
    files.write_text(path, json.dumps(answer, ensure_ascii=False, indent=1,
                                      allow_nan=False) + "\n")
    return path


def column_key(header):
    """The JSON key of a CSV column: "uz_amp[mm]" -> "uz_amp_mm",
    "K_re[N/m per m]" -> "K_re_N_per_m_per_m"; a flag "steady[0/1]" is
    "steady"."""
    name, _, unit = header.partition("[")
    unit = unit.rstrip("]")
    return name if unit == "0/1" else unit_key(name, unit)


def column_value(header, text):
    """A CSV cell as JSON: a flag as true or false, a number as a number
    (null when not finite), a word as itself, an empty cell as null."""
    if header.endswith("[0/1]"):
        return text == "1"
    if not text:
        return None
    try:
        return finite(float(text))
    except ValueError:
        return text


def csv_rows(headers, rows):
    """The rows of a CSV table (lists of cell texts) as JSON objects: the
    JSON holds exactly what the CSV does, keyed by name and unit."""
    keys = [column_key(h) for h in headers]
    return [{k: column_value(h, v) for k, h, v in zip(keys, headers, row)} for row in rows]


def json_beside(path):
    """The JSON answer's file beside a report or table: sweep.csv ->
    sweep.json, informe.pdf -> informe.json."""
    stem, ext = os.path.splitext(path)
    return (stem if ext.lower() in (".pdf", ".csv") else path) + ".json"
