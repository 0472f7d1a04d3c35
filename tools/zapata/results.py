"""Readers for the three result files of a zapata run.

Each file is Latin-1 text of at most 80 columns per line, lines ended by
CR LF, reals in 15-character fields (NaN, Infinity and -Infinity included),
and closes with the same sixteen-line parameter echo, followed by one line
for each command-line option the run was given (none for a run without
options: `Opci\xf3n de la orden: --boundary=pml`). The readers split the
fields by column rather than by blanks, so a field that runs into its
neighbour cannot shift the others, and they refuse a file that stops before
its echo is complete: such a file comes from a run that did not finish.

    read_settlement(path)  -> Settlement   (asentamientosDominio.txt)
    read_history(path)     -> History      (acelero2.txt)
    read_points(path)      -> Points       (puntosModelar.txt)
    read_footing(path)     -> Footing      (zapataRigida.txt, --footing=rigid)

Every reader raises ResultFileError, whose text names the file and the line.
"""

import dataclasses
import math
import os

import numpy as np

from . import files
from . import options as zo

SETTLEMENT_FILE = "asentamientosDominio.txt"
HISTORY_FILE = "acelero2.txt"
POINTS_FILE = "puntosModelar.txt"
# Written only by a run with --footing=rigid.
FOOTING_FILE = "zapataRigida.txt"

REAL_WIDTH = 15
INT_WIDTH = 12

# The echo's labels in the order the program writes them, each with the short
# name the dictionaries are keyed by.
ECHO_LABELS = (
    ("B", "Ancho faja de carga (m) = "),
    ("Lx", "Ancho dominio de suelo (m) = "),
    ("Lz", "Profundidad dominio de suelo (m) = "),
    ("H_1", "Espesor estrato 1 (m) = "),
    ("dx", "Incrementos en X, dx (m) = "),
    ("dz", "Incrementos en Z, dz (m) = "),
    ("dt", "Incrementos en el tiempo, dt (m) = "),
    ("ro_1", "Densidad estrato 1, ro_1 (kg/cm3) = "),
    ("E_1", "M\xf3dulo elasticidad estrato 1, E_1 (N/m3) = "),
    ("v_1", "Coeficiente de Poisson estrato 1, v_1 = "),
    ("ro_2", "Densidad estrato 2, ro_2 (kg/cm3) = "),
    ("E_2", "M\xf3dulo elasticidad estrato 2, E_2 (N/m3) = "),
    ("v_2", "Coeficiente de Poisson estrato 2, v_2 = "),
    ("Qe", "Carga exc\xe9ntrica u oscilante, Qe (N) = "),
    ("fr", "Frecuencia de oscilaci\xf3n, fr (rev/s \xf3 Hz) = "),
    ("Q0", "Carga muerta,peso m\xe1quina y cimentaci\xf3n, Q0 (N) = "),
)
ECHO_LINES = len(ECHO_LABELS)
# The sizes and steps of the grid, which a run that made its steps has positive.
POSITIVE_ECHO = ("B", "Lx", "Lz", "dx", "dz", "dt")
SHORT_NAME = {label: short for short, label in ECHO_LABELS}

SETTLEMENT_HEADER = "        #columna        SumaAsentamientoColumna"
HISTORY_HEADER = (
    "        nt        Sz(nD,1)       Vx(nD,1)         Vz(nD,1)"
    "           Sz(nD,41)        Asentamiento(nD,41)"
)
POINTS_HEADER = "        X        Z       Sz"
TOTAL_LABEL = "Asentamiento total (m) = "
MAX_SZ_LABEL, MAX_SZ_AT = "M\xe1ximo de Szsig  ", " Szsig ("
MAX_V_LABEL, MAX_V_AT = "M\xe1ximo de Vsig  ", " Vsig ("
OPTION_LABEL = "Opci\xf3n de la orden: "
FOOTING_HEADER_WORDS = ("nt", "Desplazamiento", "Velocidad", "Reacci\xf3n", "Fuerza")
# With --motion: two more lines of titles, and each record on three lines.
FOOTING_MOTION_WORDS = (("DesplazamientoX", "VelocidadX", "Reacci\xf3nX", "FuerzaX", "Giro"),
                        ("VelocidadGiro", "MomentoSuelo", "Momento"))
