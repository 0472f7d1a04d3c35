"""The frequency response of a model from one transient run: the transfer
function of a response to the load that drove it, from the transforms of
their histories, and the peak of a response to a load of any shape.

Numbers in, numbers out; nothing here reads a file or draws.

    spectrum(t, x, f)                  -> X(f), the Fourier integral of x
    load_band(t, load, fraction)       -> Band where |X| >= fraction max |X|
    tail_energy(t, x, fraction)        -> the share of x's energy at its end
    transfer_function(load, response, f) -> Transfer: H = Y / X at f
    ricker_centre(f_low, f_high)       -> the centre frequency of a pulse
                                          whose band holds f_low..f_high
    ricker_bands(frequencies)          -> the fewest pulses that hold a study
    pulse_steps(fc, f_low, periods, start) -> the steps of a run under the pulse
    ricker_history(fc, qe)             -> the pulse from t = 0, step by step
    peak_response(t, values)           -> Peak: the largest |value| and when

The model is linear and starts at rest, so a load x(t) that holds every
frequency of a study drives a response y(t) whose transform is H(f) X(f):
one run gives H at every frequency where X is not small. Two things make
the quotient of the finite sums the model's H:

- the window: the sums run over the whole record, from rest to the end of
  the run, and the response must have died out before the end. What is
  left is measured as the share of the response's energy in the last tenth
  of the window (tail_energy); beyond TAIL_TOLERANCE the run is too short
  (zapata --steps) and the quotient is refused.
- the band: where the load holds little energy the quotient divides
  rounding by rounding. The band is the stretch around the load
  spectrum's peak where |X| stays at or above BAND_FRACTION of the peak;
  a frequency outside it is refused, never extrapolated.

The frequency resolution of the record is 1 / (its length): the spectrum
is exact at any frequency (the sums are evaluated at each frequency asked,
not read off FFT bins), but two features closer than that are not told
apart.

Conventions as in zapata_analysis: time factor exp(i w t), so that
X(f) = sum x(t) exp(-i w t) dt; z downward, a load pushing down and a
downward response both positive.
"""

import dataclasses
import math

import numpy as np

from . import results as zr

# The load must hold at least this fraction of its largest spectral
# amplitude at a frequency for the quotient there to be taken.
BAND_FRACTION = 0.05
# The share of the window's end in which the left energy is measured, and
# the most energy that may be left there.
TAIL_SHARE = 0.1
# What is left past the record's end goes missing from the transform: left
# energy of 4e-6 (an oscillator of 20 % damping cut 0.6 s after the pulse)
# moved H by 0.4 %, and the error grows as the square root of it, so that
# 1e-5 keeps it near 0.6 %, well inside the 3 % a study is held to.
TAIL_TOLERANCE = 1.0e-5
# A Ricker pulse of centre frequency FC has |X| >= BAND_FRACTION of its peak
# between RICKER_LOW FC and RICKER_HIGH FC: the roots of
# x^2 exp(1 - x^2) = 0.05.
RICKER_LOW = 0.1369
RICKER_HIGH = 2.3966
# The study's band is placed inside the pulse's with this margin on each
# side (a factor), so that a frequency at its end is not at the edge.
RICKER_MARGIN = 1.15


class TransientError(Exception):
    """A transform that cannot be taken: a response that has not died out, a
    frequency outside the load's band, a record too short to hold one."""


@dataclasses.dataclass(frozen=True)
class Band:
    low: float  # Hz
    high: float  # Hz
    fraction: float  # of the peak of |X| at both ends
    peak: float  # the frequency of the peak, Hz

    def holds(self, f):
        return self.low <= f <= self.high


@dataclasses.dataclass(frozen=True)
class Transfer:
    f: np.ndarray  # the frequencies asked, Hz
    H: np.ndarray  # Y / X there
    X: np.ndarray  # the load's transform there
    Y: np.ndarray  # the response's transform there
    band: Band
    resolution: float  # 1 / the record's length, Hz
    tail: float  # share of the response's energy in the window's last tenth
    window: tuple  # (first, last) time of the record, s


def _checked(t, x):
    t = np.asarray(t, dtype=float)
    x = np.asarray(x, dtype=float)
    if t.ndim != 1 or t.shape != x.shape or t.size < 4:
        raise TransientError("a history needs four samples at least, one time for each")
    if not (np.all(np.isfinite(t)) and np.all(np.isfinite(x))):
        raise TransientError("a history holds values that are not finite")
    steps = np.diff(t)
    if not np.all(steps > 0.0) or np.ptp(steps) > 1e-6 * steps.mean():
        raise TransientError("a history's samples must be evenly spaced in time")
    return t, x


