"""The program's options as its result files record them.

Each option a run was given leaves one line after the parameter echo of
every result file, 'Opci\xf3n de la orden: --name=VALUE', once, with the
value as it was given. A tampered or foreign line (an option the program
does not know, a value it would refuse, an option twice) would have the tools draw and sign a run
that never was, so the readers refuse it.

    invalid(options)  -> None, or why the recorded options are not a run's
    values(options)   -> {'steps': '200000', ...}
    damping_ratios(options) -> (XI1, XI2), the soil's damping of the strata
"""

import math
import re
import struct

# The program's limits on its options.
STEPS_LEAST, STEPS_MOST = 100001, 1000000000
PML_CELLS_LEAST, PML_CELLS_MOST = 1, 100000

# A real as the program reads --mass: decimal, an optional exponent.
_REAL = re.compile(r"[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?")


def _count(least, most):
    def check(value):
        if not (value.isascii() and value.isdigit() and len(value) <= 10
                and least <= int(value) <= most):
            return f"takes a whole number from {least} to {most}"
        return None
    return check


def _one_of(*words):
    def check(value):
        return None if value in words else "takes " + " or ".join(words)
    return check


def _magnitude(unit):
    def check(value):
        if _REAL.fullmatch(value) and len(value) <= 64:
            try:
                # Rounded to single precision as the program reads it; beyond
                # its range struct refuses.
                (x,) = struct.unpack("f", struct.pack("f", float(value)))
            except OverflowError:
                x = math.inf
            if math.isfinite(x) and x >= 0.0:
                return None
        return f"takes a finite number of {unit} from 0 up"
    return check


_mass = _magnitude("kg per metre")


# The largest damping ratio of the soil --damping takes.
DAMPING_MOST = 0.2


def _damping(value):
    parts = value.split(",")
    if 1 <= len(parts) <= 2 and all(_REAL.fullmatch(p) and len(p) <= 64 for p in parts):
        # Each rounded to single precision as the program reads it.
        xi = [struct.unpack("f", struct.pack("f", float(p)))[0] for p in parts]
        if all(0.0 <= x <= struct.unpack("f", struct.pack("f", DAMPING_MOST))[0] for x in xi):
            return None
    return "takes a damping ratio from 0 to 0.2, or two separated by a comma"


def damping_ratios(options):
    """The soil's damping ratios of the two strata that the recorded options
    give (--damping=XI or XI1,XI2), (0.0, 0.0) without the option."""
    value = values(options).get("damping")
    if value is None:
        return (0.0, 0.0)
    parts = [float(p) for p in value.split(",")]
    return (parts[0], parts[-1])


def _frequency(value, least):
    """None when `value` is a frequency of a built-in load as the program
    reads it: a finite single from `least` up to 50000 Hz."""
    if _REAL.fullmatch(value) and len(value) <= 64:
        try:
            (f,) = struct.unpack("f", struct.pack("f", float(value)))
        except OverflowError:
            return False
        return math.isfinite(f) and least <= f <= 50000.0
    return False


def _load(value):
    kind, _, rest = value.partition(":")
    parts = rest.split(":")
    if value == "harmonic":
        return None
    if kind == "pulse" and len(parts) == 1 and _frequency(parts[0], 0.001):
        return None
    if (kind == "chirp" and len(parts) == 2 and all(_frequency(p, 0.0) for p in parts)
            and any(float(p) > 0.0 for p in parts)):
        return None
    return "takes harmonic, pulse:FC or chirp:F1:F2"


def _history_name(value):
    return None if value and "\n" not in value else "takes the name of a file"


def _digest(value):
    return None if re.fullmatch(r"[0-9a-f]{32}", value) else "takes 32 hex digits"


# The options a run records, in the order the program writes them, each
# with the check of its value; --load-history-sha256 is the program's record
# of the history's digest, the first half of its SHA-256.
RECORDED = (
    ("steps", _count(STEPS_LEAST, STEPS_MOST)),
    ("boundary", _one_of("pml", "damping")),
    ("pml-cells", _count(PML_CELLS_LEAST, PML_CELLS_MOST)),
    ("settlement", _one_of("elastic", "specified")),
    ("footing", _one_of("flexible", "rigid")),
    ("mass", _mass),
    ("damping", _damping),
    ("motion", _one_of("vertical", "horizontal", "rocking")),
    ("inertia", _magnitude("kg m per metre")),
    ("height", _magnitude("metres")),
    ("load", _load),
    ("load-history", _history_name),
    ("load-history-sha256", _digest),
)
CHECK = dict(RECORDED)


def values(options):
    """The recorded options ('--steps=200000', ...) as a dictionary from the
    name without dashes ('steps') to the value text."""
    found = {}
    for option in options:
        name, _, value = option[2:].partition("=")
        found[name] = value
    return found


def invalid(options):
    """Why the recorded `options` cannot be those of a run of the program
    (an unknown option, a value it refuses, one twice, --mass without
    --footing=rigid), or None when they can. The order is not asked: the
    program writes its table's, but a set in another is still one run's."""
    given = {}
    for option in options:
        name, equals, value = option[2:].partition("=") if option.startswith("--") else ("", "", "")
        if name not in CHECK:
            return f"{option!r} is not an option of the program"
        if not equals:
            return f"{option!r} has no value"
        why = CHECK[name](value)
        if why:
            return f"{option!r}: --{name} {why}"
        if name in given:
            return f"--{name} is recorded twice"
        given[name] = value
    for block in ("mass", "motion", "inertia", "height"):
        if block in given and given.get("footing") != "rigid":
            return f"--{block} is recorded without --footing=rigid"
    if "load" in given and "load-history" in given:
        return "--load and --load-history are recorded together"
    if ("load-history" in given) != ("load-history-sha256" in given):
        return "--load-history is recorded without its digest, or the digest without it"
    return None
