"""zapata_rigid: the half-space's Green's function against Lamb's strip
(zapata_lamb), the rigid strip by its two discretisations against each
other, and its limits: the logarithmic static settlement, the static
pressure, where the rigid strip settles beside the flexible one, and the
dashpot of the plane compression wave at high frequency."""

import math
import os
import sys
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from zapata.references import lamb  # noqa: E402
from zapata.references import rigid_strip as rigid  # noqa: E402

NUS = rigid.POISSON_RATIOS


class GreensFunctionTest(unittest.TestCase):
    def test_uniform_pressure_is_lambs_strip(self):
        # Lamb's strip carries a hysteretic damping zeta and is linear in
        # it for small zeta: extrapolated to zeta = 0 from 0.001 and 0.0005
        # it must be the undamped strip of the edge functions, under the
        # strip, at its edge and beyond (where the Rayleigh wave runs).
        cases = [
            # a0, nu, x / b
            (0.25, 0.25, 0.0),
            (1.5, 1.0 / 3.0, 0.5),
            (1.5, 0.4, 1.0),
            (3.0, 0.25, 2.5),
            (4.0, 0.4, 0.0),
        ]
        for a0, nu, x in cases:
            with self.subTest(a0=a0, nu=nu, x=x):
                damped = lamb.strip_displacement(a0, nu, x, 0.0, zeta=0.001)
                half = lamb.strip_displacement(a0, nu, x, 0.0, zeta=0.0005)
                expected = 2.0 * half - damped
                got = complex(rigid.flexible_displacement(a0, nu, x))
                self.assertLess(abs(got - expected), 2e-5 * abs(expected) + 2e-6)
                # and the damping's own effect is far larger than that
                self.assertGreater(abs(damped - expected), 10.0 * abs(got - expected))

    def test_kernel_limits(self):
        # Static kernel (1 - nu) / k at large k; the plane P wave at k = 0:
        # u = -i p / (ro w Vp), that is G mu = -i (Vs / Vp) / a0.
        for nu in NUS:
            for a0 in (0.5, 3.0):
                with self.subTest(nu=nu, a0=a0):
                    g = math.sqrt(rigid.speed_ratio_squared(nu))
                    self.assertAlmostEqual(complex(rigid.kernel(0.0, a0, nu)), -1j * g / a0)
                    big = complex(rigid.kernel(1e4, a0, nu)) * 1e4
                    self.assertAlmostEqual(big, 1.0 - nu, places=5)

    def test_rayleigh_speed(self):
        # cR of nu = 1/4 is sqrt(2 - 2 / sqrt(3)) (Rayleigh's own case);
        # the others are roots of the Rayleigh function itself.
        self.assertAlmostEqual(rigid.rayleigh_ratio(0.25), math.sqrt(2 - 2 / math.sqrt(3)),
                               places=12)
        for nu in NUS:
            with self.subTest(nu=nu):
                c = rigid.rayleigh_ratio(nu)
                g = rigid.speed_ratio_squared(nu)
                self.assertAlmostEqual((2 - c * c) ** 2,
                                       4 * math.sqrt(1 - c * c) * math.sqrt(1 - g * c * c),
                                       places=12)


