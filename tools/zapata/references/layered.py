"""The vertical impedance of a massless rigid strip on elastic strata, in plane
strain, with a relaxed contact (the strip carries no shear), and the flexible
strip's response on the same strata: the reference of zapata's rigid and
flexible footing on a layered site.

Conventions as in rigid_strip and strata: time factor exp(i omega t),
z downward, loads and displacements positive downward, wavenumbers in units
of 1 / b, the hysteretic damping zeta as complex moduli (1 + 2 i zeta) in
every material. A soil is (ro, E, v), or (ro, E, v, xi) with a damping of its
own in place of zeta, or of complex E and v (strata.soil_of_moduli); a site is

    strata = [(thickness in m, soil), ..., (math.inf, soil)]   over a half-space
    strata = [(thickness in m, soil), ...], base="rigid"        over a rigid base

The surface Green's function. Per wavenumber k the strata are their exact
dynamic stiffness (strata: each stratum's 4 x 4 matrix from its plane
P and S waves, the half-space's 2 x 2, assembled at the interfaces); over a
rigid base the displacements of the last stratum's bottom face are held at 0.
The surface displacement of a unit traction exp(i k x) is G(k); at large k
it is the top stratum's static kernel (1 - nu_1) / (mu_1* k), and the rest
decays as exp(-2 k H_1) beyond the waves of the site.

Edge function. W(s) = (1 / pi) int_0^inf G(k) sin(k s) / k dk: a unit
pressure on [e1, e2] moves the surface point x by W(x - e1) - W(x - e2).
The integral runs on 8-point Gauss-Legendre panels, fine (a fraction of the
damping's width of the guided waves' poles) where the site has waves, coarse
beyond, and the static kernel's tail past k_max in closed form.

The rigid strip by subdivision: a constant pressure on each of N sub-strips,
graded toward the edges (cosine spacing, where the pressure grows as
1 / sqrt(b - |x|)), the displacement D imposed at the middle of each one's
angle, P the sum of their forces; C = mu_1 D / P, K = P / D (N/m per m).
The flexible strip: the uniform pressure's displacement W(x + b) - W(x - b).

    rigid_impedance(fr, b, strata, base=..., zeta=...)        K in N/m per m
    flexible_displacement(fr, b, strata, x, ...)               u_z / p
    one_dimensional_stiffness(fr, strata, base, zeta)          p / u of a uniform pressure
    sites: ROCK_SITE, RATIO_10_SITE (the sites of doc/validation.md)

From the command line: python3 -m zapata.references.layered table | convergence
[--site rock|ratio10|rigid-base] [--zeta Z].
"""

import math

import numpy as np

from . import rigid_strip as rigid
from . import strata as strata_module

# The two layered sites of the measurements: 4 m of soft soil (Vs 204 m/s,
# Vp 408 m/s) over rock (E 500 times the soil's, the stiffest that the grid
# of 0.1 m holds within the time step's limit; impedance ratio 24) and over a
# stiff soil of impedance ratio 10. B = 2.
SOFT = (1800.0, 2.0e8, 1.0 / 3.0)
ROCK = (2600.0, 1.0e11, 0.25)
STIFF_10 = (2000.0, 2.25e10, 0.25)
H_1 = 4.0
B = 2.0
ROCK_SITE = [(H_1, SOFT), (math.inf, ROCK)]
RATIO_10_SITE = [(H_1, SOFT), (math.inf, STIFF_10)]
SITES = {"rock": ROCK_SITE, "ratio10": RATIO_10_SITE, "rigid-base": [(H_1, SOFT)]}

_GL_X, _GL_W = np.polynomial.legendre.leggauss(8)
_GL_X = 0.5 * (_GL_X + 1.0)
_GL_W = 0.5 * _GL_W


def shear_modulus(soil):
    """mu, real: of complex moduli the real part."""
    return complex(soil[1] / (2.0 * (1.0 + soil[2]))).real


def shear_speed(soil):
    return math.sqrt(shear_modulus(soil) / soil[0])


def pressure_speed(soil):
    ro, E, v = soil[:3]
    return math.sqrt(complex(E * (1.0 - v) / ((1.0 + v) * (1.0 - 2.0 * v))).real / ro)


def cutoffs(strata):
    """Vs / 4 H_1 and Vp / 4 H_1 of the top stratum, Hz."""
    H, soil = strata[0]
    return shear_speed(soil) / (4.0 * H), pressure_speed(soil) / (4.0 * H)


