"""Closed-form reference for a strip on strata: the steady response of a
uniform harmonic pressure on the surface of elastic strata over an elastic
half-space, in plane strain (P-SV), as a wavenumber integral; and the
one-dimensional response of a stratum on a half-space to a uniform pressure.

Conventions as in references.lamb: time factor exp(i omega t), z downward, a
pressure p on |x| < b pushing down, displacements and velocities positive
downward, the hysteretic damping zeta as complex moduli (1 + 2 i zeta) in
every material. A soil is (ro, E, v) in kg/m3, N/m2 and -, damped by the
zeta of the call, or (ro, E, v, xi) with a damping xi of its own (strata of
different damping); E and v may be complex (a material given by its complex
moduli, soil_of_moduli), its xi then 0. The strata are
[(thickness in m, soil), ..., (math.inf, soil of the half-space)].

Per wavenumber k the soil is its exact dynamic stiffness (the stiffness
matrix method for layered media): each stratum's 4 x 4 matrix (the tractions
on its top and bottom faces against the displacements there) and the
half-space's 2 x 2 on the last pair, formed from the plane P and S waves of
each material and assembled at the interfaces; the displacement of a unit
surface traction is the solution of that system, and the strip's response
its inverse transform with the load spectrum 2 sin(k b) / k. The poles of
guided waves lie near the real axis: the damping moves them off it and fine
Gauss-Legendre panels resolve them."""

import math

import numpy as np

from .lamb import _panels


def complex_moduli(E, v, zeta):
    """(lambda, mu) of Young's modulus E and Poisson's ratio v, each times
    (1 + 2 i zeta)."""
    damped = 1.0 + 2.0j * zeta
    mu = E / (2.0 * (1.0 + v))
    lam = E * v / ((1.0 + v) * (1.0 - 2.0 * v))
    return lam * damped, mu * damped


def soil_moduli(soil, zeta):
    """(lambda, mu) of a soil, complex: with its own damping when it has one,
    else with zeta."""
    return complex_moduli(soil[1], soil[2], soil[3] if len(soil) > 3 else zeta)


def damping_of(soil, zeta):
    """A soil's damping ratio: its own, the call's zeta, or, for a material
    of complex moduli, that of its shear modulus, Im mu / (2 Re mu)."""
    if isinstance(soil[1], complex) or isinstance(soil[2], complex):
        mu = complex(soil_moduli(soil, zeta)[1])
        return mu.imag / (2.0 * mu.real)
    return soil[3] if len(soil) > 3 else zeta


def least_damping(strata, zeta):
    """The smallest damping ratio of the strata that have any: what sets the
    width of the guided waves' poles off the axis; 0 when none is damped."""
    positive = [d for d in (damping_of(soil, zeta) for _, soil in strata) if d > 0.0]
    return min(positive) if positive else 0.0


def _material(soil, omega, b, mu_scale, zeta):
    """Dimensionless (lambda, mu, kp^2, ks^2) of a soil: moduli over
    mu_scale, wavenumbers in units of 1 / b."""
    ro = soil[0]
    lam, mu = soil_moduli(soil, zeta)
    inertia = ro * (omega * b) ** 2
    return lam / mu_scale, mu / mu_scale, inertia / (lam + 2.0 * mu), inertia / mu


def _waves(k, lam, mu, kp2, ks2):
    """Plane waves exp(i k x -+ nu z) of one material at each wavenumber:
    the displacements (u_x, u_z) and tractions (Sxz, Sz) on a horizontal
    plane of the P and S waves going down and up, shape (n, 2, 4) each with
    the columns (P down, S down, P up, S up), and nu_p, nu_s (Re >= 0)."""
    k2 = k * k
    nup = np.sqrt(k2 - kp2)
    nus = np.sqrt(k2 - ks2)
    ik = 1j * k
    rayleigh = mu * (2.0 * k2 - ks2)
    u = np.stack(
        [np.stack([ik, nus, ik, -nus], -1), np.stack([-nup, ik, nup, ik], -1)], -2
    )
    s = np.stack(
        [
            np.stack([-2.0 * mu * ik * nup, -rayleigh, 2.0 * mu * ik * nup, -rayleigh], -1),
            np.stack([rayleigh, -2.0 * mu * ik * nus, rayleigh, 2.0 * mu * ik * nus], -1),
        ],
        -2,
    )
    return u, s, nup, nus


