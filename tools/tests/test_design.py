"""zapata_design on synthetic data: the steady amplitude over whole
periods, the impedance of a known force and displacement, the block's
response against the closed forms of a mass on a spring and dashpot, the
resonance of a sampled impedance, and the design check's verdict."""

import cmath
import math
import os
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

from zapata import analysis as za  # noqa: E402
from zapata import criterion as zcrit  # noqa: E402
from zapata import footing as zd  # noqa: E402
from zapata import results as zr  # noqa: E402
import handmade  # noqa: E402

# Every twentieth step of a standard run, as the result files hold them.
NT = np.arange(1, 100002, 20)
DT = 1.0e-5


def ramp(t):
    """The amplitude ramp of the oscillating load, 0.3 s to 0.6 s."""
    return np.clip((t - 0.3) / 0.3, 0.0, 1.0)


class SteadyHarmonicTest(unittest.TestCase):
    def test_amplitude_and_phase_over_whole_periods(self):
        # u = U cos(w t - phi) after the ramp, on a settlement that still
        # creeps (curved, not the linear drift of the fit), with the free
        # vibration the ramp sets off at another frequency dying away, and
        # values that belong to the half steps.
        cases = [
            # name, fr, offset, free vibration at 1.37 fr, cycles
            ("13.7 Hz", 13.7, 0.0, 0.0, 5),
            ("velocities at the half steps", 21.3, 0.5, 0.0, 8),
            ("a free vibration dying away", 7.9, 0.0, 2.0, 3),
            ("the same, half steps", 33.3, 0.5, 2.0, 13),
        ]
        U, phi = 2.0e-5, 0.7
        for name, fr, offset, free, cycles in cases:
            with self.subTest(name):
                w = 2 * math.pi * fr
                t = (NT + offset) * DT
                values = (1e-4 * (1.0 - 0.5 * np.exp(-t / 0.4))
                          + ramp(t) * U * np.cos(w * t - phi)
                          + (t > 0.3) * free * U * np.exp(-(t - 0.3) / 0.04)
                          * np.cos(1.37 * w * t))
                h = zd.steady_harmonic(NT, values, fr, offset_steps=offset)
                self.assertEqual(h.cycles, cycles)
                self.assertEqual(h.last_step, 100001)
                span = (h.last_step - h.first_step) * DT * fr
                self.assertLessEqual(span, cycles)
                self.assertGreater(span, cycles - 20 * DT * fr)
                # the fit's parabola under its taper takes the creep's
                # curvature, which a line alone left at up to 2e-3
                self.assertAlmostEqual(abs(h.amplitude) / U, 1.0, delta=2e-4)
                self.assertAlmostEqual(np.angle(h.amplitude), -phi, delta=2e-4)
                self.assertLess(h.halves, 1e-3)

    def test_a_window_without_a_whole_period(self):
        # 2 Hz over the 0.4 s after the ramp: no whole period; a growing
        # response shows in the halves.
        self.assertIsNone(zd.steady_harmonic(NT, np.cos(4 * math.pi * NT * DT), 2.0))
        t = NT * DT
        growing = (1.0 + 2.0 * (t - 0.6)) * np.cos(2 * math.pi * 10 * t)
        self.assertGreater(zd.steady_harmonic(NT, growing, 10.0).halves, 0.2)


class ImpedanceTest(unittest.TestCase):
    def test_impedance_of_a_spring_and_dashpot(self):
        # F = (k + i w c) u from the histories, through the fits.
        k, c, fr = 3.0e7, 2.0e5, 17.0
        w = 2 * math.pi * fr
        t = NT * DT
        u0 = 1.0e-5 * np.exp(-0.3j)
        F0 = (k + 1j * w * c) * u0
        force = 5.0e4 + ramp(t) * np.real(F0 * np.exp(1j * w * t))
        disp = 2.0e-3 + ramp(t) * np.real(u0 * np.exp(1j * w * t))
        K = zd.impedance(zd.steady_harmonic(NT, force, fr).amplitude,
                         zd.steady_harmonic(NT, disp, fr).amplitude, fr)
        self.assertAlmostEqual(K.stiffness / k, 1.0, places=6)
        self.assertAlmostEqual(K.damping / c, 1.0, places=6)

    def test_interpolated_impedance(self):
        # Re K and c linear in f are interpolated exactly; outside, NaN.
        fr = np.array([5.0, 10.0, 20.0])
        k = 4e7 - 1e5 * fr
        c = 3e5 + 1e3 * fr
        K = k + 2j * math.pi * fr * c
        f = np.array([7.5, 15.0, 4.0, 21.0])
        got = zd.interpolate_impedance(fr, K, f)
        expected = (4e7 - 1e5 * f) + 2j * math.pi * f * (3e5 + 1e3 * f)
        np.testing.assert_allclose(got[:2], expected[:2], rtol=1e-12)
        self.assertTrue(np.all(np.isnan(got[2:])))


