"""zapata-design on real runs of the program on small grids: the coupled
runs resonate at the root of Re K = M w^2 (vertical, sliding, rocking), the
transient pair meets the harmonic design, and the peak response to a blow
meets a mass on a spring and dashpot. Apart from the stand-in tests of
test_design_tool, since these run the program itself (slow under the
sanitizers)."""

import hashlib
import json
import math
import os
import re
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

from zapata import analysis as za  # noqa: E402
from zapata import footing as zd  # noqa: E402
from zapata import results as zr  # noqa: E402
from zapata import transient as zt  # noqa: E402
from test_design_tool import REPO, read_table, run_design  # noqa: E402
from test_sweep import built_zapata  # noqa: E402


def smallest_without_dead_load(directory):
    """The smallest grid's answers with Q0 = 0 (its settlement creeping
    under the dead load would enter the fits) as DIR/input.txt; the path."""
    with open(os.path.join(REPO, "examples", "malla-minima.txt"), "rb") as f:
        answers = f.read().split(b"\n")
    answers[12] = b"0"
    source = os.path.join(directory, "input.txt")
    with open(source, "wb") as f:
        f.write(b"\n".join(answers))
    return source


@unittest.skipUnless(built_zapata(), "zapata is not built: set ZAPATA_EXE or build "
                     "build/release/zapata to run the real design")
