#!/usr/bin/python3
"""The damping ratio a plane wave measures in the damped soil with every cell
carrying every relaxation mechanism (as zapata does, solver/attenuation.h),
against coarse-grained memory variables: one mechanism a cell, four mechanisms
spread over each 2 x 2 cells with four times their weights, which would carry
a third of the memory and of its traffic.

The same staggered scheme, step and exact integral of the memory variables
over the step as the solver, in double precision: a column four cells wide,
periodic across, of the soil of stratum 1 of examples/faja-2m-dos-estratos.txt
(ro 1800, E 5e7, v 0.3, 0.1 m cells), the mechanisms fitted to the band of that
grid (201 columns: 5.17 to 103.4 Hz) as the solver fits them, fr = 10 Hz; a
Gaussian pulse of Vx (S) or Vz (P) and its spectra at two receivers, whose
ratio exp(-(alpha + i k) d) gives the damping ratio tan(2 atan(alpha / k)) / 2
(the solver's own measurement of the same is bench/plane_wave_table.cpp).

    /usr/bin/python3 bench/coarse-grained-plane-wave.py [XI ...]
"""

import sys

import numpy as np

RO, E, V_RATIO, H, DT = 1800.0, 5.0e7, 0.3, 0.1, 1.0e-5
LAMBDA = E * V_RATIO / ((1.0 + V_RATIO) * (1.0 - 2.0 * V_RATIO))
MU = E / (2.0 * (1.0 + V_RATIO))
VS, VP = np.sqrt(MU / RO), np.sqrt((LAMBDA + 2.0 * MU) / RO)
F_LOW, F_HIGH, FR = VS / (200 * H), VS / (10 * H), 10.0
REACHES = (0.7, 0.85, 1.0, 1.2, 1.5)
WIDTH = 4
FREQUENCIES = list(np.geomspace(F_LOW, F_HIGH, 8)) + [FR]


def fit(xi, mechanisms):
    """Relaxation frequencies and weights as solver/attenuation.cpp fits them:
    the frequencies evenly in the logarithm from the band's ends over a reach,
    the weights by least squares of Im M - 2 xi Re M, re-weighted by 1 / Re M,
    the reach that keeps the ratio nearest to xi."""
    wl, wh = 2 * np.pi * F_LOW, 2 * np.pi * F_HIGH
    w = wl * (wh / wl) ** (np.arange(96) / 95)
    best = None
    for reach in REACHES:
        om = (wl / reach) * ((wh * reach) / (wl / reach)) ** (
            np.arange(mechanisms) / (mechanisms - 1))
        Y = np.zeros(mechanisms)
        for _ in range(5):
            weight = 1.0 / (1.0 - np.sum(Y * om**2 / (om**2 + w[:, None] ** 2), 1))
            A = weight[:, None] * om * (w[:, None] + 2 * xi * om) / (om**2 + w[:, None] ** 2)
            Y = np.linalg.lstsq(A, weight * 2 * xi, rcond=None)[0]
        M = 1.0 - np.sum(Y * om / (om + 1j * w[:, None]), 1)
        error = np.max(np.abs(M.imag / (2 * M.real) / xi - 1.0))
        if min(Y) >= 0.0 and (best is None or error < best[0]):
            best = (error, om, Y)
    if best is None:
        raise ValueError("no fit of %d mechanisms with weights >= 0 for XI %g" % (mechanisms, xi))
    return best[1], best[2]