def _layer_matrices(u, s, nup, nus, H):
    """The stratum's displacements (top pair, bottom pair) and external
    tractions on its faces against its four wave amplitudes, (n, 4, 4) each.
    A down-going wave is referred to the top face and an up-going one to the
    bottom face, so that no factor exceeds 1 however thick the stratum."""
    ep = np.exp(-nup * H)
    es = np.exp(-nus * H)
    far = np.stack([ep, es, ep, es], -1)[:, None, :]
    # At the top the up-going waves have come through the stratum, at the
    # bottom the down-going ones.
    top_factor = np.concatenate([np.ones_like(far[..., :2]), far[..., 2:]], -1)
    bottom_factor = np.concatenate([far[..., :2], np.ones_like(far[..., 2:])], -1)
    D = np.concatenate([u * top_factor, u * bottom_factor], -2)
    # The top face's outward normal is -z: its traction is minus the stress.
    T = np.concatenate([-s * top_factor, s * bottom_factor], -2)
    return D, T


def soil_of_moduli(ro, lam, mu):
    """(ro, E, v) of a material given by its Lame constants."""
    return ro, mu * (3.0 * lam + 2.0 * mu) / (lam + mu), lam / (2.0 * (lam + mu))


def _shear_modulus(soil):
    """mu of a soil, real: of its complex moduli the real part."""
    return complex(soil[1] / (2.0 * (1.0 + soil[2]))).real


def kernel(k, omega, b, strata, zeta, depth=0.0):
    """Vertical displacement at `depth` (in units of b) of a unit vertical
    surface traction exp(i k x) pushing down, times mu_1 / b (mu_1 real, of
    the top stratum), at the dimensionless wavenumbers k (units of 1 / b).

    strata: [(thickness in m, soil), ...] from the surface down, the last
    thickness math.inf (the half-space)."""
    mu_scale = _shear_modulus(strata[0][1])
    k = np.asarray(k, dtype=float)
    n = len(strata) - 1
    size = 2 * (n + 1)
    K = np.zeros((len(k), size, size), dtype=complex)
    layers = []
    top = 0.0
    for number, (thickness, soil) in enumerate(strata):
        lam, mu, kp2, ks2 = _material(soil, omega, b, mu_scale, zeta)
        u, s, nup, nus = _waves(k, lam, mu, kp2, ks2)
        at = slice(2 * number, 2 * number + 4)
        if number < n:
            H = thickness / b
            D, T = _layer_matrices(u, s, nup, nus, H)
            D_inverse = np.linalg.inv(D)
            K[:, at, at] += T @ D_inverse
        else:
            # The half-space: down-going waves only; its top face's outward
            # normal is -z.
            H = math.inf
            D_inverse = np.linalg.inv(u[:, :, :2])
            K[:, at, at] += -s[:, :, :2] @ D_inverse
        layers.append((top, H, D_inverse, nup, nus))
        top += H
    load = np.zeros((len(k), size, 1), dtype=complex)
    load[:, 1, 0] = 1.0
    U = np.linalg.solve(K, load)
    if depth <= 0.0:
        return U[:, 1, 0]
    number = next(i for i, (t, H, *_rest) in enumerate(layers) if depth < t + H)
    top, H, D_inverse, nup, nus = layers[number]
    z = depth - top
    ik = 1j * k
    if number == n:
        a = (D_inverse @ U[:, 2 * n : 2 * n + 2])[:, :, 0]
        return a[:, 0] * -nup * np.exp(-nup * z) + a[:, 1] * ik * np.exp(-nus * z)
    a = (D_inverse @ U[:, 2 * number : 2 * number + 4])[:, :, 0]
    return (
        a[:, 0] * -nup * np.exp(-nup * z)
        + a[:, 1] * ik * np.exp(-nus * z)
        + a[:, 2] * nup * np.exp(-nup * (H - z))
        + a[:, 3] * ik * np.exp(-nus * (H - z))
    )