def kernel(k, omega, b, strata, zeta, base="half-space"):
    """G(k) mu_1 / b: the surface displacement of a unit vertical traction
    exp(i k x) pushing down, times mu_1 / b (mu_1 real, of the top stratum),
    at the dimensionless wavenumbers k (1 / b). base "half-space": the last
    of strata is the half-space (thickness math.inf); "rigid": every stratum
    has a thickness and the last one's bottom face is held."""
    mu_scale = shear_modulus(strata[0][1])
    k = np.asarray(k, dtype=float)
    rigid_base = base == "rigid"
    layers = len(strata) if rigid_base else len(strata) - 1
    size = 2 * (layers + 1)
    K = np.zeros((len(k), size, size), dtype=complex)
    for number, (thickness, soil) in enumerate(strata):
        lam, mu, kp2, ks2 = strata_module._material(soil, omega, b, mu_scale, zeta)
        u, s, nup, nus = strata_module._waves(k, lam, mu, kp2, ks2)
        at = slice(2 * number, 2 * number + 4)
        if number < layers:
            D, T = strata_module._layer_matrices(u, s, nup, nus, thickness / b)
            K[:, at, at] += T @ np.linalg.inv(D)
        else:
            K[:, at, at] += -s[:, :, :2] @ np.linalg.inv(u[:, :, :2])
    if rigid_base:
        K = K[:, :-2, :-2]
    load = np.zeros((len(k), K.shape[1], 1), dtype=complex)
    load[:, 1, 0] = 1.0
    return np.linalg.solve(K, load)[:, 1, 0]


class Rule:
    """The quadrature of int_0^inf G(k) f(k) dk for f smooth and bounded by
    1 / k at large k: nodes k, weights times G, and the static coefficient
    G mu_1 k at large k for the closed-form tail beyond k_max."""

    def __init__(self, fr, b, strata, zeta, base="half-space", fine=None, coarse=0.25,
                 k_max=None):
        if not fr > 0.0:
            raise ValueError("the frequency must be positive")
        damping = strata_module.least_damping(strata, zeta)
        if not damping > 0.0:
            raise ValueError("the reference needs a damping zeta > 0 (the guided waves' poles)")
        omega = 2.0 * math.pi * fr
        speeds = [shear_speed(soil) for _, soil in strata]
        slow = omega * b / min(speeds)
        # The guided waves' poles lie below the slowest Rayleigh wavenumber,
        # each zeta times its wavenumber off the axis; the slowest ones are
        # the narrowest that matter.
        near = 1.3 * slow + 0.2
        fine = min(0.01, max(2e-5, damping * slow / 8.0)) if fine is None else fine
        self.k_max = 100.0 + 20.0 * slow if k_max is None else k_max
        edges = np.concatenate([np.arange(0.0, near, fine),
                                np.arange(near, self.k_max, coarse), [self.k_max]])
        a = edges[:-1, None]
        h = np.diff(edges)[:, None]
        self.k = (a + h * _GL_X).ravel()
        w = (h * _GL_W).ravel()
        self.wG = w * kernel(self.k, omega, b, strata, zeta, base)
        # The top stratum's static kernel, (1 - v) mu_1 / mu* of its complex
        # moduli: (1 - v) / (1 + 2 i zeta) of a real soil.
        lam, mu = strata_module.soil_moduli(strata[0][1], zeta)
        self.static = (1.0 - lam / (2.0 * (lam + mu))) * shear_modulus(strata[0][1]) / mu
        self.fr, self.b, self.strata, self.zeta, self.base = fr, b, strata, zeta, base
        self.fine, self.coarse = fine, coarse

    def edge_function(self, s, chunk=128):
        """W(s) mu_1 / b at the points s (units of b)."""
        s = np.asarray(s, dtype=float)
        flat = s.ravel()
        out = np.empty(flat.shape, dtype=complex)
        for start in range(0, flat.size, chunk):
            part = flat[start:start + chunk]
            f = np.sin(np.outer(part, self.k)) / self.k
            out[start:start + chunk] = (f @ self.wG + self.static
                                        * rigid._sin_tail(self.k_max, part)) / math.pi
        return out.reshape(s.shape)


def rigid_solution(rule, elements=48):
    """(C = mu_1 D / P, element edges, element pressures b / P) of the rigid
    strip by subdivision into `elements` graded sub-strips."""
    edges, points = rigid.cosine_mesh(elements)
    W = rule.edge_function(points[:, None] - edges[None, :])
    influence = W[:, :-1] - W[:, 1:]
    p = np.linalg.solve(influence, np.ones(elements, dtype=complex))
    P = np.sum(p * np.diff(edges))
    return complex(1.0 / P), edges, p / P


def rigid_compliance(fr, b, strata, base="half-space", zeta=0.01, elements=48, **rule_options):
    """C = mu_1 D / P of the massless rigid strip of half width b (m) at fr
    (Hz) on the site."""
    return rigid_solution(Rule(fr, b, strata, zeta, base, **rule_options), elements)[0]


def rigid_impedance(fr, b, strata, base="half-space", zeta=0.01, elements=48, **rule_options):
    """K = P / D in N/m per m of strip."""
    return shear_modulus(strata[0][1]) / rigid_compliance(fr, b, strata, base, zeta, elements,
                                                           **rule_options)


def flexible_displacement(fr, b, strata, x=0.0, base="half-space", zeta=0.01, **rule_options):
    """u_z / p (m per N/m2) at the surface point x (m) of a uniform pressure p
    on |x| < b."""
    rule = Rule(fr, b, strata, zeta, base, **rule_options)
    xs = abs(x) / b
    W = rule.edge_function(np.array([xs + 1.0, xs - 1.0]))
    return complex(W[0] - W[1]) * b / shear_modulus(strata[0][1])


