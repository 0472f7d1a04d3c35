"""zapata_strata: the strip on strata over a half-space against its limits:
strata of the half-space's own soil give Lamb's strip (zapata_lamb) and
Flamant's static settlement; a uniform pressure (the wavenumber 0, a strip
far wider than the stratum) gives the one-dimensional stratum."""

import math
import os
import sys
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from zapata.references import lamb  # noqa: E402
from zapata.references import strata  # noqa: E402

SOFT = (1800.0, 5.0e7, 0.3)
STIFF = (2000.0, 5.0e9, 0.25)
# Vp / (4 H_1) of 2 m of the soft soil: its quarter-wave resonance.
QUARTER_WAVE = math.sqrt(5.0e7 * 0.7 / (1.3 * 0.4) / 1800.0) / 8.0


class OneSoilTest(unittest.TestCase):
    def test_strata_of_the_half_spaces_soil_are_lambs_strip(self):
        # b = 1, mu and Vs of SOFT; points at the surface, in the top
        # stratum, in the second and in the half-space below.
        mu = 5.0e7 / 2.6
        vs = math.sqrt(mu / 1800.0)
        inf = math.inf
        cases = [
            # a0, x / b, z / b, strata thicknesses in units of b
            (0.5, 0.05, 0.05, (0.3,)),
            (2.0, 0.0, 0.0, (2.0,)),
            (2.0, 3.0, 0.0, (0.3, 0.6)),
            (5.0, 0.0, 0.5, (0.3,)),
            (5.0, 0.0, 1.2, (0.3, 0.6)),
        ]
        for a0, x, z, thicknesses in cases:
            soil = [(h, SOFT) for h in thicknesses] + [(inf, SOFT)]
            fr = a0 * vs / (2.0 * math.pi)
            got = strata.strip_displacement(fr, 1.0, soil, x, z, zeta=0.01)
            want = lamb.strip_displacement(a0, 0.3, x, z, zeta=0.01) / mu
            self.assertLess(abs(got / want - 1.0), 1e-6, (a0, x, z, thicknesses))

    def test_static_limit_is_flamant(self):
        # The settlement under the centre less that at 3 b at a0 = 1e-3:
        # Flamant's 6 ln 2 (1 - nu) p b / (pi mu), its real part to 1e-3.
        mu = 5.0e7 / 2.6
        fr = 1e-3 * math.sqrt(mu / 1800.0) / (2.0 * math.pi)
        soil = [(0.5, SOFT), (math.inf, SOFT)]
        d = strata.strip_displacement(fr, 1.0, soil, 0.0, 0.0) - strata.strip_displacement(fr, 1.0, soil, 3.0, 0.0)
        static = lamb.flamant_settlement_difference(0.3, 3.0) / mu
        self.assertLess(abs(d.real / static - 1.0), 1e-3)


class UniformPressureTest(unittest.TestCase):
    soil = [(2.0, SOFT), (math.inf, STIFF)]

    def test_one_dimensional_resonance_is_the_impedance_ratio(self):
        # Undamped, at k1 H_1 = pi / 2 the stratum's input impedance is
        # Z1^2 / Z2: v Z1 / p = Z2 / Z1.
        Z1 = strata.impedance(SOFT).real
        Z2 = strata.impedance(STIFF).real
        v = strata.one_dimensional_velocity(QUARTER_WAVE, 2.0, SOFT, STIFF, zeta=0.0)
        self.assertAlmostEqual(abs(v) * Z1, Z2 / Z1, places=9)
        self.assertAlmostEqual(Z2 / Z1, 9.95, delta=0.01)

    def test_wavenumber_zero_and_a_wide_strip_are_one_dimensional(self):
        mu = 5.0e7 / 2.6
        for ratio in (0.5, 1.0, 1.1):
            fr = ratio * QUARTER_WAVE
            omega = 2.0 * math.pi * fr
            for depth in (0.0, 1.0):
                g = strata.kernel(np.array([1e-7]), omega, 1.0, self.soil, 0.01, depth=depth)[0] / mu
                u = strata.one_dimensional_velocity(fr, 2.0, SOFT, STIFF, z=depth, zeta=0.01) / (1j * omega)
                self.assertLess(abs(g / u - 1.0), 1e-9, (ratio, depth))
        # A strip 250 times as wide as the stratum is thick, its edges' waves
        # damped out before they reach the centre (zeta = 0.1).
        for ratio in (1.0, 1.1):
            fr = ratio * QUARTER_WAVE
            v = strata.strip_velocity(fr, 500.0, self.soil, 0.0, 0.0, zeta=0.1)
            w = strata.one_dimensional_velocity(fr, 2.0, SOFT, STIFF, zeta=0.1)
            self.assertLess(abs(v / w - 1.0), 1e-3, ratio)


if __name__ == "__main__":
    unittest.main()