MASS_LABEL = "Masa del bloque (kg/m) = "
BLOCK_WIDTH_LABEL = "Ancho del bloque (m) = "
INERTIA_LABEL = "Inercia del bloque (kg m) = "
HEIGHT_LABEL = "Altura del centro de gravedad (m) = "

# What a run directory of the tools holds beside the result files: the
# answers, the options, and what the program wrote on its two streams.
RUN_INPUT = "input.txt"
RUN_ARGS = "args.txt"
RUN_STDERR = "stderr.txt"
RUN_STDOUT = "stdout.txt"

# Steps of the history sampled into acelero2.txt: 1, 21, 41, ...
SAMPLE_STRIDE = 20
# The time step, s (the program's single-precision value nearest to it).
STEP_SECONDS = 1.0e-5
# The dead load is ramped up to this step; the oscillating force enters at
# half its amplitude after it and has its full amplitude after the next.
DEAD_LOAD_RAMP_END_STEP = 30000
RAMP_END_STEP = 60000
# The steady fit takes the samples after the ramps.
STEADY_AFTER_STEP = RAMP_END_STEP


class ResultFileError(Exception):
    """A result file that is missing, unreadable or not laid out as written."""


@dataclasses.dataclass
class Settlement:
    column: np.ndarray  # grid column i (2 .. nx-3)
    settlement: np.ndarray  # settlement sum of the column, m
    params: dict
    options: tuple = ()  # the options recorded after the echo, '--name=VALUE'


@dataclasses.dataclass
class History:
    nt: np.ndarray  # step of each sample: 1, 21, ..., as sampled
    Sz1: np.ndarray  # surface vertical stress under the centre, sign reversed
    Vx1: np.ndarray  # surface horizontal velocity, m/s
    Vz1: np.ndarray  # surface vertical velocity, m/s
    Sz41: np.ndarray  # vertical stress at row 41, sign reversed
    dS: np.ndarray  # settlement increment of (nD, 41), m
    total_settlement: float
    max_Sz: float
    max_Sz_at: tuple  # (column, row)
    max_V: float
    max_V_at: tuple
    params: dict
    options: tuple = ()  # the options recorded after the echo, '--name=VALUE'

    @property
    def t(self):
        """Time of each sample, s: (nt - 1) * dt."""
        return (self.nt - 1) * self.params["dt"]


@dataclasses.dataclass
class Points:
    X: np.ndarray  # horizontal position, m
    Z: np.ndarray  # depth, m
    Sz: np.ndarray  # vertical stress, percent of the surface load
    total_settlement: float
    params: dict
    options: tuple = ()  # the options recorded after the echo, '--name=VALUE'