def _shear_speed(soil):
    return math.sqrt(_shear_modulus(soil) / soil[0])


def strip_displacement(fr, b, strata, x=0.0, z=0.0, zeta=0.01):
    """Vertical displacement per unit pressure, u_z / p in m / (N/m2), at
    (x, z) in m, of a uniform harmonic pressure p on |x| < b (m) at fr Hz on
    the strata [(thickness in m, soil), ..., (math.inf, half-space soil)].

    u_z = (2 p b / (pi mu_1)) int_0^inf sin(k) / k * G(k) cos(k x / b) dk,
    G the kernel above at depth z, k in units of 1 / b.
    """
    omega = 2.0 * math.pi * fr
    xs, zs = abs(x) / b, z / b
    speeds = [_shear_speed(soil) for _, soil in strata]
    # The waves of the soil lie below the slowest shear wavenumber (the
    # guided modes between the fastest shear speed and the Rayleigh speed of
    # the slowest stratum); near-real poles there are as narrow as zeta
    # times their wavenumber, the narrowest at the fastest shear wavenumber.
    slow = omega * b / min(speeds)
    fast = omega * b / max(speeds)
    fine = min(max(least_damping(strata, zeta) * fast / 10.0, 1e-5), 0.01)
    near = 1.3 * slow + 0.1
    # Beyond, the integrand is the static one of the top stratum: smooth
    # but for the oscillation of sin(k) cos(k x), out to where exp(-k z)
    # or the 1 / k^2 tail has died away.
    tail = 0.5 / (1.0 + xs)
    far = near + (40.0 / zs + 50.0 if zs > 0.0 else 4000.0)
    edges = np.concatenate([np.arange(0.0, near, fine), np.arange(near, far, tail), [far]])
    k, w = _panels(edges)
    G = kernel(k, omega, b, strata, zeta, depth=zs)
    integrand = np.sin(k) / k * G * np.cos(k * xs)
    return 2.0 * b / (math.pi * _shear_modulus(strata[0][1])) * np.sum(w * integrand)


def strip_velocity(fr, b, strata, x=0.0, z=0.0, zeta=0.01):
    """Vertical velocity per unit pressure, v_z / p = i omega u_z / p, in
    m/s / (N/m2)."""
    return 2.0j * math.pi * fr * strip_displacement(fr, b, strata, x, z, zeta)


def impedance(soil, zeta=0.0):
    """ro Vp of a soil, complex with the damping."""
    lam, mu = soil_moduli(soil, zeta)
    return np.sqrt(soil[0] * (lam + 2.0 * mu))


def one_dimensional_velocity(fr, H1, soil1, soil2, z=0.0, zeta=0.01):
    """Vertical velocity per unit pressure, v / p, at depth z < H1 of a
    uniform harmonic pressure on the whole surface: vertical P waves in the
    stratum, the half-space below radiating.

    v(z) / p = (exp(-i k1 z) + R exp(i k1 z)) / (Z1 (1 - R)),
    R = r exp(-2 i k1 H1), r = (Z1 - Z2) / (Z1 + Z2), k1 = omega / Vp1,
    Z = ro Vp; at the quarter-wave resonance k1 H1 = pi / 2 without damping
    v(0) Z1 / p = Z2 / Z1.
    """
    omega = 2.0 * math.pi * fr
    Z1, Z2 = impedance(soil1, zeta), impedance(soil2, zeta)
    k1 = omega * soil1[0] / Z1
    R = (Z1 - Z2) / (Z1 + Z2) * np.exp(-2.0j * k1 * H1)
    return (np.exp(-1j * k1 * z) + R * np.exp(1j * k1 * z)) / (Z1 * (1.0 - R))
