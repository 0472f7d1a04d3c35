"""The vertical dynamic compliance of a massless rigid strip on a homogeneous
elastic half-space, in plane strain, from the mixed boundary value problem:
the strip of half width b moves down by one displacement D, the surface
outside it is free, and the contact carries no shear (a relaxed contact).
The flexible strip (a uniform pressure) comes from the same Green's function.

Conventions as in references.lamb: time factor exp(i omega t), z downward, loads
and displacements positive downward, wavenumbers in units of 1 / b, stresses
in units of mu, no material damping. The compliance is

    C(a0) = mu D / P,   a0 = omega b / Vs,

with P the force per metre of strip; the impedance per metre is
K = P / D = mu / C = k + i omega c.

The Green's function. A vertical surface traction p exp(i k x) on the
half-space, solved with the potentials phi = A exp(i k x - nu_p z) and
psi = B exp(i k x - nu_s z) (u_x = phi_x - psi_z, u_z = phi_z + psi_x), the
surface free of shear and Sz = -p there, gives the surface displacement

    u_z = G(k) p,   G(k) = -ks^2 nu_p / (mu F(k)),
    F(k) = (2 k^2 - ks^2)^2 - 4 k^2 nu_p nu_s   (the Rayleigh function),
    nu_p,s = sqrt(k^2 - kp,s^2), positive, or i sqrt(kp,s^2 - k^2) below
    the branch points (waves that go down and away).

At large k, G -> (1 - nu) / (mu k), the static kernel (Flamant). F vanishes
at the Rayleigh wavenumber kR = ks / cR, on the real axis when there is no
damping: the radiation condition takes the path above the pole (where an
infinitesimal damping moves it), so the integrals are principal values less
i pi times the residue.

The wavenumber integrals run on Gauss-Legendre panels between the branch
points kp, ks and the pole kR, with the substitution k = k_b +- t^2 at
each branch point (the square roots become smooth in t), panels set
symmetrically about the pole (the principal value then falls out of the
rule), and beyond k_max the tail of the static kernel in closed form (sine
and cosine integrals).

Two discretisations of the rigid strip, which share only the kernel:

    rigid_compliance(a0, nu, elements=N)   piecewise-constant pressure on N
        elements graded toward the edges (cosine spacing), the rigid-body
        condition at one point of each element (collocation);
    rigid_compliance_galerkin(a0, nu, terms=M)   the pressure as
        T_2n(x) / sqrt(1 - x^2), n < M (the edge singularity built in),
        with the same functions as test functions (Galerkin), whose
        transforms are pi (-1)^n J_2n(k).

    flexible_displacement(a0, nu, x)   uniform pressure, u_z mu / (p b)
    flexible_mean_compliance(a0, nu)   its mean over the strip, mu u / P
    static_settlements(nu), dashpot_limit(nu)   the limits they approach
    rigid_impedance(fr, b, ro, E, nu)  K in N/m per m
    run_reference(params)              (a0, C) of a run's parameter echo
    compliance_error(C_run, C)         ratio, phase and the tolerances

From the command line: python3 -m zapata.references.rigid_strip table | convergence | figure FILE.
"""

import dataclasses
import math

import numpy as np
from scipy import special

# Gauss-Legendre nodes and weights on [0, 1].
_GL_X, _GL_W = np.polynomial.legendre.leggauss(8)
_GL_X = 0.5 * (_GL_X + 1.0)
_GL_W = 0.5 * _GL_W

POISSON_RATIOS = (0.25, 1.0 / 3.0, 0.4)
A0_TABLE = (0.25, 0.5, 1.0, 2.0, 3.0, 4.0)


def speed_ratio_squared(nu):
    """(Vs / Vp)^2 of Poisson's ratio nu."""
    return (1.0 - 2.0 * nu) / (2.0 * (1.0 - nu))


def rayleigh_ratio(nu):
    """cR = VR / Vs: the root in (0, 1) of (2 - c^2)^2 = 4 sqrt(1 - c^2)
    sqrt(1 - g c^2), g = (Vs / Vp)^2, taken from its rationalised cubic in
    c^2 (whose other roots are spurious for these Poisson's ratios)."""
    g = speed_ratio_squared(nu)
    roots = np.roots([1.0, -8.0, 24.0 - 16.0 * g, -16.0 * (1.0 - g)])
    real = [r.real for r in roots if abs(r.imag) < 1e-12 and 0.0 < r.real < 1.0]

    def residual(c2):
        return (2.0 - c2) ** 2 - 4.0 * math.sqrt(1.0 - c2) * math.sqrt(1.0 - g * c2)

    return math.sqrt(min(real, key=lambda c2: abs(residual(c2))))