class _Lines:
    """The lines of one result file, with positions for error texts."""

    def __init__(self, path):
        self.path = files.one_line(os.fsdecode(path))
        try:
            # A FIFO in the file's place is refused, not waited on.
            data = files.read_bytes(path)
        except FileNotFoundError:
            raise ResultFileError(f"{self.path}: file not found") from None
        except OSError as e:
            raise ResultFileError(f"{self.path}: {e.strerror}") from None
        if not data:
            raise ResultFileError(f"{self.path}: file is empty")
        if not data.endswith(b"\n"):
            raise ResultFileError(f"{self.path}: truncated (last line is not ended)")
        # Split on bytes: decoded Latin-1 holds U+0085, which str.splitlines
        # would take for a line end.
        self.lines = [
            (raw[:-1] if raw.endswith(b"\r") else raw).decode("latin-1")
            for raw in data[:-1].split(b"\n")
        ]
        # The option lines after the echo are taken off the end, so that the
        # rest reads as the file of a run without options.
        options = []
        while self.lines and self.lines[-1].startswith(" " + OPTION_LABEL):
            option = self.lines.pop()[1 + len(OPTION_LABEL):]
            if not option.startswith("--") or " " in option:
                self.fail(len(self.lines) + 1, f"not an option: {option!r}")
            options.insert(0, option)
        self.options = tuple(options)
        # Lines the program cannot have written: a tampered or foreign file.
        why = zo.invalid(self.options)
        if why:
            self.fail(len(self.lines) + 1, f"not the options of a run: {why}")

    def __len__(self):
        return len(self.lines)

    def fail(self, number, what):
        raise ResultFileError(f"{self.path}, line {number}: {what}")

    def line(self, number):
        if number > len(self.lines):
            raise ResultFileError(
                f"{self.path}: truncated (ends after line {len(self.lines)})"
            )
        return self.lines[number - 1]

    def text(self, number, expected):
        """Checks that line `number` is the record of one text item."""
        if self.line(number) != " " + expected:
            self.fail(number, f"expected {expected.strip()!r}")

    def reals(self, number, count, start=0):
        """The `count` real fields of line `number` from column `start`."""
        line = self.line(number)
        end = start + count * REAL_WIDTH
        if len(line) != end:
            self.fail(number, f"expected {count} real field(s), found {line!r}")
        return [
            self._real(number, line[k : k + REAL_WIDTH])
            for k in range(start, end, REAL_WIDTH)
        ]

    def _real(self, number, field):
        # float() reads the program's NaN, Infinity and -Infinity as they are.
        try:
            return float(field)
        except ValueError:
            self.fail(number, f"not a real: {field!r}")

    def integer(self, number, field):
        try:
            return int(field)
        except ValueError:
            self.fail(number, f"not an integer: {field!r}")


def _read_echo(lines, first):
    """The sixteen parameter records from line `first` on, keyed by short name."""
    if len(lines) < first + ECHO_LINES - 1:
        raise ResultFileError(
            f"{lines.path}: truncated (ends after line {len(lines)}, "
            "the parameter echo is incomplete)"
        )
    if len(lines) > first + ECHO_LINES - 1:
        lines.fail(first + ECHO_LINES, "unexpected line after the parameter echo")
    if not lines.line(len(lines)).startswith(" " + ECHO_LABELS[-1][1]):
        raise ResultFileError(
            f"{lines.path}: truncated (the parameter echo that ends the file "
            "is missing)"
        )
    params = {}
    for k, (short, label) in enumerate(ECHO_LABELS):
        number = first + k
        if not lines.line(number).startswith(" " + label):
            lines.fail(number, f"expected the echo label {label.strip()!r}")
        (params[short],) = lines.reals(number, 1, start=1 + len(label))
    return params


def unusable_echo(params):
    """Why a run with this echo cannot have made its steps (a value that is
    not finite, a size or a step of the grid not positive: its figures
    would have no axes), or None."""
    for short, _ in ECHO_LABELS:
        value = params[short]
        if not math.isfinite(value) or (short in POSITIVE_ECHO and not value > 0):
            return (f"{short} = {value:g} in the parameter echo: not that of a run that "
                    "made its steps")
    if grid_of(params) is None:
        return "the grid of the parameter echo is not a finite one"
    return None


def _echo_start(lines):
    return len(lines) - ECHO_LINES + 1


def read_settlement(path):
    """Reads asentamientosDominio.txt: column number and settlement sum."""
    lines = _Lines(path)
    lines.text(1, SETTLEMENT_HEADER)
    echo = max(_echo_start(lines), 2)
    params = _read_echo(lines, echo)
    rows = [lines.reals(n, 2) for n in range(2, echo)]
    table = np.array(rows, dtype=float).reshape(-1, 2)
    return Settlement(table[:, 0], table[:, 1], params, lines.options)