class RigidStripTest(unittest.TestCase):
    def test_collocation_and_galerkin_agree_and_converge(self):
        # Two discretisations that share only the kernel: piecewise-constant
        # pressure on graded elements, and the Chebyshev series with the
        # edge singularity built in. The elements converge to the series.
        for nu in NUS:
            for a0 in (0.25, 1.0, 4.0):
                with self.subTest(nu=nu, a0=a0):
                    rule = rigid.wavenumber_rule(a0, nu)
                    series = rigid.rigid_compliance_galerkin(a0, nu, terms=10)
                    coarse = rigid.rigid_compliance(a0, nu, 16, rule)
                    fine = rigid.rigid_compliance(a0, nu, 64, rule)
                    self.assertLess(abs(fine - series), 1e-5 * abs(series))
                    self.assertLess(abs(fine - series), abs(coarse - series))

    def test_integration_is_converged(self):
        # Halving the panels and doubling the end of the numerical part of
        # the wavenumber integral leave the compliance where it was.
        for a0, nu in ((0.25, 0.4), (2.0, 0.25), (4.0, 1.0 / 3.0)):
            with self.subTest(a0=a0, nu=nu):
                base = rigid.rigid_compliance(a0, nu, 32)
                finer = rigid.rigid_compliance(
                    a0, nu, 32, rigid.wavenumber_rule(a0, nu, panel=0.125,
                                                      k_max=2 * (100 + 20 * a0)))
                self.assertLess(abs(finer - base), 1e-7)

    def test_static_limit(self):
        # In plane strain the settlement grows as the logarithm of the
        # wavelength: Re C = -(1 - nu) / pi ln a0 + const, and Im C tends to
        # -(1 - nu) / 2 (the -i pi / 2 beside the logarithm of the 2-D
        # wave). Less that shared constant, the rigid strip settles between
        # the flexible strip's mean and its edge.
        for nu in NUS:
            with self.subTest(nu=nu):
                rules = {a0: rigid.wavenumber_rule(a0, nu) for a0 in (0.005, 0.01)}
                C = {a0: rigid.rigid_compliance(a0, nu, 48, r) for a0, r in rules.items()}
                slope = (C[0.01].real - C[0.005].real) / math.log(2.0)
                self.assertAlmostEqual(slope / rigid.static_log_slope(nu), 1.0, delta=1e-3)
                self.assertAlmostEqual(C[0.005].imag, -(1.0 - nu) / 2.0, delta=1e-4)
                rule = rules[0.005]
                centre, edge = rigid.flexible_displacement(0.005, nu, np.array([0.0, 1.0]), rule)
                got = {
                    # per force per metre: the uniform pressure's is 2 p b
                    "flexible centre": centre.real / 2.0,
                    "flexible mean": rigid.flexible_mean_compliance(0.005, nu, rule).real,
                    "rigid": C[0.005].real,
                    "flexible edge": edge.real / 2.0,
                }
                expected = rigid.static_settlements(nu)
                for name in got:
                    self.assertAlmostEqual(got[name] - got["rigid"],
                                           expected[name] - expected["rigid"], delta=5e-5,
                                           msg=name)
                self.assertLess(got["flexible edge"], got["rigid"])
                self.assertLess(got["rigid"], got["flexible mean"])

    def test_static_pressure(self):
        # The static contact pressure of the rigid strip,
        # P / (pi sqrt(b^2 - x^2)), at low frequency.
        s = rigid.rigid_solution(0.005, 0.3, 48)
        middle = 0.5 * (s.edges[:-1] + s.edges[1:])
        inner = np.abs(middle) < 0.9
        expected = 1.0 / (math.pi * np.sqrt(1.0 - middle[inner] ** 2))
        np.testing.assert_allclose(s.pressure[inner].real, expected, rtol=2e-3)

    def test_high_frequency_dashpot(self):
        # At high frequency the strip radiates a plane compression wave
        # under its whole width: c -> ro Vp 2 b, and the stiffness is small
        # beside w c.
        for nu in NUS:
            with self.subTest(nu=nu):
                s = rigid.rigid_solution(16.0, nu, 96)
                self.assertAlmostEqual(s.damping / rigid.dashpot_limit(nu), 1.0, delta=0.01)
                self.assertLess(abs(s.impedance.real), 0.1 * s.impedance.imag)
        # the same in SI units: b = 1.5 m, E = 5e7, ro = 1800, nu = 0.3
        mu, ro, b = 5e7 / 2.6, 1800.0, 1.5
        fr = 16.0 * math.sqrt(mu / ro) / (2 * math.pi * b)
        K = rigid.rigid_impedance(fr, b, ro, 5e7, 0.3, elements=96)
        vp = math.sqrt(mu / ro / rigid.speed_ratio_squared(0.3))
        self.assertAlmostEqual(K.imag / (2 * math.pi * fr) / (ro * vp * 2 * b), 1.0, delta=0.01)



