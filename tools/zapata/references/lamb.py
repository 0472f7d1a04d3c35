"""Closed-form references for zapata's absorbing boundary: the harmonic strip
pressure on an elastic half-space (Lamb's problem for a strip, as a
wavenumber integral), its static limit (Flamant), the vertical resonance of a
stratum on an elastic half-space (one-dimensional), and the steady harmonic fit
of a run's history at the time levels of the staggered grid.

Conventions: time factor exp(i omega t), z downward, a pressure p on |x| < b
pushing down; displacements and velocities are positive downward. The
hysteretic damping zeta enters as the complex modulus mu (1 + 2 i zeta), which
moves the Rayleigh pole off the real wavenumber axis.
"""

import math

import numpy as np

# Gauss-Legendre nodes and weights on [0, 1] for the panels of the integral.
_GL_X, _GL_W = np.polynomial.legendre.leggauss(8)
_GL_X = 0.5 * (_GL_X + 1.0)
_GL_W = 0.5 * _GL_W


def _panels(edges):
    """Nodes and weights of 8-point Gauss-Legendre panels between edges."""
    a = edges[:-1, None]
    h = np.diff(edges)[:, None]
    return (a + h * _GL_X).ravel(), (h * _GL_W).ravel()


def speed_ratio_squared(nu):
    """(Vs / Vp)^2 of Poisson's ratio nu."""
    return (1.0 - 2.0 * nu) / (2.0 * (1.0 - nu))


def strip_displacement(a0, nu, x=0.0, z=0.0, zeta=0.005):
    """Vertical displacement under a uniform harmonic pressure p on |x| < b,
    as the dimensionless complex u_z mu / (p b), at (x, z) in units of b;
    a0 = omega b / Vs > 0.

    u_z = (2 / (pi mu*)) int_0^inf sin(k) / k * U(k) cos(k x) dk, with the
    wavenumber k in units of 1 / b and
    U = nu_p [(2 k^2 - ks^2) exp(-nu_p z) - 2 k^2 exp(-nu_s z)] / F,
    F = (2 k^2 - ks^2)^2 - 4 k^2 nu_p nu_s (the Rayleigh function),
    nu_p,s = sqrt(k^2 - kp,s^2), Re >= 0.
    """
    cplx = 1.0 + 2.0j * zeta
    ks2 = a0 * a0 / cplx
    kp2 = ks2 * speed_ratio_squared(nu)
    # Fine panels across the branch points and the Rayleigh pole (about
    # 1.1 a0), as narrow as a tenth of the width damping gives them; coarser
    # beyond, out to where exp(-k z) or the 1 / k^2 tail has died away.
    fine = max(zeta * a0 / 10.0, 1e-5)
    near = 2.0 * a0
    far = 40.0 / z + near + 50.0 if z > 0.0 else 4000.0
    edges = np.concatenate(
        [np.arange(0.0, near, fine), np.arange(near, far, 0.02), [far]]
    )
    k, w = _panels(edges)
    k2 = k * k
    nup = np.sqrt(k2 - kp2)
    nus = np.sqrt(k2 - ks2)
    F = (2.0 * k2 - ks2) ** 2 - 4.0 * k2 * nup * nus
    U = nup * ((2.0 * k2 - ks2) * np.exp(-nup * z) - 2.0 * k2 * np.exp(-nus * z)) / F
    integrand = np.sin(k) / k * U * np.cos(k * x)
    return 2.0 / (math.pi * cplx) * np.sum(w * integrand)


def strip_velocity(a0, nu, x=0.0, z=0.0, zeta=0.005):
    """Vertical velocity under the strip, dimensionless: v_z mu / (p Vs) =
    i a0 u_z mu / (p b)."""
    return 1j * a0 * strip_displacement(a0, nu, x, z, zeta)


def flamant_settlement_difference(nu, x):
    """Static settlement of the surface under the strip centre less that at
    x (in units of b, |x| > 1), as (u(0) - u(x)) mu / (p b): Flamant's
    solution integrated over the strip, u(x) = -((1 - nu) / (pi mu)) p
    [(x + b) ln|x + b| - (x - b) ln|x - b|] + const."""

    def shape(s):
        return (s + 1.0) * math.log(abs(s + 1.0)) - (s - 1.0) * math.log(abs(s - 1.0))

    return -(1.0 - nu) / math.pi * (shape(0.0) - shape(x))


def stratum_peak(impedance_ratio):
    """Surface velocity of a stratum on an elastic half-space under a uniform
    harmonic pressure at its quarter-wave resonance, relative to p / Z_1
    (the velocity of the stratum's own material as a half-space): the
    stratum's input impedance there is Z_1^2 / Z_2, so the ratio is Z_2 / Z_1."""
    return impedance_ratio


def harmonic_fit(nt, values, fr, dt=1.0e-5, half_step=True):
    """Complex amplitude A of values = Re(A exp(i omega t)) + c, least squares,
    with t = (nt + 1/2) dt for the velocities of step nt (half a step after
    the load of that step) or nt dt."""
    omega = 2.0 * math.pi * fr
    t = (np.asarray(nt, dtype=float) + (0.5 if half_step else 0.0)) * dt
    M = np.column_stack([np.cos(omega * t), -np.sin(omega * t), np.ones_like(t)])
    coef, *_ = np.linalg.lstsq(M, np.asarray(values, dtype=float), rcond=None)
    return complex(coef[0], coef[1])