def read_history(path):
    """Reads acelero2.txt: the sampled history (two lines a sample), the
    total settlement and the two maxima with their grid points."""
    lines = _Lines(path)
    # The 105-character header is split after its 79th character.
    head = " " + HISTORY_HEADER
    if lines.line(1) != head[:80] or lines.line(2) != " " + head[80:]:
        lines.fail(1, "expected the header of the time-history file")
    echo = max(_echo_start(lines), 6)
    params = _read_echo(lines, echo)
    total_line, sz_line, v_line = echo - 3, echo - 2, echo - 1
    samples_end = total_line
    if (samples_end - 3) % 2:
        lines.fail(samples_end - 1, "a sample record is cut after its first line")
    rows = []
    for n in range(3, samples_end, 2):
        rows.append(lines.reals(n, 5) + lines.reals(n + 1, 1))
    table = np.array(rows, dtype=float).reshape(-1, 6)
    # Row 1 of the history is all zeros, its step number included, so the
    # steps are counted from the position of the sample; the step each
    # later sample holds must be that one (samples in order, none lost).
    nt = 1 + SAMPLE_STRIDE * np.arange(len(table))
    held = table[1:, 0]
    wrong = held != nt[1:].astype(np.float32)
    if wrong.any():
        k = 1 + int(np.argmax(wrong))
        lines.fail(3 + 2 * k, f"the sample of step {int(nt[k])} holds step "
                              f"{held[k - 1]:g}: the samples are not in order")
    total = _read_total(lines, total_line)
    max_Sz, max_Sz_at = _read_maximum(lines, sz_line, MAX_SZ_LABEL, MAX_SZ_AT)
    max_V, max_V_at = _read_maximum(lines, v_line, MAX_V_LABEL, MAX_V_AT)
    return History(
        nt,
        table[:, 1],
        table[:, 2],
        table[:, 3],
        table[:, 4],
        table[:, 5],
        total,
        max_Sz,
        max_Sz_at,
        max_V,
        max_V_at,
        params,
        lines.options,
    )


def read_points(path):
    """Reads puntosModelar.txt: position and percentage stress of every
    interior grid point, column by column, and the total settlement."""
    lines = _Lines(path)
    lines.text(1, POINTS_HEADER)
    echo = max(_echo_start(lines), 3)
    params = _read_echo(lines, echo)
    total = _read_total(lines, echo - 1)
    rows = [lines.reals(n, 3) for n in range(2, echo - 1)]
    table = np.array(rows, dtype=float).reshape(-1, 3)
    return Points(table[:, 0], table[:, 1], table[:, 2], total, params,
                  lines.options)


@dataclasses.dataclass
class Footing:
    nt: np.ndarray  # step of each record: 1, 21, 41, ...
    displacement: np.ndarray  # of the block after the step, m, downward positive
    velocity: np.ndarray  # of the block, m/s, downward positive
    reaction: np.ndarray  # of the soil on the block, N/m, pushing it up positive
    force: np.ndarray  # applied in the step, N/m, downward positive
    mass: float  # of the block, kg/m
    width: float  # of the block, the loaded width 2 nB dx, m
    params: dict
    options: tuple = ()  # the options recorded after the echo, '--name=VALUE'
    # With --motion (None without): the block's horizontal displacement and
    # velocity (along x), the soil's horizontal force on it and the applied
    # one (N/m), its turn (rad) and rate of turning (rad/s, positive when the
    # side of greater x goes down), the soil's moment on it and the applied
    # moment (N m/m); its inertia (kg m) and the height of its centre of
    # gravity (m).
    displacement_x: np.ndarray = None
    velocity_x: np.ndarray = None
    reaction_x: np.ndarray = None
    force_x: np.ndarray = None
    rotation: np.ndarray = None
    turn_rate: np.ndarray = None
    moment_soil: np.ndarray = None
    moment: np.ndarray = None
    inertia: float = None
    height: float = None