class BlockResponseTest(unittest.TestCase):
    # A mass M on a spring k and a dashpot c: w_n = sqrt(k / M), the
    # damping ratio z = c / (2 sqrt(k M)); |u| peaks at w_n sqrt(1 - 2 z^2)
    # under a constant force and at w_n / sqrt(1 - 2 z^2) under a rotating
    # mass's force (growing as w^2); the phase is -90 degrees at w_n.
    k, M = 4.0e7, 2.0e4

    def curve(self, zeta, rotating, fr):
        c = 2 * zeta * math.sqrt(self.k * self.M)
        K = self.k + 2j * math.pi * fr * c
        F = zd.load_amplitude(1.0e4, fr, 10.0, rotating)
        return K, F, zd.block_response(K, fr, self.M, F)

    def test_against_the_closed_forms(self):
        fn = math.sqrt(self.k / self.M) / (2 * math.pi)
        fr = np.linspace(0.5 * fn, 1.6 * fn, 221)
        for zeta in (0.05, 0.2, 0.4):
            for rotating in (False, True):
                with self.subTest(zeta=zeta, rotating=rotating):
                    K, F, u = self.curve(zeta, rotating, fr)
                    r = 1.0 / math.sqrt(1 - 2 * zeta * zeta)
                    f_peak, u_peak = zd.peak(fr, np.abs(u))
                    expected_f = fn * (r if rotating else 1.0 / r)
                    F_peak = 1.0e4 * (expected_f / 10.0) ** 2 if rotating else 1.0e4
                    w_ratio = expected_f / fn
                    expected_u = F_peak / self.k / math.hypot(1 - w_ratio ** 2,
                                                             2 * zeta * w_ratio)
                    self.assertAlmostEqual(f_peak / expected_f, 1.0, delta=1e-4)
                    self.assertAlmostEqual(u_peak / expected_u, 1.0, delta=1e-4)
                    self.assertAlmostEqual(zd.resonance(fr, K, self.M) / fn, 1.0, places=9)
                    phase = zd.phases_deg(u, F)
                    self.assertAlmostEqual(phase[-1], -180 + math.degrees(math.atan2(
                        2 * zeta * fr[-1] / fn, (fr[-1] / fn) ** 2 - 1)), places=6)
                    self.assertAlmostEqual(zd.phase_crossing(fr, phase) / fn, 1.0, delta=1e-4)

    def test_curve_between_coarse_samples(self):
        # K of a spring and dashpot sampled every 2 Hz is interpolated
        # exactly, so the fine curve between the samples has the closed
        # form's peak, which the samples themselves miss.
        fn = math.sqrt(self.k / self.M) / (2 * math.pi)
        fr = np.arange(2.0, 42.0, 2.0)
        for rotating in (False, True):
            with self.subTest(rotating=rotating):
                zeta = 0.1
                K, _, u_samples = self.curve(zeta, rotating, fr)
                f, F, u = zd.block_curve(fr, K, self.M, 1.0e4, 10.0, rotating, points=4001)
                r = 1.0 / math.sqrt(1 - 2 * zeta * zeta)
                expected = fn * (r if rotating else 1.0 / r)
                self.assertAlmostEqual(zd.peak(f, np.abs(u))[0] / expected, 1.0, delta=1e-5)
                self.assertGreater(abs(zd.peak(fr, np.abs(u_samples))[0] / expected - 1), 1e-3)

    def test_resonance_of_a_sampled_impedance(self):
        # Re K falling with frequency as the soil's does; sampled at 2 Hz,
        # the root of Re K = M w^2 from the linear pieces against the root
        # of the curve itself (found by bisection).
        def k_of(f):
            return 5.0e7 * (1.0 - 0.3 * (f / 40.0) ** 2)

        fr = np.arange(2.0, 42.0, 2.0)
        cases = [
            # name, M, tolerance
            ("Re K linear on the sampled interval", None, 1e-12),
            ("heavy block", 3.0e4, 2e-3),
            ("light block", 1.5e3, 2e-3),
        ]
        for name, M, tolerance in cases:
            with self.subTest(name):
                if M is None:
                    K = 4.0e7 - 5.0e5 * fr + 1j * fr
                    M = (4.0e7 - 5.0e5 * 13.0) / (2 * math.pi * 13.0) ** 2
                    exact = 13.0
                else:
                    K = k_of(fr) + 1j * fr
                    lo, hi = fr[0], fr[-1]
                    for _ in range(200):
                        mid = 0.5 * (lo + hi)
                        above = k_of(mid) > M * (2 * math.pi * mid) ** 2
                        lo, hi = (mid, hi) if above else (lo, mid)
                    exact = lo
                self.assertAlmostEqual(zd.resonance(fr, K, M) / exact, 1.0, delta=tolerance)
        # no root in the range: too light, too heavy, or no mass at all
        K = k_of(fr) + 0j
        for M in (10.0, 1.0e7, 0.0):
            with self.subTest(M=M):
                self.assertIsNone(zd.resonance(fr, K, M))

    def test_peak_at_an_end_is_none(self):
        self.assertIsNone(zd.peak([1.0, 2.0, 3.0], [1.0, 2.0, 3.0]))
        self.assertIsNone(zd.peak([1.0, 2.0, 3.0], [3.0, 2.0, 1.0]))


