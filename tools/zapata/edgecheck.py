"""The edge error of a dynamic answer: how much it moves when the absorbing
layer changes. A sweep or a design check runs a second time, with a layer
half as thick again as the one zapata chooses, at a subset of its
frequencies (the first, the last and every `every`-th between); the answer
of the check run against that of the run itself is the edge error there,
and between two checked frequencies a row takes the larger of theirs (the
error of the edges swings with the guided waves' phase, which the samples
do not follow: the larger neighbour is the honest bound, not a line).

On the layered sites of doc/validation.md the difference between the layer
chosen and one half as thick again is 0.1 to 3 % and up to 4 degrees where
both are within 7 % and 7 degrees of the exact impedance, and 8 % where the
stratum's resonance leaves the run unsteady; a row whose edge error exceeds
EDGE_TOLERANCE_PERCENT in amplitude or EDGE_TOLERANCE_DEG in phase is not
called steady or trustworthy.

    chosen_pml_cells(params)       the layer zapata --boundary=pml chooses
    check_pml_cells(params)        the layer of the check runs
    checked_indices(count, every)  which of `count` frequencies are checked
    edge_errors(frs, values, checked)  an EdgeError for each frequency

The grid error of a dynamic answer: how much it moves for the shift in
frequency that the grid makes of the soil's waves and resonances, which
the edges cannot show. Two shifts, added as a bound:

  - the stratum's thickness: the staggered grid holds the interface of the
    strata half a row apart in its normal and its shear stresses (the first
    row of stratum 2 stands for the cell from half a row above it in
    compression), so the stratum's resonances and cut-offs move by up to
    dz / (2 H_1) of their frequency (1.25 % for 4 m on dz = 0.1);
  - the dispersion of the slowest shear wave, which the second-order
    staggered differences carry at sin(k h / 2) / (k h / 2) of its speed
    along a grid line, h the larger spacing (0.16 % at 32 cells a
    wavelength; the time step's share is below 1e-5 there).

The answer's sensitivity to that shift is taken from the rows themselves,
the steeper of the slopes d ln|v| / d ln f and d phase / d ln f to either
neighbour; the grid error is the slope times the shift. Near a sharp
minimum of the impedance, where |K| moves 15 to 40 % for 1 % of frequency,
it is large, and rightly: on a soft stratum over a stiff soil the rigid
strip's |K| at Vp / 4 H_1 is 0.65, 0.77 and 0.83 of the exact one at dz =
0.2, 0.1 and 0.05, converging at first order, whatever the edges and the
run length (doc/validation.md). The slopes between rows a sweep's step
apart are blunter than the curve's own, so the estimate is low at a sharp
minimum (13 % there on dz = 0.1, against 25 %), but it is over the
tolerance wherever the grid spoils a row on the layered sites measured. A
row whose grid error exceeds the edge tolerances is not called trustworthy
either.

    grid_shift(params, fr)             the relative shift of frequency
    grid_errors(frs, values, params)   a GridError for each frequency
"""

import cmath
import dataclasses
import math

from . import messages as msg
from . import results as zr

EDGE_TOLERANCE_PERCENT = 5.0
EDGE_TOLERANCE_DEG = 5.0
# The check runs' layer against the chosen one.
CHECK_WIDTH_NUMERATOR, CHECK_WIDTH_DENOMINATOR = 3, 2
# Every second frequency by default.
DEFAULT_EVERY = 2
PML_CELLS_DEFAULT = 10  # the program's pmlCellsDefault