def read_footing(path):
    """Reads zapataRigida.txt, the rigid footing's motion: one record of
    five reals every twentieth step (step, displacement, velocity, the
    soil's reaction, the applied force), the block's mass and width; with
    --motion each record on three lines (five, five and three reals, the
    horizontal motion and the turning after the vertical), and the block's
    inertia and height after its width."""
    lines = _Lines(path)
    if tuple(lines.line(1).split()) != FOOTING_HEADER_WORDS:
        lines.fail(1, "expected the header of the rigid footing's file")
    motions = len(lines.lines) > 1 and tuple(lines.line(2).split()) == FOOTING_MOTION_WORDS[0]
    if motions and tuple(lines.line(3).split()) != FOOTING_MOTION_WORDS[1]:
        lines.fail(3, "expected the third line of titles of the rigid footing's file")
    labels = ((MASS_LABEL, BLOCK_WIDTH_LABEL, INERTIA_LABEL, HEIGHT_LABEL) if motions
              else (MASS_LABEL, BLOCK_WIDTH_LABEL))
    first = 4 if motions else 2
    echo = max(_echo_start(lines), first + len(labels))
    params = _read_echo(lines, echo)
    label_line = echo - len(labels)
    values = []
    for number, label in enumerate(labels, start=label_line):
        if not lines.line(number).startswith(" " + label):
            lines.fail(number, f"expected {label.strip()!r}")
        values.append(lines.reals(number, 1, start=1 + len(label))[0])
    mass, width = values[0], values[1]
    if motions:
        if (label_line - first) % 3:
            lines.fail(label_line, "expected three lines for each record of the block's motions")
        rows = [lines.reals(n, 5) + lines.reals(n + 1, 5) + lines.reals(n + 2, 3)
                for n in range(first, label_line, 3)]
        table = np.array(rows, dtype=float).reshape(-1, 13)
    else:
        rows = [lines.reals(n, 5) for n in range(first, label_line)]
        table = np.array(rows, dtype=float).reshape(-1, 5)
    nt = 1 + SAMPLE_STRIDE * np.arange(len(table))
    wrong = table[:, 0] != nt.astype(np.float32)
    if wrong.any():
        k = int(np.argmax(wrong))
        lines.fail(first + (3 if motions else 1) * k, f"the record of step {int(nt[k])} holds step "
                          f"{table[k, 0]:g}: the records are not in order")
    footing = Footing(nt, table[:, 1], table[:, 2], table[:, 3], table[:, 4], mass,
                      width, params, lines.options)
    if motions:
        (footing.displacement_x, footing.velocity_x, footing.reaction_x, footing.force_x,
         footing.rotation, footing.turn_rate, footing.moment_soil,
         footing.moment) = (table[:, k] for k in range(5, 13))
        footing.inertia, footing.height = values[2], values[3]
    return footing


def _read_total(lines, number):
    line = lines.line(number)
    if not line.startswith(" " + TOTAL_LABEL):
        lines.fail(number, f"expected {TOTAL_LABEL.strip()!r}")
    return lines.reals(number, 1, start=1 + len(TOTAL_LABEL))[0]


def _read_maximum(lines, number, label, at):
    # A blank, the label, the real, then each text after a number gets one
    # separator blank: " (" i " ," j " )".
    line = lines.line(number)
    real_at = 1 + len(label)
    i_at = real_at + REAL_WIDTH + 1 + len(at)
    j_at = i_at + INT_WIDTH + 2
    expected_length = j_at + INT_WIDTH + 2
    if (
        not line.startswith(" " + label)
        or len(line) != expected_length
        or line[real_at + REAL_WIDTH : i_at] != " " + at
        or line[i_at + INT_WIDTH : j_at] != " ,"
        or line[j_at + INT_WIDTH :] != " )"
    ):
        lines.fail(number, f"expected the record {label.strip()!r}")
    value = lines._real(number, line[real_at : real_at + REAL_WIDTH])
    i = lines.integer(number, line[i_at : i_at + INT_WIDTH])
    j = lines.integer(number, line[j_at : j_at + INT_WIDTH])
    return value, (i, j)