def spectrum(t, x, f):
    """X(f) = sum_n x_n exp(-i 2 pi f t_n) dt of evenly spaced samples, at
    every frequency of f (Hz): the Fourier integral of the record by the
    rectangle rule, exact for a band-limited signal sampled beyond twice
    its highest frequency."""
    t, x = _checked(t, x)
    f = np.atleast_1d(np.asarray(f, dtype=float))
    dt = (t[-1] - t[0]) / (t.size - 1)
    # One frequency at a time keeps the memory at the record's length.
    return np.array([np.sum(x * np.exp(-2j * math.pi * fk * t)) * dt for fk in f])


def load_band(t, load, fraction=BAND_FRACTION, refine=16):
    """The band around the peak of |X| where it stays at or above `fraction`
    of the peak: |X| on the bins of a transform padded to `refine` times the
    record's length (bins 1 / refine of the resolution apart), the ends
    placed between two bins by linear interpolation."""
    t, load = _checked(t, load)
    dt = (t[-1] - t[0]) / (t.size - 1)
    n = refine * t.size
    grid = np.fft.rfftfreq(n, dt)
    a = np.abs(np.fft.rfft(load, n)) * dt
    k = int(np.argmax(a))
    if not a[k] > 0.0:
        raise TransientError("the load is zero: there is no band to take the transform in")
    level = fraction * a[k]
    lo = k
    while lo > 0 and a[lo - 1] >= level:
        lo -= 1
    hi = k
    while hi < grid.size - 1 and a[hi + 1] >= level:
        hi += 1

    def crossing(inside, outside):
        w = (a[inside] - level) / (a[inside] - a[outside])
        return grid[inside] + w * (grid[outside] - grid[inside])

    low = grid[0] if lo == 0 else crossing(lo, lo - 1)
    high = grid[-1] if hi == grid.size - 1 else crossing(hi, hi + 1)
    return Band(float(low), float(high), fraction, float(grid[k]))


def tail_energy(t, x, share=TAIL_SHARE):
    """The share of sum x^2 that falls in the last `share` of the record:
    0 for a response that has died out before it, about `share` for one
    that goes on as strongly as ever."""
    t, x = _checked(t, x)
    total = float(np.sum(x * x))
    if total == 0.0:
        return 0.0
    tail = t >= t[-1] - share * (t[-1] - t[0])
    return float(np.sum(x[tail] * x[tail])) / total


def transfer_function(load, response, f, fraction=BAND_FRACTION, tolerance=TAIL_TOLERANCE):
    """H(f) = Y(f) / X(f) of a response to its load, each given as (t, x)
    (their own times: the block's displacement of step n belongs to
    (n + 1) dt, its load to n dt), over the whole record. Raises
    TransientError when the response has more than `tolerance` of its
    energy left in the record's last tenth, or when a frequency of f lies
    outside the load's band."""
    tx, x = _checked(*load)
    ty, y = _checked(*response)
    f = np.atleast_1d(np.asarray(f, dtype=float))
    band = load_band(tx, x, fraction)
    outside = [fk for fk in f if not band.holds(fk)]
    if outside:
        listed = ", ".join(f"{fk:g}" for fk in outside)
        raise TransientError(
            f"{listed} Hz lie outside the band where the load holds {100 * fraction:g} % of its "
            f"largest spectral amplitude, {band.low:.3g} to {band.high:.3g} Hz: the response "
            "there is not taken (a load of another centre frequency serves them)")
    tail = tail_energy(ty, y)
    if tail > tolerance:
        raise TransientError(
            f"the response keeps {tail:.2e} of its energy in the last {100 * TAIL_SHARE:g} % of "
            f"the record (at most {tolerance:g}): it has not died out by "
            f"{ty[-1]:.4g} s; run more steps (--steps)")
    X = spectrum(tx, x, f)
    Y = spectrum(ty, y, f)
    length = max(tx[-1] - tx[0], ty[-1] - ty[0]) + (tx[1] - tx[0])
    return Transfer(f, Y / X, X, Y, band, 1.0 / length, tail,
                    (float(min(tx[0], ty[0])), float(max(tx[-1], ty[-1]))))