def _vertical(k, kb):
    """sqrt(k^2 - kb^2) on the real axis: positive above kb, i times
    positive below it."""
    d = k * k - kb * kb
    return np.where(d >= 0.0, np.sqrt(np.abs(d)) + 0j, 1j * np.sqrt(np.abs(d)))


def kernel(k, a0, nu, component="vertical"):
    """G(k) mu of the surface displacement per surface traction, b = 1: the
    vertical displacement per normal traction, -ks^2 nu_p / F, or with
    component "horizontal" the horizontal displacement per shear traction,
    -ks^2 nu_s / F (the same potentials with the surface free of normal
    stress and Sxz = -tau): the same static kernel (1 - nu) / (mu k) at
    large k, and -i / (ro w Vs) at k = 0, the plane S wave."""
    ks2 = a0 * a0
    kp = a0 * math.sqrt(speed_ratio_squared(nu))
    k = np.asarray(k, dtype=float)
    nup = _vertical(k, kp)
    nus = _vertical(k, a0)
    F = (2.0 * k * k - ks2) ** 2 - 4.0 * k * k * nup * nus
    return -ks2 * (nus if component == "horizontal" else nup) / F


def _panels(a, c, count):
    """Nodes and weights of `count` equal 8-point panels on [a, c]."""
    edges = np.linspace(a, c, count + 1)
    h = np.diff(edges)[:, None]
    return (edges[:-1, None] + h * _GL_X).ravel(), (h * _GL_W).ravel()


def _toward(kb, other, count):
    """Nodes and weights on the interval from the branch point kb to
    `other`, with k = kb + (other - kb) t^2, t in [0, 1]: smooth in t where
    the integrand goes as sqrt(k - kb)."""
    t, w = _panels(0.0, 1.0, count)
    span = other - kb
    return kb + span * t * t, np.abs(2.0 * span * t) * w


@dataclasses.dataclass
class Rule:
    """Quadrature of int_0^inf G(k) f(k) dk for smooth f: nodes, weights
    (times G at the nodes), the pole kR with G's residue there, and k_max,
    beyond which the caller adds the tail of the static kernel."""
    a0: float
    nu: float
    k: np.ndarray
    wG: np.ndarray
    kR: float
    residue: complex
    k_max: float

    def integrate(self, f_nodes, f_pole):
        """sum w G f over the nodes (principal value at the pole) less
        i pi residue f(kR); f_nodes has the nodes on its last axis."""
        return f_nodes @ self.wG - 1j * math.pi * self.residue * f_pole

    @property
    def static(self):
        """(1 - nu): G mu k at large k."""
        return 1.0 - self.nu


def wavenumber_rule(a0, nu, panel=0.25, k_max=None, component="vertical"):
    """The rule for frequency a0 and Poisson's ratio nu; panel is the
    largest panel width (in 1 / b) and k_max the end of the numerical part
    (by default 100 + 20 a0)."""
    if not a0 > 0.0:
        raise ValueError("a0 must be positive")
    kp = a0 * math.sqrt(speed_ratio_squared(nu))
    ks = a0
    kR = ks / rayleigh_ratio(nu)
    k_max = 100.0 + 20.0 * a0 if k_max is None else k_max
    half = 0.5 * (kR - ks)  # the symmetric panels about the pole reach ks + half

    def count(length):
        return max(4, int(math.ceil(length / panel)))

    mid = 0.5 * (kp + ks)
    parts = [
        _toward(kp, 0.0, count(kp)),
        _toward(kp, mid, count(mid - kp)),
        _toward(ks, mid, count(ks - mid)),
        _toward(ks, kR - half, count(half)),
    ]
    # Mirror-image panels about kR: sum w / (k - kR) vanishes on them, so
    # the rule takes the principal value of the pole's part exactly.
    n_pole = max(8, count(half))
    k_up, w_up = _panels(kR, kR + half, n_pole)
    parts.append((2.0 * kR - k_up, w_up))
    parts.append((k_up, w_up))
    # Beyond, panels that grow from the pole's neighbourhood to `panel`.
    edges = [kR + half]
    width = half / n_pole
    while edges[-1] < k_max:
        width = min(1.5 * width, panel)
        edges.append(min(edges[-1] + width, k_max))
    edges = np.asarray(edges)
    h = np.diff(edges)[:, None]
    parts.append(((edges[:-1, None] + h * _GL_X).ravel(), (h * _GL_W).ravel()))

    k = np.concatenate([p[0] for p in parts])
    w = np.concatenate([p[1] for p in parts])
    # Residue of G at kR: -ks^2 nu_p / F'(kR), F' by differentiating F.
    nup = math.sqrt(kR * kR - kp * kp)
    nus = math.sqrt(kR * kR - ks * ks)
    dF = (8.0 * kR * (2.0 * kR * kR - ks * ks) - 8.0 * kR * nup * nus
          - 4.0 * kR ** 3 * (nus / nup + nup / nus))
    residue = -ks * ks * (nus if component == "horizontal" else nup) / dF
    return Rule(a0, nu, k, w * kernel(k, a0, nu, component), kR, residue, k_max)


