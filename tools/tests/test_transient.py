"""zapata_transient on histories whose spectra are known: a Ricker pulse's
transform and band, the transfer function of a mass on a spring and
dashpot driven by it, the window that is too short, the frequencies outside
the band; and on the smallest grid, the impedance of one pulse run against
the harmonic runs at three frequencies."""

import math
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

from zapata import footing as zd  # noqa: E402
from zapata import plan as zplan  # noqa: E402
from zapata import results as zr  # noqa: E402
from zapata import runners as zrun  # noqa: E402
from zapata import transient as zt  # noqa: E402
from test_sweep import REPO, built_zapata  # noqa: E402

# acelero2.txt and zapataRigida.txt: every twentieth step of 1e-5 s.
DT = 2.0e-4
T = np.arange(0, 5001) * DT


def ricker(t, fc, t0, amplitude=1.0):
    a = (math.pi * fc * (t - t0)) ** 2
    return amplitude * (1.0 - 2.0 * a) * np.exp(-a)


def ricker_spectrum(f, fc, t0, amplitude=1.0):
    """The Fourier integral of the pulse above, exp(-i w t) convention."""
    f = np.asarray(f, dtype=float)
    return (amplitude * 2.0 / math.sqrt(math.pi) * f ** 2 / fc ** 3 * np.exp(-(f / fc) ** 2)
            * np.exp(-2j * math.pi * f * t0))


def oscillator(f, m, k, c):
    """u / F of a mass on a spring and dashpot."""
    w = 2.0 * math.pi * np.asarray(f, dtype=float)
    return 1.0 / (k - m * w ** 2 + 1j * c * w)


def response(x, H_of_f, pad=16):
    """The response of a linear system to the samples x (on T), through its
    transfer function, by a transform padded far beyond the response's
    length so that nothing wraps round."""
    n = pad * x.size
    f = np.fft.rfftfreq(n, DT)
    return np.fft.irfft(np.fft.rfft(x, n) * H_of_f(f), n)[: x.size]


class SpectrumTest(unittest.TestCase):
    def test_ricker_pulse_transform_and_band(self):
        for fc, t0 in ((20.0, 0.375), (7.5, 0.5)):
            with self.subTest(fc=fc):
                x = ricker(T, fc, t0, 5000.0)
                f = np.array([0.3, 1.0, 2.0, 2.5]) * fc
                X = zt.spectrum(T, x, f)
                expected = ricker_spectrum(f, fc, t0, 5000.0)
                np.testing.assert_allclose(X, expected, rtol=1e-6,
                                           atol=1e-9 * abs(expected).max())
                band = zt.load_band(T, x)
                self.assertAlmostEqual(band.low / fc, zt.RICKER_LOW, delta=0.002)
                self.assertAlmostEqual(band.high / fc, zt.RICKER_HIGH, delta=0.002)
                self.assertAlmostEqual(band.peak / fc, 1.0, delta=0.01)

    def test_energy_left_at_the_end(self):
        decaying = np.exp(-40.0 * T) * np.sin(2 * math.pi * 10.0 * T)
        steady = np.sin(2 * math.pi * 10.0 * T)
        self.assertLess(zt.tail_energy(T, decaying), 1e-20)
        self.assertAlmostEqual(zt.tail_energy(T, steady), zt.TAIL_SHARE, delta=0.002)
        self.assertEqual(zt.tail_energy(T, np.zeros_like(T)), 0.0)

    def test_histories_that_cannot_be_transformed(self):
        for t, x in ((T[:3], T[:3]), (T, T[:-1]), (np.r_[T[:10], T[11:]], np.r_[T[:10], T[11:]]),
                     (T, np.r_[np.nan, T[1:]])):
            with self.assertRaises(zt.TransientError):
                zt.spectrum(t, x, [1.0])
        with self.assertRaisesRegex(zt.TransientError, "the load is zero"):
            zt.load_band(T, np.zeros_like(T))