class RealDesignTest(unittest.TestCase):
    def test_the_coupled_runs_resonate_at_the_root_of_re_k_equal_m_w2(self):
        # The smallest grid (26 x 41, two loaded columns of 1 m) without its
        # dead load, whose creeping settlement would enter the fits: a block
        # of 20 t per metre resonates near 6.6 Hz.
        with tempfile.TemporaryDirectory() as d:
            source = smallest_without_dead_load(d)
            out = os.path.join(d, "out")
            mass = 20000.0
            done = run_design(source, "--mass", f"{mass:g}", "--operating", "10", "--fr",
                              "5,6,7,8", "--out", out, "--zapata", built_zapata(),
                              "--jobs", "4", "--lang", "en")
            self.assertEqual(done.returncode, 0, done.stderr)
            _, rows = read_table(os.path.join(out, "diseno.csv"))
            fr = np.array([float(r["fr[Hz]"]) for r in rows])
            w = 2.0 * math.pi * fr
            K = np.array([float(r["K_re[N/m per m]"]) for r in rows]) + 1j * w * np.array(
                [float(r["c[N s/m per m]"]) for r in rows])
            root = zd.resonance(fr, K, mass)
            crossing = zd.phase_crossing(fr, [float(r["u_coupled_phase[deg]"]) for r in rows])
            self.assertTrue(5.0 < root < 8.0, root)
            self.assertLess(abs(crossing / root - 1.0), 0.03, (crossing, root))
            for r in rows:
                self.assertLess(abs(float(r["amp_difference[%]"])), 1.0, r)
                self.assertLess(abs(float(r["phase_difference[deg]"])), 1.0, r)
            self.assertIn(f"resonance of the block on the soil (root of Re K = M w^2): "
                          f"{root:.4g} Hz", done.stdout)
            # Each run's four files are of one run and the block carries its mass.
            for r in rows:
                for m in (0.0, mass):
                    footing = za.read_rigid_run(os.path.join(out, f"masa_{m:g}_fr_{r['fr[Hz]']}"))[3]
                    self.assertEqual(footing.mass, m)

    def test_the_sliding_and_rocking_blocks_resonate_where_their_curves_say(self):
        # The coarse example (ten loaded columns): the massless runs of both
        # motions and a coupled run of each near its resonance, the sliding
        # block's near 8.9 Hz, the rocking one's near 11.9 Hz (a light block,
        # whose runs are short).
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "out")
            done = run_design(os.path.join(REPO, "examples", "faja-3m-malla-gruesa.txt"),
                              "--mass", "4590", "--inertia", "6400", "--height", "0.75",
                              "--operating", "11", "--motion", "horizontal,rocking", "--fr",
                              "8,8.5,9.5,11.5,12,12.5", "--edge-check", "0", "--out", out,
                              "--zapata", built_zapata(), "--jobs", "4", "--lang", "en")
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(out, "diseno.json"), encoding="utf-8") as f:
                answer = json.load(f)["sliding_rocking"]
            curves = {c["motion"]: c for c in answer["coupled_runs"]}
            self.assertEqual(sorted(curves), ["horizontal", "rocking"])
            for motion, (lo, hi) in (("horizontal", (8.0, 9.5)), ("rocking", (11.5, 12.5))):
                with self.subTest(motion=motion):
                    c = curves[motion]
                    self.assertTrue(lo < c["root_Hz"] < hi, c)
                    self.assertLess(abs(c["crossing_Hz"] / c["root_Hz"] - 1.0), 0.03, c)
            # The two coupled modes: the lower below both motions' own, the
            # higher above the range swept (and said so).
            modes = answer["mode_frequencies_Hz"]
            self.assertEqual(len(modes), 1, modes)
            self.assertLess(modes[0], curves["horizontal"]["root_Hz"])
            self.assertIn("1 of the two coupled modes between 8 and 12.5 Hz", done.stdout)
            # The coupling is the smaller term of the matrix, and every run
            # recorded the motion it was given.
            _, rows = read_table(os.path.join(out, "diseno-giro.csv"))
            for r in rows:
                kh, kr, khr = (float(r[k]) for k in ("Kh_re[N/m per m]", "Kr_re[N m per m]",
                                                     "Khr_re[N per m]"))
                self.assertLess(abs(khr) / math.sqrt(kh * kr), 0.2, r)
            footing = za.read_rigid_run(os.path.join(out, "giro_masa_4590_fr_12"))[3]
            self.assertEqual((footing.mass, footing.inertia, footing.height),
                             (4590.0, 6400.0, 0.75))
            self.assertIn("--motion=rocking", footing.options)

    def test_one_transient_pair_meets_the_harmonic_design(self):
        # The same design from one massless and one coupled run under a
        # pulse: the soil's impedance within 3 % and 3 degrees of the
        # harmonic runs' at every frequency, the resonance within 2 %, the
        # same verdict.
        with tempfile.TemporaryDirectory() as d:
            source = smallest_without_dead_load(d)
            tables, verdicts = {}, {}
            for method in ("harmonic", "transient"):
                out = os.path.join(d, method)
                done = run_design(source, "--mass", "20000", "--operating", "10", "--fr",
                                  "4,5,6,7,8,10", "--out", out, "--zapata", built_zapata(),
                                  "--jobs", "4", "--lang", "en", f"--method={method}")
                self.assertEqual(done.returncode, 0, done.stderr)
                tables[method] = read_table(os.path.join(out, "diseno.csv"))[1]
                verdicts[method] = [line for line in done.stdout.splitlines()
                                    if line.startswith("VERDICT")]
                self.assertNotIn("failed", done.stdout)
                if method == "transient":
                    self.assertEqual([n for n in sorted(os.listdir(out)) if n.startswith("masa")],
                                     ["masa_0_pulso", "masa_20000_pulso"])
                    self.assertIn("method: transient, one massless and one coupled run under "
                                  "a Ricker pulse of", done.stdout)
                    self.assertNotIn("zapata: warning: load:", done.stdout)
            self.assertEqual(verdicts["harmonic"], verdicts["transient"])
            # Each run of the pulse holds it as a history from t = 0, named
            # by its options with the digest its files record, and the
            # block's run stops as many periods after the pulse as a run of
            # the program's own pulse, which waits out the dead load's ramp,
            # would: 30000 steps sooner.
            out = os.path.join(d, "transient")
            for name in ("masa_0_pulso", "masa_20000_pulso", "bordes_masa_0_pulso"):
                with self.subTest(run=name):
                    with open(os.path.join(out, name, "carga.txt"), "rb") as f:
                        digest = hashlib.sha256(f.read()).hexdigest()[:32]
                    options = zr.read_footing(os.path.join(out, name, zr.FOOTING_FILE)).options
                    self.assertIn("--load-history=carga.txt", options)
                    self.assertIn("--load-history-sha256=" + digest, options)
                    self.assertFalse([o for o in options if o.startswith("--load=")], options)
            fc = zt.ricker_centre(4.0, 10.0)
            block = zr.read_footing(os.path.join(out, "masa_20000_pulso", zr.FOOTING_FILE))
            self.assertEqual(zr.run_steps(block.options),
                             zt.pulse_steps(float(f"{fc:.4g}"), 4.0) - 30000)
            roots = {}
            for method, rows in tables.items():
                fr = np.array([float(r["fr[Hz]"]) for r in rows])
                w = 2.0 * math.pi * fr
                roots[method] = (fr, np.array([float(r["K_re[N/m per m]"]) for r in rows])
                                 + 1j * w * np.array([float(r["c[N s/m per m]"]) for r in rows]))
            (fr, K_h), (fr_t, K_t) = roots["harmonic"], roots["transient"]
            np.testing.assert_array_equal(fr, fr_t)
            ratio = K_t / K_h
            self.assertLess(np.abs(np.abs(ratio) - 1.0).max(), 0.03, ratio)
            self.assertLess(np.abs(np.degrees(np.angle(ratio))).max(), 3.0, ratio)
            root_h, root_t = zd.resonance(fr, K_h, 20000.0), zd.resonance(fr, K_t, 20000.0)
            self.assertLess(abs(root_t / root_h - 1.0), 0.02, (root_t, root_h))
            # The grid error stands beside the transient K as beside the
            # harmonic one, from the same slopes of nearly the same K.
            for h, t in zip(tables["harmonic"], tables["transient"]):
                self.assertNotEqual(t["grid_amp[%]"], "", t)
                self.assertAlmostEqual(float(t["grid_amp[%]"]), float(h["grid_amp[%]"]),
                                       delta=0.05 + 0.1 * float(h["grid_amp[%]"]))
            # The edge check: the massless pulse once more with the layer of
            # 11 cells, K's edge error measured at every frequency.
            out = os.path.join(d, "transient")
            check = os.path.join(out, "bordes_masa_0_pulso")
            with open(os.path.join(check, zr.RUN_ARGS)) as f:
                self.assertIn("--pml-cells=11\n", f.read())
            self.assertEqual([r["edge_measured[0/1]"] for r in tables["transient"]],
                             ["1"] * len(fr))
            self.assertEqual([r["steady[0/1]"] for r in tables["transient"]], ["1"] * len(fr))
            # A check run whose force is 10 % larger is an edge error of 10 %
            # (and the layer's own few tenths) at every frequency: no row is
            # trustworthy, and the design says so.
            path = os.path.join(check, zr.FOOTING_FILE)
            with open(path, "rb") as f:
                lines = f.read().split(b"\r\n")
            for k, line in enumerate(lines):
                words = line.split()
                if len(words) == 5 and re.fullmatch(rb"[0-9.]+", words[0]):
                    lines[k] = line[:-15] + f"{float(words[4]) * 1.1:15.7E}".encode()
            with open(path, "wb") as f:
                f.write(b"\r\n".join(lines))
            done = run_design(source, "--mass", "20000", "--operating", "10", "--fr",
                              "4,5,6,7,8,10", "--out", out, "--lang", "en",
                              "--method=transient", "--collect-only")
            self.assertEqual(done.returncode, 0, done.stderr)
            rows = read_table(os.path.join(out, "diseno.csv"))[1]
            for r in rows:
                self.assertAlmostEqual(float(r["edge_amp[%]"]), 10.0, delta=1.0)
                self.assertEqual(r["steady[0/1]"], "0")
            self.assertRegex(done.stdout, r"edge error of K \(a layer half as thick again, "
                             r"measured at 6 of 6 frequencies\): up to (9|10)\.\d %")

    def test_peak_response_to_a_half_sine_blow_meets_a_mass_on_a_spring_and_dashpot(self):
        # A blow of 60 kN/m for 20 ms on a block of 20 t per metre on the
        # coarse example: the peak displacement and velocity of the block
        # against those of the mass on the spring and dashpot that the
        # soil's impedance at the block's resonance makes (the impedance from
        # a transient design). The soil's damping grows with the frequency
        # the blow holds above the resonance, so the single oscillator is
        # held to 5 % on the displacement and 10 % on the velocity.
        source = os.path.join(REPO, "examples", "faja-3m-malla-gruesa.txt")
        mass, td, q, t0 = 20000.0, 0.02, 20000.0, 0.35
        with tempfile.TemporaryDirectory() as d:
            blow = os.path.join(d, "golpe.txt")
            with open(blow, "w") as f:
                f.write("# a half-sine blow\n")
                for n in range(round(t0 * 1e5), round((t0 + td) * 1e5) + 1):
                    f.write(f"{n / 1e5:.5f} {q * math.sin(math.pi * (n / 1e5 - t0) / td):.9g}\n")
            done = run_design(source, "--mass", "20000", "--operating", "10", "--fr", "2:12:1",
                              "--method=transient", "--out", os.path.join(d, "k"),
                              "--zapata", built_zapata(), "--lang", "en")
            self.assertEqual(done.returncode, 0, done.stderr)
            _, rows = read_table(os.path.join(d, "k", "diseno.csv"))
            fr = np.array([float(r["fr[Hz]"]) for r in rows])
            K = np.array([float(r["K_re[N/m per m]"]) for r in rows]) + 2j * math.pi * fr * np.array(
                [float(r["c[N s/m per m]"]) for r in rows])
            f_r = zd.resonance(fr, K, mass)
            K_r = complex(np.interp(f_r, fr, K.real), np.interp(f_r, fr, K.imag))
            k, c = K_r.real, K_r.imag / (2 * math.pi * f_r)
            out = os.path.join(d, "r")
            done = run_design(source, "--mass", "20000", "--load-history", blow, "--out", out,
                              "--zapata", built_zapata(), "--lang", "en",
                              "--max-velocity", "20")
            self.assertEqual(done.returncode, 0, done.stderr)
            width = 3.0  # 2 nB dx of the coarse example
            t = np.linspace(0.0, 0.5, 50001)
            u, v = half_sine_response(t, mass, k, c, q * width, td)
            with open(os.path.join(out, "respuesta.csv")) as f:
                lines = [line for line in f if not line.startswith("#")]
            self.assertEqual(lines[0], "t[s],F[N/m],u[mm],v[mm/s]\n")
            table = np.loadtxt(lines[1:], delimiter=",")
            self.assertAlmostEqual(table[:, 1].max(), q * width, delta=1e-3 * q * width)
            found = {}
            for name, unit in (("displacement", "mm"), ("velocity", "mm/s")):
                m = re.search(rf"peak {name} of the block: ([-\d.e+]+) {unit}.* at t = "
                              rf"([\d.]+) s", done.stdout)
                self.assertIsNotNone(m, done.stdout)
                found[name] = (float(m.group(1)) * 1e-3, float(m.group(2)) - t0)
            self.assertLess(abs(found["displacement"][0] / u.max() - 1.0), 0.05,
                            (found, u.max()))
            self.assertLess(abs(found["velocity"][0] / v.max() - 1.0), 0.10, (found, v.max()))
            self.assertLess(abs(found["displacement"][1] - t[u.argmax()]), 0.005)
            self.assertLess(abs(found["velocity"][1] - t[v.argmax()]), 0.005)
            # Above the 20 mm/s asked: the verdict fails, and says by what.
            self.assertTrue(done.stdout.startswith("1/1 done"), done.stdout)
            self.assertIn("VERDICT: FAILS\n  - peak velocity ", done.stdout)
            self.assertIn("exceeds the limit 20 mm/s", done.stdout)
            record = zr.read_history(os.path.join(out, "respuesta", zr.HISTORY_FILE)).options
            self.assertIn("--load-history=carga.txt", record)