def _sin_tail(K, s):
    """int_K^inf sin(k s) / k^2 dk for an array of s."""
    s = np.asarray(s, dtype=float)
    a = np.abs(s)
    _, ci = special.sici(np.maximum(a * K, 1e-300))
    value = np.where(a > 0.0, np.sin(a * K) / K - a * ci, 0.0)
    return np.sign(s) * value


def edge_function(rule, s, chunk=256):
    """W(s) mu / b = (1 / pi) int_0^inf G(k) sin(k s) / k dk: half the
    difference of the surface displacements at s of a unit pressure on
    x > 0 and of one on x < 0. A unit pressure on [e1, e2] moves the point
    x by W(x - e1) - W(x - e2)."""
    s = np.asarray(s, dtype=float)
    flat = s.ravel()
    out = np.empty(flat.shape, dtype=complex)
    for start in range(0, flat.size, chunk):
        part = flat[start:start + chunk]
        f = np.sin(np.outer(part, rule.k)) / rule.k
        pole = np.sin(part * rule.kR) / rule.kR
        out[start:start + chunk] = (rule.integrate(f, pole)
                                    + rule.static * _sin_tail(rule.k_max, part)) / math.pi
    return out.reshape(s.shape)


def flexible_displacement(a0, nu, x=0.0, rule=None):
    """u_z mu / (p b) at the surface point x (in units of b, scalar or
    array) of a uniform harmonic pressure p on |x| < b."""
    rule = rule or wavenumber_rule(a0, nu)
    x = np.asarray(x, dtype=float)
    return edge_function(rule, x + 1.0) - edge_function(rule, x - 1.0)


def flexible_mean_compliance(a0, nu, rule=None):
    """mu u_mean / P of the uniform pressure: the displacement averaged over
    the strip per force per metre, (1 / 2 pi) int G (1 - cos 2k) / k^2 dk."""
    rule = rule or wavenumber_rule(a0, nu)
    k = rule.k
    f = (1.0 - np.cos(2.0 * k)) / (k * k)
    pole = (1.0 - math.cos(2.0 * rule.kR)) / rule.kR ** 2
    K = rule.k_max
    # int_K^inf (1 - cos 2k) / k^3 dk in closed form.
    _, ci = special.sici(2.0 * K)
    sin_tail = math.sin(2.0 * K) / K - 2.0 * ci
    cos_tail = math.cos(2.0 * K) / (2.0 * K * K) - sin_tail
    tail = 1.0 / (2.0 * K * K) - cos_tail
    return (rule.integrate(f, pole) + rule.static * tail) / (2.0 * math.pi)


def cosine_mesh(elements):
    """Edges of the elements on [-1, 1], denser toward the strip's edges
    where the contact pressure of the rigid strip grows without bound, and
    one collocation point per element (the middle of its angle)."""
    theta = math.pi * np.arange(elements + 1) / elements
    edges = -np.cos(theta)
    points = -np.cos(0.5 * (theta[:-1] + theta[1:]))
    return edges, points