def chosen_pml_cells(params):
    """The width zapata gives the layer of --boundary=pml without
    --pml-cells (solver/pml.h chosenPmlCells): 2 nB cells, at least 10, at
    most what leaves two interior columns and rows. None without a grid."""
    grid = zr.grid_of(params)
    if grid is None:
        return None
    strip = 2 * min(grid.nB, grid.nx // 2) if grid.nB > PML_CELLS_DEFAULT // 2 \
        else PML_CELLS_DEFAULT
    return max(PML_CELLS_DEFAULT, min(strip, (grid.nx - 2) // 2, grid.nz - 2))


def check_pml_cells(params, cells=None):
    """The layer of the check runs: half as thick again as `cells` (the
    layer of the runs themselves, by default the one zapata chooses), less
    where the grid leaves too little interior or the layer would reach the
    loaded strip; None when no wider layer fits."""
    grid = zr.grid_of(params)
    cells = cells or chosen_pml_cells(params)
    if grid is None or cells is None:
        return None
    wider = cells * CHECK_WIDTH_NUMERATOR // CHECK_WIDTH_DENOMINATOR
    # Two interior columns and rows, and the loaded strip's columns outside.
    fits = min(wider, (grid.nx - 2) // 2, grid.nz - 2, grid.nD - grid.nB - 1)
    return fits if fits > cells else None


def checked_indices(count, every=DEFAULT_EVERY):
    """The indices of `count` increasing frequencies that get a check run:
    0, every, 2 every, ... and the last one. Every one with every = 1."""
    if count <= 0 or every <= 0:
        return []
    picked = set(range(0, count, every))
    picked.add(count - 1)
    return sorted(picked)


@dataclasses.dataclass(frozen=True)
class EdgeError:
    amplitude_percent: float  # |value of the check run / value - 1|, %
    phase_deg: float  # |its phase|, degrees
    measured: bool  # a check run at this frequency, or the larger neighbour's

    @property
    def within(self):
        return (self.amplitude_percent <= EDGE_TOLERANCE_PERCENT
                and self.phase_deg <= EDGE_TOLERANCE_DEG)

    def text(self, lang="en"):
        source = "" if self.measured else msg.text("edge.from_neighbours", lang)
        return msg.text("edge.error", lang, amplitude=self.amplitude_percent,
                        phase=self.phase_deg, source=source)


def difference(value, check):
    """The EdgeError of a complex answer against that of its check run;
    None when either is not a finite non-zero number."""
    if not (cmath.isfinite(value) and cmath.isfinite(check)) or value == 0:
        return None
    ratio = check / value
    return EdgeError(100.0 * abs(abs(ratio) - 1.0), abs(math.degrees(cmath.phase(ratio))), True)


def edge_errors(frs, values, checked):
    """An EdgeError (or None where nothing was measured on either side) for
    each of the increasing frequencies `frs` with the complex answers
    `values`; `checked` maps a frequency to the answer of its check run."""
    measured = {}
    for k, fr in enumerate(frs):
        if fr in checked:
            measured[k] = difference(values[k], checked[fr])
    out = []
    for k in range(len(frs)):
        if k in measured:
            out.append(measured[k])
            continue
        below = [measured[j] for j in measured if j < k]
        above = [measured[j] for j in measured if j > k]
        near = [e for e in (below[-1] if below else None, above[0] if above else None)
                if e is not None]
        if not near:
            out.append(None)
            continue
        out.append(EdgeError(max(e.amplitude_percent for e in near),
                             max(e.phase_deg for e in near), False))
    return out


@dataclasses.dataclass(frozen=True)
class GridError:
    amplitude_percent: float  # the slope of ln|value| times the shift, %
    phase_deg: float  # the slope of its phase times the shift, degrees

    @property
    def within(self):
        return (self.amplitude_percent <= EDGE_TOLERANCE_PERCENT
                and self.phase_deg <= EDGE_TOLERANCE_DEG)

    def text(self, lang="en"):
        return msg.text("grid.error", lang, amplitude=self.amplitude_percent,
                        phase=self.phase_deg)


def _shear_speed(ro, E, v):
    if not (ro > 0.0 and E > 0.0 and -1.0 < v < 0.5):
        return None
    return math.sqrt(E / (2.0 * (1.0 + v)) / ro)


def _layered(params):
    """Whether the grid holds an interface of two different strata."""
    H, Lz = params.get("H_1", 0.0), params.get("Lz", 0.0)
    differ = any(params[a] != params[b] for a, b in (("ro_1", "ro_2"), ("E_1", "E_2"),
                                                      ("v_1", "v_2")))
    return differ and 0.0 < H < Lz


def grid_shift(params, fr):
    """The relative shift of frequency that the grid of the echoed
    parameters may make of the soil's features at fr: dz / (2 H_1) for a
    grid of two strata, plus the dispersion of the slowest shear wave the
    grid holds (stratum 2 only when stratum 1 does not fill the grid). None
    when the soil has no shear speed."""
    speeds = [_shear_speed(params["ro_1"], params["E_1"], params["v_1"])]
    if params.get("H_1", 0.0) < params.get("Lz", 0.0):
        speeds.append(_shear_speed(params["ro_2"], params["E_2"], params["v_2"]))
    if any(s is None for s in speeds) or not fr > 0.0:
        return None
    h = max(params["dx"], params["dz"])
    half = math.pi * fr * h / min(speeds)  # k h / 2
    dispersion = 1.0 - math.sin(half) / half if half < math.pi else 1.0
    interface = 0.5 * params["dz"] / params["H_1"] if _layered(params) else 0.0
    return interface + dispersion


def grid_errors(frs, values, params):
    """A GridError for each of the increasing frequencies `frs` (floats)
    with the complex answers `values`: the steeper slope to a neighbour of
    ln|value| and of its phase (degrees) against ln f, times grid_shift.
    None where a row has no neighbour or its answer is not a finite
    non-zero number."""
    ok = [cmath.isfinite(v) and v != 0 and f > 0.0 for f, v in zip(frs, values)]
    out = []
    for k, (f, v) in enumerate(zip(frs, values)):
        shift = grid_shift(params, f) if ok[k] else None
        slopes = []
        for j in (k - 1, k + 1):
            if 0 <= j < len(frs) and ok[j] and frs[j] != f:
                run = abs(math.log(frs[j] / f))
                ratio = values[j] / v
                slopes.append((abs(math.log(abs(ratio))) / run,
                               abs(math.degrees(cmath.phase(ratio))) / run))
        if shift is None or not slopes:
            out.append(None)
            continue
        out.append(GridError(100.0 * shift * max(a for a, _ in slopes),
                             shift * max(p for _, p in slopes)))
    return out