def one_dimensional_stiffness(fr, strata, base="half-space", zeta=0.01):
    """p / u (N/m2 per m) of a uniform harmonic pressure on the whole surface
    of one stratum, vertical P waves: over a rigid base M k1 cot(k1 H)
    (M = lambda + 2 mu); over a half-space i omega Z1 (1 - R) / (1 + R),
    R = r exp(-2 i k1 H), r = (Z1 - Z2) / (Z1 + Z2)."""
    omega = 2.0 * math.pi * fr
    H, soil = strata[0]
    lam, mu = strata_module.soil_moduli(soil, zeta)
    M = lam + 2.0 * mu
    Z1 = np.sqrt(soil[0] * M)
    k1 = omega * soil[0] / Z1
    if base == "rigid":
        return complex(M * k1 / np.tan(k1 * H))
    Z2 = strata_module.impedance(strata[1][1], zeta)
    R = (Z1 - Z2) / (Z1 + Z2) * np.exp(-2.0j * k1 * H)
    return complex(1j * omega * Z1 * (1.0 - R) / (1.0 + R))


FREQUENCY_RATIOS = (0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5,
                    1.75, 2.0, 2.25, 2.5, 2.75, 3.0)


def table_rows(site, base="half-space", ratios=FREQUENCY_RATIOS, zeta=0.01, elements=48, b=1.0):
    """(fr / (Vp / 4 H_1), fr, K, flexible centre and mean u / p) of a site."""
    _, f_p = cutoffs(site)
    rows = []
    for ratio in ratios:
        fr = ratio * f_p
        rule = Rule(fr, b, site, zeta, base)
        C, _, _ = rigid_solution(rule, elements)
        mu = shear_modulus(site[0][1])
        W = rule.edge_function(np.array([1.0, -1.0]))
        rows.append((ratio, fr, mu / C, complex(W[0] - W[1]) * b / mu))
    return rows


def print_table(name, base, zeta):
    site = SITES[name]
    f_s, f_p = cutoffs(site)
    print(f"site {name} ({base}), Vs / 4H = {f_s:.2f} Hz, Vp / 4H = {f_p:.2f} Hz, zeta = {zeta:g}")
    print("| fr / (Vp / 4H) | fr, Hz | Re K / mu_1 | Im K / mu_1 | abs K / mu_1 | phase K (deg) "
          "| flexible centre u mu_1 / (p b) | its phase (deg) |")
    print("|---|---|---|---|---|---|---|---|")
    mu = shear_modulus(site[0][1])
    for ratio, fr, K, u in table_rows(site, base, zeta=zeta):
        print(f"| {ratio:g} | {fr:.2f} | {K.real / mu:.4f} | {K.imag / mu:.4f} | "
              f"{abs(K) / mu:.4f} | {math.degrees(np.angle(K)):.1f} | {abs(u) * mu:.4f} | "
              f"{math.degrees(np.angle(u)):.1f} |")


def print_convergence(name, base, zeta, ratios=(0.3, 1.0, 3.0)):
    """The change of K as the sub-strips double, the fine panels halve and
    k_max doubles, against the finest of each."""
    site = SITES[name]
    _, f_p = cutoffs(site)
    print(f"site {name} ({base}), zeta = {zeta:g}: relative change of K")
    print("| fr / (Vp / 4H) | N = 12, against 96 | 24 | 48 | fine panels halved | k_max doubled |")
    print("|---|---|---|---|---|---|")
    for ratio in ratios:
        fr = ratio * f_p
        rule = Rule(fr, 1.0, site, zeta, base)
        Cs = {n: rigid_solution(rule, n)[0] for n in (12, 24, 48, 96)}
        halved = rigid_solution(Rule(fr, 1.0, site, zeta, base, fine=rule.fine / 2.0,
                                     coarse=0.125), 48)[0]
        longer = rigid_solution(Rule(fr, 1.0, site, zeta, base, k_max=2.0 * rule.k_max), 48)[0]
        ref = Cs[96]
        cells = [abs(Cs[n] - ref) / abs(ref) for n in (12, 24, 48)]
        cells += [abs(halved - Cs[48]) / abs(Cs[48]), abs(longer - Cs[48]) / abs(Cs[48])]
        print(f"| {ratio:g} | " + " | ".join(f"{c:.1e}" for c in cells) + " |")


def main(argv=None):
    import argparse
    parser = argparse.ArgumentParser(description="The rigid strip's impedance on strata.")
    parser.add_argument("what", choices=("table", "convergence"))
    parser.add_argument("--site", choices=sorted(SITES), default="rock")
    parser.add_argument("--zeta", type=float, default=0.01)
    args = parser.parse_args(argv)
    base = "rigid" if args.site == "rigid-base" else "half-space"
    if args.what == "table":
        print_table(args.site, base, args.zeta)
    else:
        print_convergence(args.site, base, args.zeta)


if __name__ == "__main__":
    main()
