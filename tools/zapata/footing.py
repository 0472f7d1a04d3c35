"""The design check of a machine foundation: a rigid block of mass M per
metre on the soil, driven by the machine's harmonic force.

Numbers in, numbers out; nothing here reads a file or draws.

    steady_harmonic(nt, values, fr)      -> Harmonic over whole steady cycles
    block_motion(nt, u, force, fr)       -> BlockMotion of a run's footing
    impedance(force, displacement, fr)   -> za.Stiffness, K = F / u
    interpolate_impedance(fr, K, f)      -> K at f from a sampled curve
    load_amplitude(F, f, f_ref, rotating)-> the force at f
    block_response(K, fr, M, force)      -> u = F / (K - M w^2)
    block_curve(fr, K, M, force, f_ref)  -> the same between the samples
    resonance(fr, K, M)                  -> root of Re K(w) = M w^2
    peak(fr, amplitude)                  -> the peak of a sampled curve
    phase_crossing(fr, phase, level)     -> where the phase passes -90 deg
    separation_percent(f_op, f_res)      -> 100 (f_op - f_res) / f_res
    velocity_amplitude(u, fr)            -> w |u|
    design_check(...)                    -> DesignCheck at the operating f
    block_mass_matrix(M, J, H)           -> the block's inertia at its base
    sliding_rocking_response(...)        -> (u, theta) of the base at f
    displacement_at_height(u, theta, z)  -> u + z theta
    sliding_rocking_frequencies(...)     -> the two coupled modes' frequencies
    motion_of(footing, motion, fr)       -> BlockMotion of the motion a run drives
    turn_per_force(footing, fr)          -> theta / Fx of a sliding run (C_hr)
    sliding_rocking_impedance(C_hh, C_hr, C_rr) -> K_h, K_r, K_hr
    sliding_rocking_forces(...)          -> (Fx, Ma) at the base from the axis's
    sliding_rocking_check(...)           -> SlidingRockingCheck at the operating f
    sliding_rocking_curve(...)           -> (f, u, theta, u_axis) between the samples

Conventions as in analysis: time factor exp(i w t), z downward, a
force pushing down and a downward displacement both positive, phases of the
response relative to the force (negative: the response lags). Forces are
per metre of footing (N/m), K in N/m per m, M in kg per m.
"""

import dataclasses
import math

import numpy as np

from . import analysis as za
from . import results as zr

# Design guides ask the operating frequency to stay 20 to 30 % away from
# the resonance of the block on the soil; the check asks the lower figure
# unless told otherwise.
MIN_SEPARATION_PERCENT = 20.0


@dataclasses.dataclass(frozen=True)
class Harmonic:
    amplitude: complex  # X: the signal is Re(X exp(i w t)) + mean + drift
    mean: float
    cycles: int  # whole load periods in the window
    first_step: int
    last_step: int
    halves: float  # relative change of |X| between the window's two halves


def _window(nt, fr, after_step, dt):
    """Indices of the samples after `after_step` that cover the largest
    whole number of load periods ending at the last sample, and that
    number."""
    nt = np.asarray(nt, dtype=float)
    late = np.nonzero(nt > after_step)[0]
    if late.size < 4 or not (math.isfinite(fr) and fr > 0.0):
        return None, 0
    steps_per_period = 1.0 / (fr * dt)
    span = nt[late[-1]] - nt[late[0]]
    cycles = int(math.floor(span / steps_per_period + 1e-9))
    if cycles < 1:
        return None, 0
    start = nt[late[-1]] - cycles * steps_per_period
    # Samples fall on every twentieth step, not on the period: the window
    # starts at the first sample at or after the start of its first cycle.
    chosen = late[nt[late] >= start - 1e-6]
    return chosen, cycles