def measure(xi, coarse, shear):
    """Measured damping ratio over XI at the band's frequencies and at fr."""
    n = 4 if coarse else 3
    om, Y = fit(xi, n)
    wr = 2 * np.pi * FR
    unrelaxed = 1.0 / (1.0 - np.sum(Y * om**2 / (om**2 + wr**2)))
    lam, mu = LAMBDA * unrelaxed, MU * unrelaxed
    V = VS if shear else VP
    d1, d2 = round(10.0 / H), round(30.0 / H)
    margin = d2 + d1
    j0 = margin + 2
    j1, nz = j0 + d1, j0 + d2 + margin + 2
    below = [j1 + max(1, (d2 - d1) >> m) for m in range(6)]
    steps = int((d2 * H / V + margin * H / V) / DT)
    b = np.exp(-om * DT)
    c = -np.expm1(-om * DT) / (om * DT)
    a = -np.expm1(-om * DT)
    shape = (nz + 1, WIDTH)
    Vx, Vz, Sx, Sz, Sxz = (np.zeros(shape) for _ in range(5))
    rows = np.arange(nz + 1)[:, None]
    columns = np.arange(WIDTH)[None, :]
    if coarse:
        cell = (columns % 2) + 2 * (rows % 2)  # the mechanism of each cell
        Yc, bc, cc = n * Y[cell], b[cell], c[cell]
        ac, e0c = a[cell] * Yc, 1.0 - Yc * (1.0 - cc)
        R = np.zeros((3,) + shape)
    else:
        e0 = 1.0 - np.sum(Y * (1.0 - c))
        R = np.zeros((3, n) + shape)
    pulse = 1.0e-3 * np.exp(-0.5 * ((rows - j0) / 3.0) ** 2) * np.ones((1, WIDTH))
    (Vx if shear else Vz)[:] = pulse
    ax = DT / (RO * H)
    kp, kl, km = (lam + 2 * mu) * DT / H, lam * DT / H, mu * DT / H
    record = (Vx if shear else Vz)
    traces = np.zeros((7, steps))

    def relaxed(q, e):
        if coarse:
            out = e0c * e - cc * R[q]
            R[q] = bc * R[q] + ac * e
            return out
        out = e0 * e
        for l in range(n):
            out = out - c[l] * R[q, l]
        for l in range(n):
            R[q, l] = b[l] * R[q, l] + a[l] * Y[l] * e
        return out

    for s in range(steps):
        Vx[1:-1] += ax * (Sx[1:-1] - np.roll(Sx, 1, 1)[1:-1]) + ax * (Sxz[1:-1] - Sxz[:-2])
        Vz[1:-1] += ax * (np.roll(Sxz, -1, 1)[1:-1] - Sxz[1:-1]) + ax * (Sz[2:] - Sz[1:-1])
        dVx = np.roll(Vx, -1, 1) - Vx
        dVz = np.zeros(shape)
        dVz[1:] = Vz[1:] - Vz[:-1]
        Sx += relaxed(0, kp * dVx + kl * dVz)
        Sz += relaxed(1, kp * dVz + kl * dVx)
        es = np.zeros(shape)
        es[:-1] = km * (Vx[1:] - Vx[:-1])
        es += km * (Vz - np.roll(Vz, 1, 1))
        Sxz += relaxed(2, es)
        traces[0, s] = record[j1, WIDTH // 2]
        for m in range(6):
            traces[m + 1, s] = record[below[m], WIDTH // 2]
    t = np.arange(steps) * DT
    ratios = []
    for f in FREQUENCIES:
        w = 2 * np.pi * f
        # The farthest receiver the wave reaches above exp(-3) of itself.
        expected = w / V * np.tan(np.arctan(2 * xi) / 2)
        m = 0
        while m < 5 and expected * (below[m] - j1) * H > 3.0:
            m += 1
        d = (below[m] - j1) * H
        A1 = np.sum(traces[0] * np.exp(-1j * w * t))
        A2 = np.sum(traces[m + 1] * np.exp(-1j * w * t))
        r = A2 / A1
        alpha = -np.log(abs(r)) / d
        k = -np.angle(r)
        k = (k + 2 * np.pi * np.round((w / V * d - k) / (2 * np.pi))) / d
        ratios.append((f, np.tan(2 * np.arctan(alpha / k)) / 2 / xi))
    return ratios


def main():
    xis = [float(x) for x in sys.argv[1:]] or [0.01, 0.03, 0.05]
    print("| XI | mechanisms of a cell | wave | " +
          " | ".join("%.2f Hz" % f for f in FREQUENCIES) + " |")
    for xi in xis:
        for coarse in (False, True):
            for shear in (True, False):
                r = measure(xi, coarse, shear)
                print("| %.2f | %s | %s | " % (xi, "2 x 2, one of 4" if coarse else "all 3",
                                               "S" if shear else "P") +
                      " | ".join("%.3f" % q for _, q in r) + " |")


if __name__ == "__main__":
    main()