class TransferFunctionTest(unittest.TestCase):
    # 1000 kg/m on a spring of 10 Hz, 20 % of critical damping.
    m, fn, zeta = 1000.0, 10.0, 0.2
    k = m * (2 * math.pi * fn) ** 2
    c = 2 * zeta * math.sqrt(k * m)

    def H(self, f):
        return oscillator(f, self.m, self.k, self.c)

    def test_oscillator_recovered_in_the_band(self):
        # Over 2 s the response has died out to rounding and H comes back
        # to it; over 1 s a little is left (4e-6 of the energy), which costs
        # 0.4 % at the band's ends: what the window's tolerance allows.
        f = np.array([3.0, 8.0, 10.0, 12.5, 30.0])
        for seconds, tail, rtol in ((2.0, 1e-14, 1e-6), (1.0, zt.TAIL_TOLERANCE, 5e-3)):
            with self.subTest(seconds=seconds):
                t = np.arange(0, round(seconds / DT) + 1) * DT
                x = ricker(t, 15.0, 0.4, 1e5)
                tr = zt.transfer_function((t, x), (t, response(x, self.H)), f)
                np.testing.assert_allclose(tr.H, self.H(f), rtol=rtol)
                self.assertLess(tr.tail, tail)
                self.assertAlmostEqual(tr.resolution, 1.0 / (t.size * DT))
                self.assertEqual(tr.window, (0.0, t[-1]))

    def test_values_of_their_own_times(self):
        # The displacement of step n belongs to (n + 1) dt: a response given
        # one step later on its own times is the same system.
        x = ricker(T, 15.0, 0.4, 1e5)
        late = 1.0e-5
        u = response(x, lambda f: self.H(f) * np.exp(-2j * math.pi * f * late))
        f = np.array([5.0, 20.0])
        tr = zt.transfer_function((T, x), (T + late, u), f)
        np.testing.assert_allclose(tr.H, self.H(f), rtol=5e-3)

    def test_frequencies_outside_the_band_are_refused(self):
        x = ricker(T, 15.0, 0.4, 1e5)
        u = response(x, self.H)
        with self.assertRaisesRegex(zt.TransientError, r"^1, 40 Hz lie outside the band .* "
                                    r"2\.05 to 35\.9 Hz"):
            zt.transfer_function((T, x), (T, u), [1.0, 10.0, 40.0])

    def test_response_that_has_not_died_out_is_refused(self):
        x = ricker(T, 15.0, 0.4, 1e5)
        lightly = lambda f: oscillator(f, self.m, self.k, 0.01 * self.c)  # noqa: E731
        u = response(x, lightly)
        with self.assertRaisesRegex(zt.TransientError, r"it has not died out by 1 s; run more "
                                    r"steps"):
            zt.transfer_function((T, x), (T, u), [10.0])

    def test_pulse_for_a_study(self):
        for low, high in ((5.0, 40.0), (2.0, 24.0), (30.0, 30.0)):
            fc = zt.ricker_centre(low, high)
            self.assertIsNotNone(fc)
            self.assertLess(zt.RICKER_LOW * fc * zt.RICKER_MARGIN, low * 1.0000001)
            self.assertGreater(zt.RICKER_HIGH * fc / zt.RICKER_MARGIN, high * 0.9999999)
        self.assertIsNone(zt.ricker_centre(1.0, 20.0))
        self.assertIsNone(zt.ricker_centre(0.0, 20.0))

    def test_pulses_for_a_wide_study(self):
        # 2 to 40 Hz is wider than one pulse holds: two, the second from
        # the first frequency the first does not hold.
        bands = zt.ricker_bands([2, 4, 8, 16, 24, 32, 40])
        self.assertEqual([b for _, b in bands], [[2.0, 4.0, 8.0, 16.0, 24.0], [32.0, 40.0]])
        for fc, band in bands:
            self.assertEqual(fc, zt.ricker_centre(band[0], band[-1]))
        self.assertEqual(len(zt.ricker_bands([5, 10, 20, 40])), 1)
        # The ramp, the pulse and three periods of the lowest frequency.
        self.assertEqual(zt.pulse_steps(10.0, 2.0), 30000 + 30000 + 150000)
        # The soil alone: two periods.
        self.assertEqual(zt.pulse_steps(10.0, 2.0, zt.SOIL_DECAY_PERIODS), 30000 + 30000 + 100000)
        self.assertEqual(zt.pulse_steps(40.0, 20.0), 100001)
        # A pulse from t = 0 (the tools' history) skips the ramp, down to
        # the program's least run.
        self.assertEqual(zt.pulse_steps(10.0, 2.0, start=0), 30000 + 150000)
        self.assertEqual(zt.pulse_steps(10.0, 5.0, start=0), 100001)

    def test_ricker_history_is_the_programs_pulse_from_t_0(self):
        # Zero at both ends, the peak at 1.5 / FC, symmetric about it, and
        # the tail 1e-8 of the peak next to the ends.
        for fc, qe in ((12.1, 5000.0), (3.0, -2.5), (40.0, 1.0)):
            with self.subTest(fc=fc):
                steps, q = zt.ricker_history(fc, qe)
                self.assertEqual(q.dtype, np.float32)
                centre = (steps.size - 1) // 2
                np.testing.assert_array_equal(steps, np.arange(steps.size))
                self.assertEqual(centre, round(1.5 / (fc * 1e-5)))
                self.assertEqual((q[0], q[-1]), (0.0, 0.0))
                self.assertEqual(q[centre], np.float32(qe))
                np.testing.assert_array_equal(q[1:centre], q[-2:centre:-1])
                self.assertLess(abs(q[1] / q[centre] - (1.0 - 2.0 * 2.25 * math.pi ** 2)
                                    * math.exp(-2.25 * math.pi ** 2)), 1e-9)

    def test_peak_response(self):
        v = np.array([0.0, 1.0, -3.0, 3.0, 2.0])
        peak = zt.peak_response(np.arange(5) * 0.5, v)
        self.assertEqual((peak.value, peak.time), (-3.0, 1.0))