class MotionsTest(unittest.TestCase):
    """The strip sliding (welded horizontally, relaxed vertically) and
    rocking (a rigid line, relaxed horizontally): their limits."""

    def test_horizontal_kernel_limits(self):
        # The static kernel (1 - nu) / (mu k) at large k, as the vertical
        # one; the plane S wave, -i / (ro w Vs), at k = 0 (b = 1, mu = 1).
        for nu in NUS:
            for a0 in (0.5, 2.0):
                with self.subTest(nu=nu, a0=a0):
                    G = rigid.kernel(np.array([400.0, 0.0]), a0, nu, "horizontal")
                    self.assertAlmostEqual((G[0] * 400.0).real / (1.0 - nu), 1.0, delta=1e-4)
                    self.assertAlmostEqual(G[1], -1j / a0, delta=1e-12)

    def test_static_rocking(self):
        # mu theta b^2 / M tends to 2 (1 - nu) / pi: the stiffness
        # pi G b^2 / (2 (1 - nu)) per metre, which plane strain has, unlike
        # the vertical and the horizontal stiffness; and the static contact
        # pressure of the rigid line, 2 M x / (pi b^2 sqrt(b^2 - x^2)).
        for nu in NUS:
            with self.subTest(nu=nu):
                s = rigid.rocking_solution(0.005, nu, 64)
                self.assertAlmostEqual(s.compliance.real / rigid.rocking_static_compliance(nu),
                                       1.0, delta=2e-4)
                self.assertLess(abs(s.compliance.imag), 1e-4)
                x = 0.5 * (s.edges[1:] + s.edges[:-1])
                inner = np.abs(x) < 0.9
                exact = 2.0 * x / (math.pi * np.sqrt(1.0 - x * x))
                np.testing.assert_allclose(s.pressure.real[inner], exact[inner], rtol=5e-3,
                                           atol=5e-3)

    def test_high_frequency_dashpots(self):
        # At high frequency the sliding strip sends a plane shear wave down
        # under its width, c -> ro Vs 2 b, and the rocking one a plane
        # compression wave of the rigid line's velocities, c_r -> ro Vp
        # 2 b^3 / 3.
        for nu in NUS:
            with self.subTest(nu=nu):
                a0 = 16.0
                Kh = 1.0 / rigid.sliding_compliance(a0, nu, 96)
                self.assertAlmostEqual(Kh.imag / a0 / 2.0, 1.0, delta=0.02)
                Kr = 1.0 / rigid.rocking_compliance(a0, nu, 96)
                vp = 1.0 / math.sqrt(rigid.speed_ratio_squared(nu))
                self.assertAlmostEqual(Kr.imag / a0 / (vp * 2.0 / 3.0), 1.0, delta=0.03)


class RunReferenceTest(unittest.TestCase):
    PARAMS = {"B": 2.0, "Lx": 20.0, "Lz": 14.0, "H_1": 3.0, "dx": 0.1, "dz": 0.1,
              "dt": 1e-5, "ro_1": 1800.0, "E_1": 5e7, "v_1": 0.3, "ro_2": 1800.0,
              "E_2": 5e7, "v_2": 0.3, "Qe": 1000.0, "fr": 20.0, "Q0": 0.0}

    def test_the_runs_a0_uses_the_loaded_width(self):
        vs = math.sqrt(5e7 / 2.6 / 1800.0)
        cases = [
            # B, dx, b = nB dx
            (2.0, 0.1, 1.0),
            (2.1, 0.2, 1.0),  # nB = 5: the loaded width is 2 m, not 2.1
        ]
        for B, dx, b in cases:
            with self.subTest(B=B, dx=dx):
                params = dict(self.PARAMS, B=B, Lx=10 * B, Lz=7 * B, dx=dx, dz=dx)
                a0, C = rigid.run_reference(params, elements=16)
                self.assertAlmostEqual(a0, 2 * math.pi * 20.0 * b / vs, places=4)
                self.assertEqual(C, rigid.rigid_compliance(a0, 0.3, 16))
        with self.assertRaises(ValueError):
            rigid.run_reference(dict(self.PARAMS, E_2=6e7))

    def test_tolerances(self):
        C = 0.1 - 0.25j
        cases = [
            # name, C_run, within?
            ("9 % over, 9 degrees behind", 1.09 * C * np.exp(-1j * math.radians(9)), True),
            ("11 % under", 0.89 * C, False),
            ("11 degrees ahead", C * np.exp(1j * math.radians(11)), False),
        ]
        for name, C_run, within in cases:
            with self.subTest(name):
                self.assertEqual(rigid.compliance_error(C_run, C)[2], within)

if __name__ == "__main__":
    unittest.main()