@dataclasses.dataclass
class RigidSolution:
    a0: float
    nu: float
    compliance: complex  # mu D / P
    edges: np.ndarray  # element edges, units of b
    pressure: np.ndarray  # element pressures b / P (per unit force per metre)

    @property
    def impedance(self):
        """K / mu = P / (mu D) = k / mu + i a0 c / (ro Vs b)."""
        return 1.0 / self.compliance

    @property
    def damping(self):
        """c / (ro Vs b): Im K / (omega ro Vs b) = Im(1 / C) / a0."""
        return self.impedance.imag / self.a0


def rigid_solution(a0, nu, elements=64, rule=None):
    """The rigid strip by collocation on `elements` graded elements."""
    rule = rule or wavenumber_rule(a0, nu)
    edges, points = cosine_mesh(elements)
    W = edge_function(rule, points[:, None] - edges[None, :])
    influence = W[:, :-1] - W[:, 1:]
    p = np.linalg.solve(influence, np.ones(elements, dtype=complex))
    P = np.sum(p * np.diff(edges))
    return RigidSolution(a0, nu, complex(1.0 / P), edges, p / P)


def sliding_compliance(a0, nu, elements=64, rule=None):
    """C_h = mu U / Px of the rigid strip welded horizontally and relaxed
    vertically (no normal stress beyond the dead load's): the mixed
    problem of the vertical strip with the horizontal kernel."""
    rule = rule or wavenumber_rule(a0, nu, component="horizontal")
    return rigid_solution(a0, nu, elements, rule).compliance


def rocking_solution(a0, nu, elements=64, rule=None):
    """The strip turning as a rigid line, u_z = theta x, relaxed
    horizontally, by collocation: C_r = mu theta b^2 / M (b = 1), M the
    moment of the contact pressure about the centre, and the pressures per
    unit moment."""
    rule = rule or wavenumber_rule(a0, nu)
    edges, points = cosine_mesh(elements)
    W = edge_function(rule, points[:, None] - edges[None, :])
    influence = W[:, :-1] - W[:, 1:]
    p = np.linalg.solve(influence, points.astype(complex))
    M = np.sum(p * 0.5 * (edges[1:] ** 2 - edges[:-1] ** 2))
    return RigidSolution(a0, nu, complex(1.0 / M), edges, p / M)


def rocking_compliance(a0, nu, elements=64, rule=None):
    """C_r = mu theta b^2 / M of the rigid strip rocking, relaxed."""
    return rocking_solution(a0, nu, elements, rule).compliance


def rocking_static_compliance(nu):
    """mu theta b^2 / M of the static rocking strip: 2 (1 - nu) / pi, the
    inverse of the stiffness pi G b^2 / (2 (1 - nu)) per metre."""
    return 2.0 * (1.0 - nu) / math.pi


def rigid_compliance(a0, nu, elements=64, rule=None):
    """C = mu D / P of the rigid strip by collocation."""
    return rigid_solution(a0, nu, elements, rule).compliance


def rigid_compliance_galerkin(a0, nu, terms=10, k_max=None, panel=0.25):
    """C = mu D / P of the rigid strip by the Galerkin method with the
    pressure sum a_n T_2n(x) / sqrt(1 - x^2): the equations
    sum_n a_n (-1)^(n+m) int G J_2n J_2m dk = D delta_m0, P = pi a_0.
    The Bessel products decay slowly, so the numerical part runs further
    (k_max 2000 by default) before the tail of the static kernel, with the
    products' leading asymptote (1 + sin 2k) (-1)^(n+m) / (pi k)."""
    K = 2000.0 if k_max is None else k_max
    rule = wavenumber_rule(a0, nu, panel=panel, k_max=K)
    orders = 2 * np.arange(terms)
    J = special.jv(orders[:, None], rule.k[None, :])
    JR = special.jv(orders, rule.kR)
    sign = (-1.0) ** (np.arange(terms)[:, None] + np.arange(terms)[None, :])
    integral = (J * rule.wG) @ J.T - 1j * math.pi * rule.residue * np.outer(JR, JR)
    _, ci = special.sici(2.0 * K)
    sin_tail = math.sin(2.0 * K) / K - 2.0 * ci
    tail = rule.static / math.pi * (1.0 / K + sin_tail)
    A = sign * integral + tail
    rhs = np.zeros(terms, dtype=complex)
    rhs[0] = 1.0
    a = np.linalg.solve(A, rhs)
    return complex(1.0 / (math.pi * a[0]))


