"""The steady fit on synthetic histories of known amplitude, phase and
growth; the stiffness of a known complex response; the peaks of a curve;
the zone of a point on the severity chart; the first non-finite sample."""

import math
import os
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

import handmade  # noqa: E402
from zapata import analysis as za  # noqa: E402
from zapata import results as zr  # noqa: E402


def history(vz, sz41=None, fr=10.0, steps=100001):
    """A history read back from the file the program would write."""
    with tempfile.TemporaryDirectory() as tmp:
        path = handmade.write(os.path.join(tmp, "acelero2.txt"),
                              handmade.synthetic_history(vz, sz41, fr, steps))
        return zr.read_history(path)


class HarmonicFitTest(unittest.TestCase):
    def test_amplitude_phase_and_mean_of_a_sampled_cosine(self):
        # 7.3 Hz over 0.37 s: not a whole number of periods, where half the
        # peak-to-peak and a plain projection both go wrong; and a mean that
        # drifts by 12 times the amplitude over the window, as the settlement
        # under the dead load does.
        nt = 60001 + 20 * np.arange(1850)
        t = nt * 1.0e-5
        cosine = 2.5 * np.cos(2 * math.pi * 7.3 * t - 0.6)
        cases = [
            ("constant mean", 4.0 + cosine, 4.0, 1e-9),
            ("linear drift", 4.0 + 80.0 * (t - t.mean()) + cosine, 4.0, 1e-9),
            # Curved, it leaves a little in the amplitude (a constant alone
            # would make it 2.15).
            ("settling drift", 10.0 * np.exp(-(t - 0.6)) + cosine, None, 0.01),
        ]
        for name, values, mean, tolerance in cases:
            with self.subTest(name):
                X, c = za.harmonic_fit(nt, values, 7.3)
                self.assertAlmostEqual(abs(X) / 2.5, 1.0, delta=tolerance)
                self.assertAlmostEqual(np.angle(X), -0.6, delta=tolerance)
                if mean is not None:
                    self.assertAlmostEqual(c, mean, delta=tolerance)


    def test_a_creep_many_times_the_oscillation(self):
        # Under a dead load much larger than the oscillating load the
        # settlement still creeps through the window, dying away, and the
        # dead load's ramp may leave the site ringing slowly: at a rotating
        # machine's low frequencies that motion is many times the response.
        # A line with equal weights put 4 to 13 % of it into the amplitude;
        # the fit must give the oscillation alone and call the window steady.
        V, lag = 1.0e-3, math.radians(30.0)
        cases = [
            # name, fr, steps, vz(t) besides the oscillation
            ("creep 50 times, 4 periods", 10.0, 100001,
             lambda t: 50 * V * math.exp(-(t - 0.3) / 0.15)),
            ("creep 100 times, slower", 10.0, 100001,
             lambda t: 100 * V * math.exp(-(t - 0.3) / 0.3)),
            ("creep 20 times at 3 Hz, 8 periods", 3.0, 326661,
             lambda t: 20 * V * math.exp(-(t - 0.3) / 0.5)),
            ("a ringing at 1 Hz dying away", 3.0, 326661,
             lambda t: 2 * V * math.exp(-(t - 0.3) / 0.6) * math.cos(2 * math.pi * t)),
        ]
        for name, fr, steps, creep in cases:
            with self.subTest(name):
                w = 2 * math.pi * fr
                h = history(lambda t: creep(t) + V * math.cos(w * t - lag), fr=fr, steps=steps)
                # what a line with equal weights makes of it: the fixture
                # is one that fit gets wrong
                late = np.asarray(h.nt) > 60000
                nt, vz = np.asarray(h.nt, dtype=float)[late], np.asarray(h.Vz1)[late]
                s = (nt - nt.mean()) / (nt[-1] - nt[0])
                theta = w * 1.0e-5 * nt
                line = np.column_stack((np.cos(theta), np.sin(theta), np.ones_like(s), s))
                a, b, *_ = np.linalg.lstsq(line, vz, rcond=None)[0]
                self.assertGreater(abs(abs(complex(a, -b)) / V - 1.0), 0.03)
                r = za.steady_response(h)
                self.assertAlmostEqual(abs(r.Vz) / V, 1.0, delta=5e-3)
                self.assertAlmostEqual(za.phase_deg(r.Vz, r.force), -30.0, delta=0.3)
                self.assertTrue(r.steady, r.unsteadiness())
                self.assertLess(r.Vz_halves, 0.02)