def steady_harmonic(nt, values, fr, after_step=zr.STEADY_AFTER_STEP, offset_steps=0.0,
                    dt=za.STEP_SECONDS):
    """The complex amplitude at the load frequency fr of a history sampled
    at steps nt, fitted (za.harmonic_fit: cosine, sine, mean, linear and
    quadratic drift, least squares under a Hann taper) over the whole load periods after `after_step` that end at the last
    sample; the values belong to the times (nt + offset_steps) dt (0.5 for
    the velocities, half a step after the load of their step). Whole
    periods keep the harmonics of the load frequency, and what is not at
    that frequency, out of its amplitude. None when the window holds no
    whole period or fewer than four samples."""
    index, cycles = _window(nt, fr, after_step, dt)
    if index is None:
        return None
    nt = np.asarray(nt, dtype=float)[index]
    v = np.asarray(values, dtype=float)[index]
    shift = np.exp(-1j * 2.0 * math.pi * fr * offset_steps * dt)
    X, c = za.harmonic_fit(nt, v, fr)
    halves = 0.0
    if cycles >= 2:
        middle = nt[-1] - (cycles // 2) / (fr * dt)
        first, second = nt < middle - 1e-6, nt >= middle - 1e-6
        halves = za.relative_change(abs(za.harmonic_fit(nt[first], v[first], fr)[0]),
                                    abs(za.harmonic_fit(nt[second], v[second], fr)[0]))
    return Harmonic(complex(X * shift), c, cycles, int(nt[0]), int(nt[-1]), halves)


# The records of zapataRigida.txt: the force of step n acts at n dt, the
# block's velocity after the step is that of (n + 1/2) dt, and its
# displacement, dt times the velocities summed, that of (n + 1) dt.
FORCE_OFFSET_STEPS = 0.0
DISPLACEMENT_OFFSET_STEPS = 1.0
# A window is steady with this many whole periods at least and its two
# halves within this fraction of each other (as the sweep asks).
MIN_CYCLES = 4
HALVES_TOLERANCE = za.HALVES_TOLERANCE


@dataclasses.dataclass(frozen=True)
class BlockMotion:
    fr: float
    displacement: Harmonic  # of the block, m
    force: Harmonic  # applied to it, N/m

    @property
    def compliance(self):
        """u / F, m per N/m."""
        return self.displacement.amplitude / self.force.amplitude

    @property
    def steady(self):
        return (self.displacement.cycles >= MIN_CYCLES
                and self.displacement.halves <= HALVES_TOLERANCE)


def block_motion(nt, displacement, force, fr, after_step=zr.STEADY_AFTER_STEP):
    """The steady harmonic displacement of the block and the force on it at
    the load frequency fr, from the records of a rigid footing's run (each
    at its own time level); None without a whole period after after_step."""
    u = steady_harmonic(nt, displacement, fr, after_step, DISPLACEMENT_OFFSET_STEPS)
    F = steady_harmonic(nt, force, fr, after_step, FORCE_OFFSET_STEPS)
    if u is None or F is None or not abs(F.amplitude) > 0.0:
        return None
    return BlockMotion(fr, u, F)


def impedance(force, displacement, fr):
    """K = F / u = k + i w c of the complex amplitudes (N/m per m): the
    stiffness and damping per metre of footing."""
    return za.dynamic_stiffness(force, displacement, fr)


def interpolate_impedance(fr, K, f):
    """K at the frequencies f (scalar or array) from K sampled at fr
    (increasing): Re K and the damping Im K / w, each interpolated linearly
    (the damping of radiation changes slowly with the frequency, Im K
    grows with it). NaN outside the sampled range."""
    fr = np.asarray(fr, dtype=float)
    K = np.asarray(K, dtype=complex)
    f = np.asarray(f, dtype=float)
    c = K.imag / (2.0 * math.pi * fr)
    inside = (f >= fr[0]) & (f <= fr[-1])
    k_f = np.interp(f, fr, K.real)
    c_f = np.interp(f, fr, c)
    out = k_f + 1j * 2.0 * math.pi * f * c_f
    return np.where(inside, out, complex(math.nan, math.nan))


def load_amplitude(force, f, f_ref, rotating=False):
    """The machine's force at f: constant, or for a rotating unbalanced mass
    growing as the square of the frequency from `force` at f_ref."""
    f = np.asarray(f, dtype=float)
    return force * (f / f_ref) ** 2 if rotating else force * np.ones_like(f)


def block_response(K, fr, M, force):
    """Displacement amplitude u = F / (K - M w^2) of a rigid block of mass M
    per metre on the soil of impedance K, at frequency fr."""
    w = 2.0 * math.pi * np.asarray(fr, dtype=float)
    return np.asarray(force) / (np.asarray(K, dtype=complex) - M * w * w)


def block_curve(fr, K, M, force, f_ref, rotating=False, points=401):
    """The block's response from K - M w^2 on `points` frequencies evenly
    over the sampled range of K (fr increasing), K interpolated between
    the samples: (f, F, u), for the peak of |u| between the swept
    frequencies."""
    f = np.linspace(float(fr[0]), float(fr[-1]), points)
    F = load_amplitude(force, f, f_ref, rotating)
    return f, F, block_response(interpolate_impedance(fr, K, f), f, M, F)


def phases_deg(u, force):
    """Phase of each u relative to its force, degrees, unwrapped from the
    first so that a curve through the resonance runs on to -180."""
    angle = np.angle(np.asarray(u, dtype=complex) / np.asarray(force, dtype=complex))
    return np.degrees(np.unwrap(np.atleast_1d(angle)))


def resonance(fr, K, M):
    """The lowest frequency where Re K(w) = M w^2, Re K interpolated
    linearly between the sampled frequencies fr (increasing): on the first
    interval where Re K - M w^2 turns from positive to negative, the root
    of the quadratic that the linear Re K makes. None when the sampled range
    holds no such root."""
    fr = np.asarray(fr, dtype=float)
    k = np.asarray(K, dtype=complex).real
    a = M * (2.0 * math.pi) ** 2
    g = k - a * fr * fr
    if not a > 0.0:
        return None
    for i in range(len(fr) - 1):
        if g[i] >= 0.0 > g[i + 1]:
            f0, f1 = fr[i], fr[i + 1]
            slope = (k[i + 1] - k[i]) / (f1 - f0)
            # a f^2 - slope f - (k_i - slope f0) = 0: negative at f0 and
            # positive at f1, so its larger root is the one in [f0, f1].
            b = -slope
            c = -(k[i] - slope * f0)
            disc = b * b - 4.0 * a * c
            root = (-b + math.sqrt(max(disc, 0.0))) / (2.0 * a)
            return float(min(max(root, f0), f1))
    return None


def peak(fr, amplitude):
    """The highest interior point of a sampled curve, refined by the
    parabola through it and its two neighbours: (frequency, amplitude).
    None when the highest sample is at an end (the curve may rise beyond)."""
    fr = np.asarray(fr, dtype=float)
    y = np.asarray(amplitude, dtype=float)
    i = int(np.argmax(y))
    if i == 0 or i == len(y) - 1:
        return None
    x0, x1, x2 = fr[i - 1:i + 2]
    y0, y1, y2 = y[i - 1:i + 2]
    # The parabola through three points in divided differences.
    d01 = (y1 - y0) / (x1 - x0)
    d12 = (y2 - y1) / (x2 - x1)
    curvature = (d12 - d01) / (x2 - x0)
    if not curvature < 0.0:
        return float(x1), float(y1)
    x = 0.5 * (x0 + x1) - d01 / (2.0 * curvature)
    return float(x), float(y1 + d01 * (x - x1) + curvature * (x - x0) * (x - x1))


def phase_crossing(fr, phase_deg, level=-90.0):
    """The first frequency where the phase (unwrapped, degrees) passes
    `level` going down, by linear interpolation; for the block on the soil
    the phase is -90 degrees where Re K = M w^2. None when it does not."""
    fr = np.asarray(fr, dtype=float)
    p = np.asarray(phase_deg, dtype=float)
    for i in range(len(fr) - 1):
        if p[i] >= level > p[i + 1]:
            return float(fr[i] + (level - p[i]) * (fr[i + 1] - fr[i]) / (p[i + 1] - p[i]))
    return None


def separation_percent(f_operating, f_resonance):
    """How far the operating frequency lies from the resonance, in per cent
    of the resonance frequency: positive above it (a block tuned low),
    negative below (tuned high)."""
    return 100.0 * (f_operating - f_resonance) / f_resonance


def velocity_amplitude(u, fr):
    """Peak velocity w |u| of a harmonic displacement of complex amplitude u
    at frequency fr."""
    return 2.0 * math.pi * fr * abs(u)


def curve_difference(u, u_ref):
    """How far two response curves differ: the largest relative difference
    of their amplitudes (of the reference) and the largest difference of
    their phases in degrees (in (-180, 180])."""
    u = np.asarray(u, dtype=complex)
    u_ref = np.asarray(u_ref, dtype=complex)
    amplitude = np.max(np.abs(np.abs(u) - np.abs(u_ref)) / np.abs(u_ref))
    phase = np.max(np.abs(np.degrees(np.angle(u / u_ref))))
    return float(amplitude), float(phase)


@dataclasses.dataclass
class DesignCheck:
    operating: float  # Hz
    resonance: float  # Hz, or None when the swept range holds none
    separation: float  # per cent, or None
    force: complex  # force amplitude at the operating frequency, N/m
    u: complex  # displacement amplitude there, m
    velocity: float  # its peak velocity, m/s
    zone: str  # its zone on the vibration-severity chart
    failures: list  # one text per requirement not met

    @property
    def passed(self):
        return not self.failures


def design_check(fr, K, M, force, f_ref, operating, rotating=False,
                 min_separation=MIN_SEPARATION_PERCENT, max_u=None,
                 max_velocity=None):
    """The block of mass M on the soil of impedance K (sampled at fr) under
    the machine's force (amplitude `force` at f_ref, growing as the square
    of the frequency when `rotating`), at the operating frequency: its
    resonance, the separation, the displacement and velocity amplitudes and
    their zone, and each requirement it fails (the separation, and the
    amplitude and velocity limits when given) with by how much."""
    failures = []
    f_res = resonance(fr, K, M)
    separation = None if f_res is None else separation_percent(operating, f_res)
    F_op = complex(load_amplitude(force, operating, f_ref, rotating))
    u, v = complex(math.nan, math.nan), math.nan
    if fr[0] <= operating <= fr[-1]:
        K_op = complex(interpolate_impedance(fr, K, operating))
        u = complex(block_response(K_op, operating, M, F_op))
        v = velocity_amplitude(u, operating)
    if f_res is None:
        failures.append(f"no resonance between {fr[0]:g} and {fr[-1]:g} Hz: the "
                        "separation is not shown")
    elif abs(separation) < min_separation:
        failures.append(f"the operating frequency is {abs(separation):.1f} % from the "
                        f"resonance at {f_res:.3g} Hz, less than {min_separation:g} % "
                        f"(short by {min_separation - abs(separation):.1f} points)")
    if not math.isfinite(v):
        failures.append(f"the operating frequency {operating:g} Hz lies outside the "
                        f"swept range {fr[0]:g} to {fr[-1]:g} Hz")
    if max_u is not None and abs(u) > max_u:
        failures.append(f"displacement amplitude {abs(u):.3g} m exceeds {max_u:.3g} m "
                        f"by {100.0 * (abs(u) / max_u - 1.0):.0f} %")
    if max_velocity is not None and v > max_velocity:
        failures.append(f"velocity amplitude {v:.3g} m/s exceeds {max_velocity:.3g} m/s "
                        f"by {100.0 * (v / max_velocity - 1.0):.0f} %")
    return DesignCheck(operating, f_res, separation, F_op, u, v,
                       za.severity_zone(v), failures)


# ---------------------------------------------------------------------------
# Sliding and rocking: the block of mass M, inertia J about its centre of
# gravity at the height H above its base, on the soil's impedances at the
# base's centre (per metre): K_h (horizontal force per horizontal
# displacement), K_r (moment per turn) and K_hr (the coupling). The base's
# horizontal displacement u (along x) and turn theta (positive when the
# side of greater x goes down) are the coordinates; the centre of gravity
# moves by u + H theta, so the block's kinetic energy is
# M (u' + H theta')^2 / 2 + J theta'^2 / 2.


def block_mass_matrix(M, J, H):
    """The block's inertia in the base's coordinates (u, theta)."""
    return np.array([[M, M * H], [M * H, J + M * H * H]], dtype=float)


def impedance_matrix(Kh, Kr, Khr=0.0):
    """The soil's impedance matrix at the base's centre, shape (..., 2, 2)."""
    Kh, Kr, Khr = np.broadcast_arrays(np.asarray(Kh, dtype=complex),
                                      np.asarray(Kr, dtype=complex),
                                      np.asarray(Khr, dtype=complex))
    K = np.empty(Kh.shape + (2, 2), dtype=complex)
    K[..., 0, 0], K[..., 1, 1] = Kh, Kr
    K[..., 0, 1] = K[..., 1, 0] = Khr
    return K


def sliding_rocking_response(Kh, Kr, Khr, f, M, J, H, Fx, Ma):
    """(u, theta) of the base at the frequency f under the horizontal force
    Fx at the base and the moment Ma about its centre (complex amplitudes):
    (K - w^2 M_b) (u, theta) = (Fx, Ma)."""
    w = 2.0 * math.pi * f
    A = impedance_matrix(Kh, Kr, Khr) - w * w * block_mass_matrix(M, J, H)
    x = np.linalg.solve(A, np.array([Fx, Ma], dtype=complex))
    return complex(x[0]), complex(x[1])


def displacement_at_height(u, theta, z):
    """The horizontal displacement of the block's point z above the base's
    centre (the machine's axis): u + z theta."""
    return u + z * theta


def sliding_rocking_frequencies(fr, Kh, Kr, M, J, H, Khr=None, points=4001):
    """The frequencies of the coupled sliding and rocking modes within the
    sampled range fr (increasing): where det(Re K(f) - w^2 M_b) = 0, the
    real parts of K_h, K_r and K_hr interpolated linearly between the
    samples, each root bracketed on a fine list and refined by bisection.
    The lower first; fewer than two when the range holds fewer."""
    fr = np.asarray(fr, dtype=float)
    kh = np.asarray(Kh, dtype=complex).real
    kr = np.asarray(Kr, dtype=complex).real
    khr = np.zeros_like(kh) if Khr is None else np.asarray(Khr, dtype=complex).real
    Mb = block_mass_matrix(M, J, H)

    def det(f):
        w2 = (2.0 * math.pi * f) ** 2
        a = np.interp(f, fr, kh) - w2 * Mb[0, 0]
        d = np.interp(f, fr, kr) - w2 * Mb[1, 1]
        c = np.interp(f, fr, khr) - w2 * Mb[0, 1]
        return a * d - c * c

    grid = np.linspace(fr[0], fr[-1], points)
    values = det(grid)
    roots = []
    for i in range(points - 1):
        lo, hi = grid[i], grid[i + 1]
        g_lo, g_hi = values[i], values[i + 1]
        if g_lo == 0.0:
            roots.append(float(lo))
            continue
        if g_lo * g_hi >= 0.0:
            continue
        for _ in range(60):
            mid = 0.5 * (lo + hi)
            g_mid = det(mid)
            if g_lo * g_mid <= 0.0:
                hi = mid
            else:
                lo, g_lo = mid, g_mid
        roots.append(float(0.5 * (lo + hi)))
    return roots[:2]


# ---------------------------------------------------------------------------
# The impedance matrix from the runs of the relaxed contacts. The sliding run
# carries a uniform pressure (no moment) and leaves the base free to turn;
# the rocking run carries no shear and leaves it free to slide: both fix the
# load in the other motion, not the motion, so each gives a column of the
# compliance matrix C = K^-1, not of K. The sliding run's turn per unit force
# is C_hr (= C_rh by reciprocity); the rocking run's slide is not the soil's
# (its records hold the block's, -H times the turn), so the coupling is read
# from the sliding run alone.

MOTIONS = ("vertical", "horizontal", "rocking")


def motion_of(footing, motion, fr, after_step=zr.STEADY_AFTER_STEP):
    """The BlockMotion of a run in the motion its load drives: the vertical
    displacement against the force, the horizontal one against the
    horizontal force, or the turn against the moment."""
    if motion == "vertical":
        return block_motion(footing.nt, footing.displacement, footing.force, fr, after_step)
    if motion == "horizontal":
        return block_motion(footing.nt, footing.displacement_x, footing.force_x, fr,
                            after_step)
    return block_motion(footing.nt, footing.rotation, footing.moment, fr, after_step)


def turn_per_force(footing, fr, after_step=zr.STEADY_AFTER_STEP):
    """theta / Fx of a sliding run at fr (rad per N/m): the coupling
    compliance C_hr of the free turn. None without a whole period."""
    theta = steady_harmonic(footing.nt, footing.rotation, fr, after_step,
                            DISPLACEMENT_OFFSET_STEPS)
    F = steady_harmonic(footing.nt, footing.force_x, fr, after_step, FORCE_OFFSET_STEPS)
    if theta is None or F is None or not abs(F.amplitude) > 0.0:
        return None
    return theta.amplitude / F.amplitude


def sliding_rocking_impedance(C_hh, C_hr, C_rr):
    """(K_h, K_r, K_hr), the inverse of the compliance matrix
    [[C_hh, C_hr], [C_hr, C_rr]] (each a scalar or an array)."""
    C_hh, C_hr, C_rr = (np.asarray(c, dtype=complex) for c in (C_hh, C_hr, C_rr))
    det = C_hh * C_rr - C_hr * C_hr
    return C_rr / det, C_hh / det, -C_hr / det


def sliding_rocking_forces(force_x, moment, axis, f, f_ref, rotating=False):
    """(Fx, Ma) at the base at the frequencies f from the machine's
    horizontal force and moment at its axis, `axis` above the base (both
    given at f_ref, growing as (f / f_ref)^2 when rotating): the force at
    the axis turns the base by as much as the moment axis Fx would."""
    Fx = load_amplitude(force_x, f, f_ref, rotating)
    return Fx, load_amplitude(moment, f, f_ref, rotating) + axis * Fx


@dataclasses.dataclass
class SlidingRockingCheck:
    operating: float  # Hz
    frequencies: list  # of the coupled modes within the sampled range, Hz, the lower first
    separations: list  # per cent of each, as separation_percent
    force_x: complex  # at the base, N/m
    moment: complex  # about the base's centre, N m/m
    u: complex  # the base's horizontal displacement amplitude, m
    theta: complex  # its turn, rad
    u_axis: complex  # horizontal at the machine's axis, m
    velocity: float  # the peak velocity there, m/s
    velocity_base: float  # of the base, m/s
    zone: str  # of `velocity` on the vibration-severity chart
    zone_base: str


def sliding_rocking_check(fr, Kh, Kr, Khr, M, J, H, force_x, moment, axis, f_ref,
                          operating, rotating=False):
    """The block of mass M, inertia J about its centre of gravity H above
    its base, on the soil's impedance matrix (sampled at fr), under the
    machine's horizontal force and moment at its axis (at f_ref, growing as
    the square of the frequency when rotating): the coupled modes'
    frequencies and their separations from the operating one, and the
    amplitudes there at the base and at the axis (NaN outside fr)."""
    modes = sliding_rocking_frequencies(fr, Kh, Kr, M, J, H, Khr)
    Fx, Ma = sliding_rocking_forces(force_x, moment, axis, operating, f_ref, rotating)
    Fx, Ma = complex(Fx), complex(Ma)
    nan = complex(math.nan, math.nan)
    u = theta = nan
    if fr[0] <= operating <= fr[-1]:
        K = [complex(interpolate_impedance(fr, k, operating)) for k in (Kh, Kr, Khr)]
        u, theta = sliding_rocking_response(*K, operating, M, J, H, Fx, Ma)
    u_axis = displacement_at_height(u, theta, axis)
    v, v_base = velocity_amplitude(u_axis, operating), velocity_amplitude(u, operating)
    return SlidingRockingCheck(operating, modes,
                               [separation_percent(operating, f) for f in modes],
                               Fx, Ma, u, theta, u_axis, v, v_base, za.severity_zone(v),
                               za.severity_zone(v_base))


def sliding_rocking_curve(fr, Kh, Kr, Khr, M, J, H, force_x, moment, axis, f_ref,
                          rotating=False, points=401):
    """(f, u, theta, u_axis) of the block on `points` frequencies evenly over
    the sampled range, the impedances interpolated between the samples."""
    f = np.linspace(float(fr[0]), float(fr[-1]), points)
    Fx, Ma = sliding_rocking_forces(force_x, moment, axis, f, f_ref, rotating)
    K = [interpolate_impedance(fr, k, f) for k in (Kh, Kr, Khr)]
    u, theta = np.empty(points, dtype=complex), np.empty(points, dtype=complex)
    for k in range(points):
        u[k], theta[k] = sliding_rocking_response(K[0][k], K[1][k], K[2][k], f[k], M, J, H,
                                                  Fx[k], Ma[k])
    return f, u, theta, displacement_at_height(u, theta, axis)