@dataclasses.dataclass
class Grid:
    nx: int
    nz: int
    nB: int
    nD: int

    def footing(self, dx):
        """x of the first and the last loaded column (nD-nB .. nD+nB-1), m;
        None when no column is loaded."""
        if self.nB < 1:
            return None
        return ((self.nD - self.nB - 1) * dx, (self.nD + self.nB - 2) * dx)


def grid_of(params):
    """The grid counts the program derives from the echoed parameters, in
    single precision as the program computes them; None when a count is not
    a finite number."""
    f = np.float32
    B, Lx, Lz, dx, dz = (f(params[k]) for k in ("B", "Lx", "Lz", "dx", "dz"))
    with np.errstate(all="ignore"):
        reals = ((B / dx) * f(0.5), (Lx / dx) + f(1.0), (Lz / dz) + f(1.0))
    if not all(math.isfinite(r) and abs(r) < 2.0**31 for r in reals):
        return None
    nB, nx, nz = (int(r) for r in reals)
    nD = int(f(nx) * f(0.5))
    return Grid(nx, nz, nB, nD)


DEFAULT_STEPS = 100001


def option_values(options):
    """The recorded options ('--steps=200000', ...) as a dictionary from the
    name without dashes ('steps') to the value text."""
    return zo.values(options)


def options_of_command(recorded, given):
    """Whether the options a run's files record are those of the command
    line `given`: the same values, with the width of the absorbing layer
    that zapata chose and recorded (--pml-cells) when the command gave
    --boundary=pml without it."""
    have, want = option_values(recorded), option_values(given)
    if (want.get("boundary") == "pml" and "pml-cells" not in want
            and have.get("pml-cells", "").isdigit()):
        have = {k: v for k, v in have.items() if k != "pml-cells"}
    return have == want


def run_steps(options):
    """The number of time steps of the run that recorded `options`."""
    text = option_values(options).get("steps")
    return int(text) if text and text.isdigit() else DEFAULT_STEPS


def last_sample_step(steps):
    """The step of the last sample of a run of `steps` steps."""
    return 1 + SAMPLE_STRIDE * ((steps - 1) // SAMPLE_STRIDE)


# --- the stderr a run left in its directory --------------------------------

def stderr_line(run_dir):
    """The error line the run wrote on stderr, with the lines that explain
    it (warnings left out), or None."""
    try:
        text = files.read_bytes(os.path.join(run_dir, RUN_STDERR)).decode("latin-1")
    except OSError:
        return None
    lines = [ln.strip() for ln in text.splitlines()
             if ln.strip() and not ln.startswith("zapata: warning: ")]
    for k, line in enumerate(lines):
        if line.startswith("zapata: severe ("):
            return "; ".join(lines[k:])
    return lines[-1] if lines else None


def run_warnings(runs):
    """Each distinct warning the runs wrote on stderr, once, with the labels
    of the runs that wrote it: pairs (line, labels) in the order first met."""
    seen = {}
    for run in runs:
        try:
            text = files.read_bytes(os.path.join(run.run_dir, RUN_STDERR)).decode("latin-1")
        except OSError:
            continue
        for ln in text.splitlines():
            if ln.startswith("zapata: warning: "):
                labels = seen.setdefault(ln.rstrip(), [])
                if run.label not in labels:
                    labels.append(run.label)
    return list(seen.items())


def warning_lines(runs, lang="en"):
    """The runs' warnings, one line each: "fr = 2, fr = 4: zapata: warning: ..."."""
    return [f"{'; '.join(labels)}: {line}" for line, labels in run_warnings(runs)]