def half_sine_response(t, m, k, c, F0, td):
    """The displacement and velocity of a mass m on a spring k and dashpot c
    (underdamped) at rest, under F0 sin(pi t / td) for 0 <= t <= td and
    nothing after: Duhamel's integral in closed form, the sines written as
    exponentials (x = -F0 / (4 m wd) sum s r J over both signs of the
    damped frequency and of the load's, J = int_0^min(t, td) exp(a (t - s))
    exp(i b s) ds)."""
    wn = math.sqrt(k / m)
    zeta = c / (2.0 * math.sqrt(k * m))
    wd = wn * math.sqrt(1.0 - zeta ** 2)
    x = np.zeros(t.shape, dtype=complex)
    v = np.zeros(t.shape, dtype=complex)
    for s in (1, -1):
        a = -zeta * wn + 1j * s * wd
        for r in (1, -1):
            b = r * math.pi / td
            J = np.exp(a * t) * (np.exp((1j * b - a) * np.minimum(t, td)) - 1.0) / (1j * b - a)
            x += s * r * J
            v += s * r * (a * J + np.where(t <= td, np.exp(1j * b * t), 0.0))
    scale = -F0 / (4.0 * m * wd)
    return (scale * x).real, (scale * v).real


class HalfSineTest(unittest.TestCase):
    def test_closed_form_against_small_steps(self):
        # The closed form against the equation of motion stepped at 1e-6 s
        # (symplectic Euler), and its static limit: a blow much longer than
        # the period gives F0 / k at its middle.
        m, k, c, F0, td = 1000.0, 4.0e6, 2.0e4, 1.0e4, 0.02
        t = np.arange(0, 60001) * 1e-6
        u, v = half_sine_response(t, m, k, c, F0, td)
        x = w = 0.0
        xs, ws = [], []
        for tn in t:
            xs.append(x)
            ws.append(w)
            force = F0 * math.sin(math.pi * tn / td) if tn <= td else 0.0
            w += (force - c * w - k * x) / m * 1e-6
            x += w * 1e-6
        np.testing.assert_allclose(u, xs, atol=2e-4 * np.abs(u).max())
        np.testing.assert_allclose(v, ws, atol=2e-4 * np.abs(v).max())
        slow = np.array([5.0])
        self.assertAlmostEqual(half_sine_response(slow, m, k, c, F0, 10.0)[0][0] * k / F0,
                               1.0, places=2)


if __name__ == "__main__":
    unittest.main()