class DesignCheckTest(unittest.TestCase):
    # A block whose natural frequency is 10 Hz on a spring of 4e7 N/m per m
    # with the damping ratio 0.2.
    fr = np.arange(2.0, 41.0, 1.0)
    k = 4.0e7
    M = k / (2 * math.pi * 10.0) ** 2
    c = 2 * 0.2 * math.sqrt(k * M)
    K = k + 2j * math.pi * fr * c

    def test_verdicts(self):
        cases = [
            # name, operating, extra limits, passed?, words in the failures
            ("far above", 15.0, {}, True, []),
            ("close below", 8.5, {}, False, ["15.0 %", "less than 20 %", "short by 5.0"]),
            ("outside the sweep", 45.0, {}, False, ["outside the swept range"]),
            ("too fast", 25.0, {"max_velocity": 1e-4}, False, ["velocity amplitude"]),
            ("too far", 25.0, {"max_u": 1e-7}, False, ["displacement amplitude"]),
        ]
        for name, operating, limits, passed, words in cases:
            with self.subTest(name):
                check = zd.design_check(self.fr, self.K, self.M, 1.0e4, 10.0, operating,
                                        **limits)
                self.assertAlmostEqual(check.resonance, 10.0, places=6)
                self.assertEqual(check.passed, passed, check.failures)
                for word in words:
                    self.assertIn(word, " ".join(check.failures))
                if math.isfinite(check.velocity):
                    w = 2 * math.pi * operating
                    u = 1.0e4 / (self.k + 1j * w * self.c - self.M * w * w)
                    self.assertAlmostEqual(abs(check.u) / abs(u), 1.0, places=9)
                    self.assertAlmostEqual(check.velocity, w * abs(u))
                    self.assertEqual(check.zone, za.severity_zone(w * abs(u)))

    def test_rotating_mass_and_the_zone(self):
        # The rotating machine's force at 20 Hz is four times its force at
        # the reference 10 Hz; the zone follows the velocity.
        plain = zd.design_check(self.fr, self.K, self.M, 1.0e4, 10.0, 20.0)
        rotating = zd.design_check(self.fr, self.K, self.M, 1.0e4, 10.0, 20.0, rotating=True)
        self.assertAlmostEqual(abs(rotating.u) / abs(plain.u), 4.0)
        self.assertAlmostEqual(rotating.separation, 100.0, places=6)
        for check in (plain, rotating):
            lines = [x * za.IN_PER_S for x in za.SEVERITY_LINES_IN_S]
            above = sum(1 for line in lines if check.velocity >= line)
            self.assertEqual(check.zone, za.SEVERITY_ZONES[above])

    def test_curve_difference(self):
        u_ref = np.array([1.0, 2.0j, -3.0])
        u = u_ref * np.array([1.05, np.exp(-0.1j), 1.0])
        amplitude, phase = zd.curve_difference(u, u_ref)
        self.assertAlmostEqual(amplitude, 0.05)
        self.assertAlmostEqual(phase, math.degrees(0.1))