@unittest.skipUnless(built_zapata(), "zapata is not built: set ZAPATA_EXE or build "
                     "build/release/zapata to run the real analyses")
class PulseAgainstHarmonicTest(unittest.TestCase):
    """The massless rigid strip of the smallest grid with the absorbing
    layer, once under a Ricker pulse without dead load, and under the
    harmonic load at three frequencies for as many steps as the sweep gives
    them: the impedance of the one within 3 % and 3 degrees of the others."""

    def run_zapata(self, directory, answers, *options):
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, "in.txt"), "w") as f:
            f.write("\n".join(answers) + "\n")
        with open(os.path.join(directory, "in.txt")) as stdin:
            done = subprocess.run([built_zapata(), "--footing=rigid", "--boundary=pml",
                                   *options], stdin=stdin, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, cwd=directory, timeout=300)
        # Without dead load the last step's surface stress is 0, and the
        # percentages of puntosModelar.txt 0/0: status 3, the motion finite.
        self.assertIn(done.returncode, (0, 3), done.stderr)
        footing = zr.read_footing(os.path.join(directory, zr.FOOTING_FILE))
        self.assertTrue(np.all(np.isfinite(footing.displacement)))
        return footing

    def test_three_frequencies_from_one_pulse(self):
        with open(os.path.join(REPO, "examples", "malla-minima.txt")) as f:
            answers = f.read().split()
        frequencies = ("4", "8", "16")
        fc = zt.ricker_centre(4.0, 16.0)
        with tempfile.TemporaryDirectory() as tmp:
            pulse = self.run_zapata(os.path.join(tmp, "pulse"), answers[:12] + ["0"],
                                    f"--load=pulse:{fc:.6g}")
            step = 1.0e-5
            tr = zt.transfer_function(
                (pulse.nt * step, pulse.force),
                ((pulse.nt + zd.DISPLACEMENT_OFFSET_STEPS) * step, pulse.displacement),
                [float(f) for f in frequencies])
            for f, H in zip(frequencies, tr.H):
                with self.subTest(fr=f):
                    harmonic = self.run_zapata(os.path.join(tmp, f), answers[:11] + [f] + answers[12:],
                                               f"--steps={zrun.pml_steps(f)}")
                    motion = zd.block_motion(harmonic.nt, harmonic.displacement, harmonic.force,
                                             float(f))
                    self.assertTrue(motion.steady)
                    ratio = H / motion.compliance
                    self.assertLess(abs(abs(ratio) - 1.0), 0.03)
                    self.assertLess(abs(math.degrees(np.angle(ratio))), 3.0)

    def test_the_history_from_t_0_is_the_programs_pulse_sooner(self):
        # The pulse from t = 0 as the tools write it, and the program's own
        # 30000 steps later: the same applied force step for step, the same
        # impedance from the records whatever the pulse's origin.
        with open(os.path.join(REPO, "examples", "malla-minima.txt")) as f:
            answers = f.read().split()
        fc = "12"
        with tempfile.TemporaryDirectory() as tmp:
            built_in = self.run_zapata(os.path.join(tmp, "pulse"), answers[:12] + ["0"],
                                       f"--load=pulse:{fc}", "--steps=130001")
            directory = os.path.join(tmp, "history")
            os.makedirs(directory)
            with open(os.path.join(directory, zplan.HISTORY_COPY), "wb") as f:
                f.write(zplan.pulse_history(fc, answers[10]))
            history = self.run_zapata(directory, answers[:12] + ["0"],
                                      f"--load-history={zplan.HISTORY_COPY}", "--steps=100001")
            shift = 30000
            later = built_in.nt >= shift
            np.testing.assert_array_equal(built_in.nt[later] - shift, history.nt)
            np.testing.assert_allclose(built_in.force[later], history.force, rtol=1e-6,
                                       atol=1e-6 * np.abs(history.force).max())
            self.assertFalse(np.any(built_in.force[~later]))
            step = 1.0e-5
            f = [4.0, 8.0, 16.0]
            H = [zt.transfer_function(
                (run.nt * step, run.force),
                ((run.nt + zd.DISPLACEMENT_OFFSET_STEPS) * step, run.displacement), f).H
                for run in (built_in, history)]
            np.testing.assert_allclose(H[1], H[0], rtol=1e-4)


if __name__ == "__main__":
    unittest.main()