def static_log_slope(nu):
    """d Re C / d ln a0 as a0 -> 0: -(1 - nu) / pi (the plane-strain
    settlement grows as the logarithm of the wavelength)."""
    return -(1.0 - nu) / math.pi


def static_settlements(nu):
    """The static settlements of the strips as a0 -> 0, less a constant
    they share (the logarithm of the wavelength), in units of P / mu: with
    the kernel -(1 - nu) / (pi mu) ln|x|, the uniform pressure P / (2 b)
    settles (1 - nu) P / (pi mu) times 1 at the centre, 3/2 - ln 2 on the
    mean and 1 - ln 2 at the edge; the rigid strip, whose pressure is
    P / (pi sqrt(b^2 - x^2)), by ln 2 (its settlement is -ln(b / 2) that of
    a unit line load at distance 1)."""
    scale = (1.0 - nu) / math.pi
    return {"flexible centre": scale, "flexible mean": scale * (1.5 - math.log(2.0)),
            "rigid": scale * math.log(2.0), "flexible edge": scale * (1.0 - math.log(2.0))}


def dashpot_limit(nu):
    """c / (ro Vs b) as a0 -> infinity: the plane compression wave under
    the whole width 2 b, ro Vp 2 b, that is 2 Vp / Vs."""
    return 2.0 / math.sqrt(speed_ratio_squared(nu))


def lysmer_analog_ratio(nu):
    """V_La / Vs = 3.4 / (pi (1 - nu)): the analog wave velocity of the
    engineering formulas for the vertical dashpot of a footing."""
    return 3.4 / (math.pi * (1.0 - nu))


def rigid_impedance(fr, b, ro, E, nu, elements=64):
    """The rigid strip's impedance per metre, K = k + i w c in N/m per m,
    of a strip of half width b (m) at the frequency fr (Hz) on a soil of
    density ro, Young's modulus E and Poisson's ratio nu."""
    mu = E / (2.0 * (1.0 + nu))
    a0 = 2.0 * math.pi * fr * b / math.sqrt(mu / ro)
    return mu / rigid_compliance(a0, nu, elements)


# What zapata's massless rigid footing must meet against the reference,
# for a0 = 0.25 to 4 on dx = dz = 0.1.
AMPLITUDE_TOLERANCE = 0.10
PHASE_TOLERANCE_DEG = 10.0


def run_reference(params, fr=None, elements=64):
    """(a0, C) of the reference for a run of a homogeneous soil, from its
    echoed parameters: b is half the loaded width, nB dx (not B / 2 when B /
    dx is odd), the frequency the run's fr unless given. ValueError when the
    two strata differ."""
    from .. import results as zr

    soil_1 = tuple(params[k] for k in ("ro_1", "E_1", "v_1"))
    soil_2 = tuple(params[k] for k in ("ro_2", "E_2", "v_2"))
    if soil_1 != soil_2:
        raise ValueError("the reference is a homogeneous half-space: the strata differ")
    grid = zr.grid_of(params)
    if grid is None or grid.nB < 1:
        raise ValueError("the run's grid has no loaded strip")
    ro, E, nu = soil_1
    b = grid.nB * params["dx"]
    vs = math.sqrt(E / (2.0 * (1.0 + nu)) / ro)
    a0 = 2.0 * math.pi * (params["fr"] if fr is None else fr) * b / vs
    return a0, rigid_compliance(a0, nu, elements)


def measured_compliance(D, P, E, nu):
    """mu D / P of a run's steady amplitudes: the block's displacement D
    (m) under the force P (N per m)."""
    return E / (2.0 * (1.0 + nu)) * D / P


def compliance_error(C_run, C_ref):
    """(abs(C_run) / abs(C_ref), the phase of C_run less that of C_ref in
    degrees, in (-180, 180]) and whether both are within the tolerances."""
    ratio = abs(C_run) / abs(C_ref)
    phase = math.degrees(np.angle(C_run / C_ref))
    ok = abs(ratio - 1.0) <= AMPLITUDE_TOLERANCE and abs(phase) <= PHASE_TOLERANCE_DEG
    return ratio, phase, ok