class CriterionTest(unittest.TestCase):
    def test_what_each_criterion_refuses(self):
        mm_s = 1e-3
        good_line = 0.08 * 0.0254  # the chart's line between "good" and "fair"
        cases = [
            # name, criterion, u (m), v (m/s), the failures' kinds
            ("general by default, inside good", zcrit.criterion(), 1e-5, 1.9 * mm_s, []),
            ("general by default, on the line", zcrit.criterion(), 1e-5, good_line, ["zone"]),
            ("general by default, rough", zcrit.criterion(), 1e-4, 11.2 * mm_s, ["zone"]),
            ("heavy accepts fair", zcrit.criterion("heavy"), 1e-5, 3.0 * mm_s, []),
            ("precision refuses good", zcrit.criterion("precision"), 1e-5, 1.5 * mm_s,
             ["zone"]),
            ("a limit given: the class is not applied",
             zcrit.criterion(None, None, 20 * mm_s), 1e-4, 11.2 * mm_s, []),
            ("a limit and a class given: both", zcrit.criterion("general", 5e-5, None),
             1e-4, 11.2 * mm_s, ["displacement", "zone"]),
            ("outside the swept range: judged elsewhere", zcrit.criterion(), math.nan,
             math.nan, []),
        ]
        for name, criterion, u, v, kinds in cases:
            with self.subTest(name):
                failures = criterion.failures(u, v)
                self.assertEqual([f.what for f in failures], kinds)
                for f in failures:
                    self.assertGreaterEqual(f.value, f.limit)
        self.assertAlmostEqual(zcrit.criterion().class_velocity, 2.032e-3)
        rough = zcrit.criterion().failures(1e-4, 11.2 * mm_s)[0]
        self.assertEqual(rough.zone, "rough")

    def test_the_blocks_weight_against_the_dead_load(self):
        # The documented example: 20000 kg/m weighs 196 kN/m, Q0 W = 100 kN/m.
        w = zcrit.weight_mismatch(20000.0, 50000.0, 2.0)
        self.assertAlmostEqual(w.weight, 196133.0)
        self.assertEqual(w.dead_load, 1.0e5)
        self.assertAlmostEqual(w.difference, 0.96133)
        g = zcrit.STANDARD_GRAVITY
        self.assertIsNone(zcrit.weight_mismatch(1.0e5 / g * 1.05, 50000.0, 2.0))
        self.assertIsNotNone(zcrit.weight_mismatch(1.0e5 / g * 1.051, 50000.0, 2.0))
        self.assertIsNotNone(zcrit.weight_mismatch(1.0e5 / g * 0.949, 50000.0, 2.0))
        self.assertEqual(zcrit.weight_mismatch(100.0, 0.0, 2.0).difference, math.inf)


if __name__ == "__main__":
    unittest.main()


