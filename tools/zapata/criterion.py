"""What a design check judges against, and the block's weight against the
input's dead load. Numbers in, numbers out.

    criterion(machine_class, max_u, max_velocity) -> Criterion
    Criterion.failures(u, velocity)               -> what is not met
    weight_mismatch(M, Q0, width)                 -> WeightMismatch or None

A verdict is only ever given against a stated criterion: the limits the
user gives (--max-displacement, --max-velocity), or else a machine class
(--machine-class, default "general"), whose criterion is a line of the
general-machinery vibration-severity chart: the peak velocity at the
operating frequency must lie below it. For general machinery that line is
the upper edge of "good" (0.08 in/s, 2.03 mm/s): a "fair" vibration, and
anything rougher, does not pass.
"""

import dataclasses
import math

from . import analysis as za

# The worst zone of the severity chart each class accepts; the chart's line
# above that zone is the class's velocity limit. Precision machinery asks
# a zone finer than general machinery, heavy and rugged machinery accepts
# one coarser, none accepts a rough zone.
MACHINE_CLASSES = {"precision": "very good", "general": "good", "heavy": "fair"}
DEFAULT_CLASS = "general"

STANDARD_GRAVITY = 9.80665  # m/s2
# The block's weight and the dead load of the input are the same load twice
# (the block and its machine); beyond this fraction they are not.
WEIGHT_TOLERANCE = 0.05


def zone_limit(zone):
    """The peak velocity (m/s) of the chart's line above `zone`."""
    return za.SEVERITY_LINES_IN_S[za.SEVERITY_ZONES.index(zone)] * za.IN_PER_S


@dataclasses.dataclass(frozen=True)
class Failure:
    what: str  # "displacement", "velocity" or "zone"
    value: float  # m or m/s
    limit: float  # m or m/s
    zone: str = None  # of the velocity, for "zone"

    @property
    def over_percent(self):
        return 100.0 * (self.value / self.limit - 1.0)


@dataclasses.dataclass(frozen=True)
class Criterion:
    """The amplitude limits a verdict is given against; machine_class is
    None when only the user's limits are."""
    machine_class: str = DEFAULT_CLASS
    max_u: float = None  # m
    max_velocity: float = None  # m/s

    @property
    def accepted_zone(self):
        return MACHINE_CLASSES[self.machine_class] if self.machine_class else None

    @property
    def class_velocity(self):
        """The class's line on the chart, m/s, or None."""
        return zone_limit(self.accepted_zone) if self.machine_class else None

    def failures(self, u, velocity):
        """Each limit the displacement amplitude u (m) and the peak
        velocity (m/s) at the operating frequency do not meet; nothing when
        they are not finite (the operating frequency lies outside the
        swept range, a failure of its own)."""
        if not (math.isfinite(u) and math.isfinite(velocity)):
            return []
        found = []
        if self.max_u is not None and u > self.max_u:
            found.append(Failure("displacement", u, self.max_u))
        if self.max_velocity is not None and velocity > self.max_velocity:
            found.append(Failure("velocity", velocity, self.max_velocity))
        line = self.class_velocity
        # A velocity on a line belongs to the zone above it.
        if line is not None and velocity >= line:
            found.append(Failure("zone", velocity, line, za.severity_zone(velocity)))
        return found


def criterion(machine_class=None, max_u=None, max_velocity=None):
    """The criterion of a command line: the class asked, or the default
    class when no limit is given; the limits given besides."""
    if machine_class is None and max_u is None and max_velocity is None:
        machine_class = DEFAULT_CLASS
    return Criterion(machine_class, max_u, max_velocity)


@dataclasses.dataclass(frozen=True)
class WeightMismatch:
    weight: float  # M g, N per m of footing
    dead_load: float  # Q0 W, N per m
    difference: float  # |M g - Q0 W| / (Q0 W), or inf when Q0 W is 0


def weight_mismatch(mass, Q0, width, tolerance=WEIGHT_TOLERANCE):
    """The block's weight M g against the dead load Q0 W that the input
    puts on the strip, when they differ by more than `tolerance` of Q0 W;
    None when they agree."""
    weight = mass * STANDARD_GRAVITY
    dead = Q0 * width
    difference = abs(weight - dead) / abs(dead) if dead else math.inf
    if not difference > tolerance:
        return None
    return WeightMismatch(weight, dead, difference)