def ricker_centre(f_low, f_high, margin=RICKER_MARGIN):
    """The centre frequency FC of zapata --load=pulse:FC whose band holds
    f_low..f_high with `margin` to spare at both ends (the geometric middle
    of what each end allows), or None when no pulse spans so wide a study
    (f_high / f_low beyond RICKER_HIGH / RICKER_LOW / margin^2, about 13)."""
    if not (0.0 < f_low <= f_high):
        return None
    least = margin * f_high / RICKER_HIGH
    most = f_low / (margin * RICKER_LOW)
    if least > most:
        return None
    return math.sqrt(least * most)


# Periods of the lowest frequency of a study that a pulse's run goes on for
# after the pulse, for the response to die out (what is left is measured,
# and a run with too much left refused). A block on the soil rings at its
# resonance: on the shipped example (3 to 16 Hz, a block resonating at 6.8 Hz
# with 28 % of critical damping) three periods left 1.2e-7 of the coupled
# block's energy, 0.45 s after the pulse 7e-5; a block of 80 t/m (2 to 14 Hz)
# kept 2.8e-7 after three periods and 1.2e-5 after two.
DECAY_PERIODS = 3
# The soil alone lets go sooner: two periods left at most 3.3e-7 of the
# massless block's energy on the shipped example, the coarse one and a
# half-space, and moved its impedance by at most 0.4 % and 0.09 degrees from
# that of three. (A sweep's runs keep three: its rows' windows must hold
# four periods of their frequency, which two after the pulse do not at 3 Hz.)
SOIL_DECAY_PERIODS = 2


def pulse_steps(fc, f_low, periods=DECAY_PERIODS, start=zr.DEAD_LOAD_RAMP_END_STEP):
    """Steps of a run under a Ricker pulse of centre FC that starts after
    step `start` (zapata --load=pulse:FC starts after the dead load's ramp,
    ricker_history at 0): the pulse (twice the step nearest to 1.5 / FC),
    then `periods` periods of f_low (DECAY_PERIODS for a block on the soil,
    SOIL_DECAY_PERIODS for a design's massless block); never fewer than the
    program takes."""
    pulse = 2 * round(1.5 / (fc * zr.STEP_SECONDS))
    after = math.ceil(periods / (f_low * zr.STEP_SECONDS))
    return max(zr.DEFAULT_STEPS, start + pulse + after)


def ricker_history(fc, qe):
    """zapata's --load=pulse:FC of peak qe with its origin moved from the
    end of the dead load's ramp to t = 0: (steps, stress) at every step from
    0 to the pulse's end, in single precision and in the order the program
    forms it, so that a dead-load-free run need not first go through the
    ramp's steps of nothing. The tail is 1e-8 of the peak at both ends, and
    both ends are 0, as the program's pulse is up to its start and from its
    end on."""
    f32 = np.float32
    fc32 = f32(fc)
    dt = f32(zr.STEP_SECONDS)
    # The program's std::round, halves away from zero (np.round takes them
    # to even).
    centre = f32(math.floor(float(f32(1.5) / (fc32 * dt)) + 0.5))
    steps = np.arange(0, 2 * int(centre) + 1)
    m = steps[1:-1].astype(f32)
    x = ((m - centre) * dt) * (f32(3.14159265) * fc32)
    a = x * x
    q = np.zeros(steps.size, dtype=f32)
    q[1:-1] = f32(qe) * ((f32(1.0) - f32(2.0) * a) * np.exp(-a))
    return steps, q


def ricker_bands(frequencies, margin=RICKER_MARGIN):
    """The study split into as few pulses as hold it: pairs (FC, the
    frequencies of its band), from the lowest frequency up, each band as
    wide as ricker_centre allows."""
    rest = sorted(float(f) for f in frequencies)
    widest = RICKER_HIGH / RICKER_LOW / margin ** 2
    bands = []
    while rest:
        low = rest[0]
        held = [f for f in rest if f <= low * widest * (1.0 + 1e-12)]
        bands.append((ricker_centre(low, held[-1], margin), held))
        rest = rest[len(held):]
    return bands


@dataclasses.dataclass(frozen=True)
class Peak:
    value: float  # the value of largest magnitude, with its sign
    time: float  # when, s


def peak_response(t, values):
    """The sample of largest |value| and its time (the first, of equal ones)."""
    t = np.asarray(t, dtype=float)
    v = np.asarray(values, dtype=float)
    if t.size == 0 or t.shape != v.shape:
        raise TransientError("a history needs one time for each value")
    k = int(np.argmax(np.abs(v)))
    return Peak(float(v[k]), float(t[k]))