class SlidingRockingTest(unittest.TestCase):
    """The block sliding and rocking on a stand-in soil of known impedance
    matrix (constant stiffness, a light damping): the coupled modes'
    frequencies against the closed form of the two-by-two eigenproblem,
    the response against the equations it solves, and the limits."""

    M, J, H = 20000.0, 9000.0, 1.2
    KH, KR, KHR = 4.0e8, 6.0e8, -5.0e7

    def closed_form(self, kh, kr, khr, M, J, H):
        # det(K - w^2 M_b) = M J w^4 - (kh (J + M H^2) + kr M - 2 khr M H) w^2
        #                    + kh kr - khr^2
        a = M * J
        b = -(kh * (J + M * H * H) + kr * M - 2.0 * khr * M * H)
        c = kh * kr - khr * khr
        disc = math.sqrt(b * b - 4.0 * a * c)
        return sorted(math.sqrt((-b + s * disc) / (2.0 * a)) / (2.0 * math.pi) for s in (-1, 1))

    def test_frequencies_of_the_coupled_modes(self):
        fr = np.linspace(1.0, 300.0, 12)
        K = lambda k: k * (1.0 + 0.02j) * np.ones_like(fr)
        for H, khr in ((self.H, self.KHR), (0.0, 0.0), (2.5, 0.0)):
            with self.subTest(H=H, khr=khr):
                got = zd.sliding_rocking_frequencies(
                    fr, K(self.KH), K(self.KR), self.M, self.J, H, K(khr))
                want = self.closed_form(self.KH, self.KR, khr, self.M, self.J, H)
                self.assertEqual(len(got), 2)
                for g, w in zip(got, want):
                    self.assertAlmostEqual(g / w, 1.0, delta=1e-9)
        # Uncoupled (H = 0, no coupling): sliding on K_h with M, rocking on K_r with J.
        got = zd.sliding_rocking_frequencies(fr, K(self.KH), K(self.KR), self.M, self.J, 0.0)
        want = sorted([math.sqrt(self.KH / self.M), math.sqrt(self.KR / self.J)])
        for g, w in zip(got, want):
            self.assertAlmostEqual(2.0 * math.pi * g / w, 1.0, delta=1e-9)
        # The centre of gravity raised pulls the lower mode down.
        low = zd.sliding_rocking_frequencies(fr, K(self.KH), K(self.KR), self.M, self.J,
                                                   2.5)[0]
        self.assertLess(low, got[0])

    def test_response_and_the_point_at_the_axis(self):
        f = 17.0
        Kh, Kr, Khr = (k * (1.0 + 0.1j) for k in (self.KH, self.KR, self.KHR))
        u, theta = zd.sliding_rocking_response(Kh, Kr, Khr, f, self.M, self.J, self.H,
                                                    1.0e4, 3.0e3)
        w2 = (2.0 * math.pi * f) ** 2
        Mb = zd.block_mass_matrix(self.M, self.J, self.H)
        # The equations it solves, row by row.
        self.assertAlmostEqual(abs((Kh - w2 * Mb[0, 0]) * u + (Khr - w2 * Mb[0, 1]) * theta
                                   - 1.0e4), 0.0, delta=1e-6)
        self.assertAlmostEqual(abs((Khr - w2 * Mb[1, 0]) * u + (Kr - w2 * Mb[1, 1]) * theta
                                   - 3.0e3), 0.0, delta=1e-6)
        # The centre of gravity moves by u + H theta, a point at the axis by u + z theta.
        self.assertEqual(zd.displacement_at_height(u, theta, 2.0), u + 2.0 * theta)
        # A horizontal force alone on a block with H = 0 and no coupling
        # only slides it: F / (K_h - M w^2).
        u0, t0 = zd.sliding_rocking_response(Kh, Kr, 0.0, f, self.M, self.J, 0.0, 1.0e4, 0.0)
        self.assertAlmostEqual(abs(u0 - 1.0e4 / (Kh - w2 * self.M)), 0.0, delta=1e-18)
        self.assertEqual(t0, 0.0)

    def test_the_matrix_from_the_compliances_of_the_relaxed_runs(self):
        # The sliding run's u / Fx and theta / Fx and the rocking run's
        # theta / Ma are the columns of K^-1: inverted, they give K back.
        K = np.array([[self.KH * (1 + 0.2j), self.KHR * (1 - 0.1j)],
                      [self.KHR * (1 - 0.1j), self.KR * (1 + 0.05j)]])
        C = np.linalg.inv(K)
        Kh, Kr, Khr = zd.sliding_rocking_impedance(C[0, 0], C[0, 1], C[1, 1])
        for got, want in ((Kh, K[0, 0]), (Kr, K[1, 1]), (Khr, K[0, 1])):
            self.assertAlmostEqual(abs(got / want - 1.0), 0.0, delta=1e-12)
        # Without coupling, each the inverse of its own compliance.
        Kh, Kr, Khr = zd.sliding_rocking_impedance(2.0e-9, 0.0, 5.0e-10)
        np.testing.assert_allclose([Kh, Kr, Khr], [5.0e8, 2.0e9, 0.0], rtol=1e-12)

    def test_the_machine_s_loads_at_the_base(self):
        # A horizontal force at the axis z turns the base as a moment z Fx;
        # a rotating mass's loads grow as (f / f_ref)^2 from the operating ones.
        cases = [
            # Fx, Ma, z, f, rotating -> (Fx, Ma) at the base
            (1000.0, 0.0, 2.0, 25.0, False, (1000.0, 2000.0)),
            (1000.0, 300.0, 0.0, 50.0, False, (1000.0, 300.0)),
            (1000.0, 300.0, 1.5, 50.0, True, (4000.0, 4.0 * 300.0 + 1.5 * 4000.0)),
            (0.0, -300.0, 3.0, 12.5, True, (0.0, -75.0)),
        ]
        for Fx, Ma, z, f, rotating, want in cases:
            with self.subTest(Fx=Fx, Ma=Ma, z=z, f=f, rotating=rotating):
                got = zd.sliding_rocking_forces(Fx, Ma, z, f, 25.0, rotating)
                self.assertAlmostEqual(float(got[0]), want[0])
                self.assertAlmostEqual(float(got[1]), want[1])

    def test_the_check_at_the_operating_frequency(self):
        # Springs and dashpots constant with the frequency: interpolated, the
        # matrix is itself.
        fr = np.linspace(1.0, 300.0, 12)
        dashpots = {self.KH: 2.0e6, self.KR: 1.0e6, self.KHR: -1.0e5}

        def K(k, f=fr):
            return k + 2j * math.pi * f * dashpots[k] * np.ones_like(f)

        c = zd.sliding_rocking_check(fr, K(self.KH), K(self.KR), K(self.KHR), self.M, self.J,
                                     self.H, 1.0e4, 2.0e3, 1.8, 25.0, 40.0)
        modes = self.closed_form(self.KH, self.KR, self.KHR, self.M, self.J, self.H)
        self.assertEqual(len(c.frequencies), 2)
        for got, want in zip(c.frequencies, modes):
            self.assertAlmostEqual(got / want, 1.0, delta=1e-9)
        self.assertEqual(c.separations, [zd.separation_percent(40.0, f) for f in c.frequencies])
        f = np.array(40.0)
        u, theta = zd.sliding_rocking_response(K(self.KH, f), K(self.KR, f), K(self.KHR, f),
                                               40.0, self.M, self.J, self.H, 1.0e4,
                                               2.0e3 + 1.8e4)
        self.assertAlmostEqual(abs(c.u / u - 1.0), 0.0, delta=1e-12)
        self.assertAlmostEqual(abs(c.u_axis / (u + 1.8 * theta) - 1.0), 0.0, delta=1e-12)
        self.assertAlmostEqual(c.velocity, 2.0 * math.pi * 40.0 * abs(u + 1.8 * theta))
        # Outside the sampled range: no amplitudes, the modes still found.
        c = zd.sliding_rocking_check(fr, K(self.KH), K(self.KR), K(self.KHR), self.M, self.J,
                                     self.H, 1.0e4, 0.0, 1.8, 25.0, 320.0)
        self.assertEqual(len(c.frequencies), 2)
        self.assertFalse(math.isfinite(c.velocity))
        self.assertIsNone(c.zone)

    def test_the_turn_per_force_of_a_sliding_run(self):
        # A hand-made sliding run turning by a known theta / Fx.
        C_hh, C_hr = 2.0e-9 * cmath.exp(-0.3j), 4.0e-11 * cmath.exp(0.5j)
        with tempfile.TemporaryDirectory() as d:
            path = handmade.write(os.path.join(d, zr.FOOTING_FILE),
                                  handmade.synthetic_motions_footing(
                                      "horizontal", C_hh, 0.0, fr=20.0, coupling=C_hr))
            footing = zr.read_footing(path)
        m = zd.motion_of(footing, "horizontal", 20.0)
        self.assertLess(abs(m.compliance / C_hh - 1.0), 1e-4)
        self.assertLess(abs(zd.turn_per_force(footing, 20.0) / C_hr - 1.0), 1e-4)