class SteadyResponseTest(unittest.TestCase):
    W = 2 * math.pi * 10.0

    def test_steady_response_amplitude_and_phase(self):
        # u = U cos(w t - 30 deg): Vz = -w U sin(w t - 30 deg).
        U, lag = 1.0e-5, math.radians(30.0)
        h = history(lambda t: -self.W * U * math.sin(self.W * t - lag),
                    lambda t: 700.0 * math.cos(self.W * t - 2 * lag))
        r = za.steady_response(h)
        self.assertTrue(r.steady, r.unsteadiness())
        self.assertEqual((r.first_step, r.last_step), (60001, 100001))
        self.assertAlmostEqual(r.periods, 4.0)
        self.assertAlmostEqual(abs(r.force), 5000.0, delta=0.01)
        self.assertAlmostEqual(abs(r.uz) / U, 1.0, places=5)
        self.assertAlmostEqual(abs(r.Vz) / (self.W * U), 1.0, places=5)
        self.assertAlmostEqual(za.phase_deg(r.uz, r.force), -30.0, places=3)
        self.assertAlmostEqual(abs(r.Sz41), 700.0, delta=1e-3)
        self.assertAlmostEqual(za.phase_deg(r.Sz41, r.force), -60.0, places=3)

    def test_what_is_not_steady(self):
        W = self.W
        cases = [
            # name, vz(t), fr of the load, steps, steady?
            ("growing 0.10 to 0.16", lambda t: (0.10 + 0.15 * (t - 0.6)) * math.cos(W * t),
             10.0, 100001, False),
            ("beating with 12 Hz", lambda t: math.cos(W * t) + 0.3 * math.cos(2.4 * W * t / 2),
             10.0, 100001, False),
            ("steady but 3.2 periods at 8 Hz", lambda t: math.cos(2 * math.pi * 8 * t),
             8.0, 100001, False),
            # A longer run (zapata --steps) gives a longer window, read from
            # the file: 2 Hz over 1.4 s is 2.8 periods, over 2.4 s 4.8.
            ("2 Hz over 1.4 s", lambda t: math.cos(2 * math.pi * 2 * t), 2.0, 200001, False),
            ("2 Hz over 2.4 s", lambda t: math.cos(2 * math.pi * 2 * t), 2.0, 300001, True),
            ("decaying transient on a steady cosine",
             lambda t: math.cos(W * t) + 0.02 * math.exp(-(t - 0.6) / 0.05) * math.cos(77 * t),
             10.0, 100001, True),
        ]
        for name, vz, fr, steps, steady in cases:
            with self.subTest(name):
                r = za.steady_response(history(vz, fr=fr, steps=steps))
                self.assertEqual(r.steady, steady, r.unsteadiness())
                self.assertEqual(r.unsteadiness() is None, steady)
                self.assertEqual(r.last_step, steps)

    def test_no_window_after_the_ramp(self):
        h = history(lambda t: 0.0, steps=60001)
        self.assertIsNone(za.steady_response(h))


class StiffnessTest(unittest.TestCase):
    def test_known_complex_response(self):
        # A mass on a spring and dashpot, per metre: u = F / (k - m w^2 + i c w).
        k, m, c, fr, F = 2.0e8, 3.0e4, 4.0e5, 12.0, 1.0e4
        w = 2 * math.pi * fr
        u = F / complex(k - m * w * w, c * w)
        s = za.dynamic_stiffness(F, u, fr)
        self.assertAlmostEqual(s.stiffness / (k - m * w * w), 1.0, places=12)
        self.assertAlmostEqual(s.damping / c, 1.0, places=12)
        self.assertAlmostEqual(s.loss_angle_deg,
                               math.degrees(math.atan2(c * w, k - m * w * w)))

    def test_loaded_width_is_2_nB_dx(self):
        # B = 2.5, dx = 1: nB = 1, so 2 m are loaded, not 2.5.
        params = {"B": 2.5, "Lx": 25.0, "Lz": 17.5, "dx": 1.0, "dz": 0.4375}
        self.assertEqual(za.loaded_width(params), 2.0)


class ReadOutTest(unittest.TestCase):
    def test_local_maxima(self):
        cases = [
            ([1, 3, 2, 5, 4], [1, 3]),
            ([1, 2, 2, 1], [1]),  # a flat top counts once, at its first point
            ([1, 2, 2, 3], []),  # a shelf on the way up is no peak
            ([3, 2, 1, 2, 3], []),  # the ends are not peaks
            ([1, 2, 3], []),
            ([5], []),
        ]
        for values, peaks in cases:
            with self.subTest(values):
                self.assertEqual(za.local_maxima(values), peaks)

    def test_severity_zone_of_a_peak_velocity(self):
        cases = [
            (0.004, "extremely smooth"),
            (0.005, "very smooth"),  # a point on a line is in the zone above
            (0.03, "very good"),
            (0.1, "fair"),
            (0.5, "rough"),
            (0.7, "very rough"),
        ]
        for in_s, zone in cases:
            with self.subTest(in_s):
                self.assertEqual(za.severity_zone(in_s * 0.0254), zone)
        self.assertIsNone(za.severity_zone(math.nan))

    def test_interpolation_inside_the_swept_range_only(self):
        self.assertEqual(za.interpolate(11.0, [10.0, 12.0], [1.0, 3.0]), 2.0)
        self.assertIsNone(za.interpolate(9.0, [10.0, 12.0], [1.0, 3.0]))


class NonFiniteTest(unittest.TestCase):
    def test_first_non_finite_sample_is_named(self):
        def vz(t):
            return math.nan if t > 0.7 else math.cos(2 * math.pi * 10 * t)
        text = za.non_finite(history(vz))
        # The first sample past 0.7 s is step 70001.
        self.assertEqual(text, "not finite from step 70001 on (Vz(nD,1) = nan)")

    def test_finite_history_and_a_bad_total(self):
        h = history(lambda t: math.cos(2 * math.pi * 10 * t))
        self.assertIsNone(za.non_finite(h))
        h.total_settlement = math.inf
        self.assertIn("total settlement", za.non_finite(h))


if __name__ == "__main__":
    unittest.main()