def compliance_rows(nus=POISSON_RATIOS, a0s=A0_TABLE, elements=64):
    """(nu, a0, C, k / mu, c / (ro Vs b)) for each nu and a0."""
    rows = []
    for nu in nus:
        for a0 in a0s:
            s = rigid_solution(a0, nu, elements)
            rows.append((nu, a0, s.compliance, s.impedance.real, s.damping))
    return rows


def _nu_label(nu):
    return "1/3" if abs(nu - 1.0 / 3.0) < 1e-12 else f"{nu:g}"


def print_table(elements=64):
    """The compliance table of the documentation, in Markdown."""
    print("| nu | a0 | Re C | Im C | abs C | phase (deg) | k / mu | c / (ro Vs b) |")
    print("|---|---|---|---|---|---|---|---|")
    for nu, a0, C, k, c in compliance_rows(elements=elements):
        print(f"| {_nu_label(nu)} | {a0:g} | {C.real:.4f} | {C.imag:.4f} | {abs(C):.4f} "
              f"| {math.degrees(np.angle(C)):.1f} | {k:.3f} | {c:.3f} |")


def print_convergence(nu=1.0 / 3.0, a0s=(0.25, 1.0, 4.0)):
    """The relative error of the collocation against the Galerkin series
    as the elements are refined, and of the series as its terms grow
    (against 14 terms), in Markdown."""
    print("| a0 | " + " | ".join(f"N = {n}" for n in (8, 16, 32, 64, 128))
          + " | " + " | ".join(f"M = {m}" for m in (2, 4, 8)) + " |")
    print("|---" * 9 + "|")
    for a0 in a0s:
        ref = rigid_compliance_galerkin(a0, nu, terms=14)
        rule = wavenumber_rule(a0, nu)
        errors = [abs(rigid_compliance(a0, nu, n, rule) - ref) / abs(ref)
                  for n in (8, 16, 32, 64, 128)]
        errors += [abs(rigid_compliance_galerkin(a0, nu, terms=m) - ref) / abs(ref)
                   for m in (2, 4, 8)]
        print(f"| {a0:g} | " + " | ".join(f"{e:.1e}" for e in errors) + " |")


def draw_figure(path, elements=48):
    """The compliance and the impedance against a0 for the three
    Poisson's ratios, with the dashpot limits."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    a0s = np.concatenate([np.linspace(0.1, 1.0, 10), np.linspace(1.25, 6.0, 20)])
    fig, axes = plt.subplots(1, 3, figsize=(13, 4))
    for nu, colour in zip(POISSON_RATIOS, ("C0", "C1", "C2")):
        sols = [rigid_solution(a0, nu, elements) for a0 in a0s]
        C = np.array([s.compliance for s in sols])
        label = f"nu = {_nu_label(nu)}"
        axes[0].plot(a0s, C.real, colour, label=f"Re C, {label}")
        axes[0].plot(a0s, C.imag, colour, ls="--", label=f"Im C, {label}")
        axes[1].plot(a0s, [s.impedance.real for s in sols], colour, label=label)
        axes[2].plot(a0s, [s.damping for s in sols], colour, label=label)
        axes[2].axhline(dashpot_limit(nu), color=colour, ls=":", lw=1)
    axes[0].set_title("compliance C = mu D / P")
    axes[1].set_title("stiffness k / mu")
    axes[2].set_title("damping c / (ro Vs b); dotted: 2 Vp / Vs")
    for ax in axes:
        ax.set_xlabel("a0 = omega b / Vs")
        ax.axvspan(0.25, 4.0, color="0.93", zorder=0)
        ax.grid(alpha=0.3)
        ax.legend(fontsize=7)
    fig.suptitle("Massless rigid strip on an elastic half-space, vertical, relaxed contact "
                 "(shaded: the range of the check)", fontsize=10)
    fig.tight_layout()
    fig.savefig(path, dpi=110)


def main(argv=None):
    import argparse
    parser = argparse.ArgumentParser(
        description="The rigid strip's vertical compliance on an elastic half-space.")
    parser.add_argument("what", choices=("table", "convergence", "figure"))
    parser.add_argument("path", nargs="?", default="rigid-strip.png",
                        help="the figure's file (figure only)")
    parser.add_argument("--elements", type=int, default=64)
    args = parser.parse_args(argv)
    if args.what == "table":
        print_table(args.elements)
    elif args.what == "convergence":
        print_convergence()
    else:
        draw_figure(args.path)


if __name__ == "__main__":
    main()
