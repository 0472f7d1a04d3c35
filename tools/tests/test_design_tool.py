"""zapata-design: the design check on a sweep of a stand-in program whose
block answers a known impedance (its CSV, verdict and report), the files of
a rigid footing's run read and checked as one run, the refusal of bad
arguments, and one real design on the smallest grid, whose coupled runs'
resonance must meet the root of Re K = M w^2."""

import cmath
import csv
import importlib.util
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
REPO = os.path.dirname(TOOLS)
TOOL = os.path.join(TOOLS, "zapata-design")
sys.path.insert(0, TOOLS)
sys.path.insert(0, HERE)

import handmade  # noqa: E402
from zapata import analysis as za  # noqa: E402
from zapata import footing as zd  # noqa: E402
from zapata import results as zr  # noqa: E402
from test_sweep import ANSWERS, built_zapata  # noqa: E402

HAVE_MATPLOTLIB = importlib.util.find_spec("matplotlib") is not None

# The stand-in's soil: a spring and a dashpot per metre, constant with the
# frequency, so that K interpolated between the samples is K itself and the
# block of MASS resonates at exactly 15 Hz.
MASS = 10000.0
K_SPRING = MASS * (2.0 * math.pi * 15.0) ** 2
DASHPOT = 2.0e5
FREQUENCIES = (10, 12, 14, 16, 18, 20)
WIDTH = 2.0  # 2 nB dx of the hand-made run
FORCE = 5000.0 * WIDTH  # Qe times the width, N/m


def impedance(fr):
    return K_SPRING + 1j * 2.0 * math.pi * fr * DASHPOT


def block(fr, mass):
    """u / F of the block of `mass` on the stand-in's soil."""
    return 1.0 / (impedance(fr) - mass * (2.0 * math.pi * fr) ** 2)


def run_design(*args, env=None):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True,
                          text=True, encoding="latin-1", env=env, timeout=600)


def read_table(path):
    with open(path, newline="") as f:
        text = f.read().splitlines()
    comments = [ln for ln in text if ln.startswith("#")]
    return comments, list(csv.DictReader(ln for ln in text if not ln.startswith("#")))


def finite_lines(lines):
    return [ln.replace(handmade.NAN, handmade.fixed("-1.250000"))
            .replace(handmade.INF, handmade.fixed("30.00000")) for ln in lines]


def write_standin(directory):
    """A stand-in zapata that leaves, for the frequency of its input and the
    --mass of its options, the four result files of a rigid footing's run
    with the options it was given recorded after each echo."""
    for fr in FREQUENCIES:
        handmade.write(os.path.join(directory, f"history-{fr}.txt"),
                       handmade.synthetic_history(lambda t: 0.0, fr=float(fr)))
        for mass in (0.0, MASS):
            handmade.write(os.path.join(directory, f"footing-{mass:g}-{fr}.txt"),
                           handmade.synthetic_footing(block(fr, mass), mass, fr=float(fr)))
        echo = handmade.echo(fr=float(fr), Qe=5000.0, Q0=50000.0)
        for name, lines in (("settlement", handmade.SETTLEMENT_LINES),
                            ("points", handmade.POINTS_LINES)):
            handmade.write(os.path.join(directory, f"{name}-{fr}.txt"),
                           finite_lines(lines[:-len(echo)]) + echo)
    fake = os.path.join(directory, "fake-zapata")
    with open(fake, "w") as f:
        f.write("#!/bin/sh\n"
                "fr=$(sed -n 12p)\n"
                "mass=0\n"
                'for a; do case "$a" in --mass=*) mass=${a#--mass=};; esac; done\n'
                f"d='{directory}'\n"
                'cp "$d/history-$fr.txt" acelero2.txt\n'
                'cp "$d/footing-$mass-$fr.txt" zapataRigida.txt\n'
                'cp "$d/settlement-$fr.txt" asentamientosDominio.txt\n'
                'cp "$d/points-$fr.txt" puntosModelar.txt\n'
                "for file in asentamientosDominio.txt acelero2.txt puntosModelar.txt "
                "zapataRigida.txt; do\n"
                "  for a; do printf ' Opci\\363n de la orden: %s\\r\\n' \"$a\" >> $file; done\n"
                "done\n")
    os.chmod(fake, 0o755)
    return fake


class StandInDesignTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory()
        cls.dir = cls._tmp.name
        cls.fake = write_standin(cls.dir)
        cls.input = os.path.join(cls.dir, "input.txt")
        with open(cls.input, "wb") as f:
            f.write(b"".join(a + b"\n" for a in ANSWERS))
        # The runs do not change with the operating frequency or the limits:
        # made once, collected again for each case in a copy.
        cls.made = cls.design(cls, "shared", "--operating", "12")

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def copy(self, name):
        shutil.copytree(os.path.join(self.dir, "shared"), os.path.join(self.dir, name))

    def design(self, out, *extra):
        return run_design(self.input, "--mass", f"{MASS:g}", "--fr",
                          ",".join(str(f) for f in FREQUENCIES), "--steps", "100001",
                          "--out", os.path.join(self.dir, out), "--zapata", self.fake,
                          "--jobs", "4", *extra)

    def test_curves_and_verdicts(self):
        # The resonance lies at 15 Hz exactly; 16 Hz is 6.7 % above it.
        cases = [
            # name, options, verdict, fragment of the verdict
            ("too close to the resonance", ["--operating", "16"], "VERDICT: FAILS",
             "is 6.7 % from the resonance (15 Hz), less than the 20 % asked: short by "
             "13.3 points"),
            ("a smaller separation asked", ["--operating", "16", "--separation", "5"],
             "VERDICT: PASSES", "6.7 % above the resonance (5 % asked)"),
            ("far enough, under a velocity limit exceeded",
             ["--operating", "19", "--max-velocity", "2"], "VERDICT: FAILS",
             "exceeds the limit 2 mm/s by"),
            ("outside the frequencies swept", ["--operating", "25"], "VERDICT: FAILS",
             "the operating frequency 25 Hz lies outside the swept range 10 to 20 Hz"),
        ]
        self.copy("verdicts")
        said = {}
        for name, extra, verdict, fragment in cases:
            with self.subTest(name):
                done = self.design("verdicts", "--lang", "en", "--collect-only", *extra)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.splitlines()[0], verdict)
                self.assertIn(fragment, done.stdout)
                comments, rows = read_table(os.path.join(self.dir, "verdicts", "diseno.csv"))
                self.assertIn(f"# {verdict}", comments)
                said[extra[1]] = done.stdout
        operating = 19.0
        u = FORCE * block(operating, MASS)
        v = 2.0 * math.pi * operating * abs(u)
        self.assertIn(f"from K - M w^2: u = {abs(u) * 1e3:.4g} mm, v = {v * 1e3:.4g} mm/s; "
                      f"zone on the severity chart: {za.severity_zone(v)}", said["19"])
        self.assertIn("velocity amplitude "f"{v * 1e3:.4g} mm/s exceeds the limit 2 mm/s by "
                      f"{100 * (v * 1e3 / 2 - 1):.0f} %", said["19"])

    def test_the_table_of_the_curves(self):
        done = self.made
        self.assertEqual(done.returncode, 0, done.stderr)
        comments, rows = read_table(os.path.join(self.dir, "shared", "diseno.csv"))
        self.assertIn("# operating frequency 12 Hz; resonance (root of Re K = M w^2) 15 Hz, "
                      "separation -20.00 %", comments)
        self.assertIn("# E_1 = 50000000 N/m2", comments)
        self.assertTrue(any("static stiffness of the model's box" in c and "k = 1e+08" in c
                            for c in comments), comments)
        self.assertTrue(any("k -> 0" in c for c in comments))
        self.assertEqual([r["fr[Hz]"] for r in rows], [str(f) for f in FREQUENCIES])
        for row in rows:
            fr = float(row["fr[Hz]"])
            with self.subTest(fr=fr):
                u = FORCE * block(fr, MASS)
                self.assertAlmostEqual(float(row["K_re[N/m per m]"]) / K_SPRING, 1.0, places=5)
                self.assertAlmostEqual(float(row["c[N s/m per m]"]) / DASHPOT, 1.0, places=4)
                self.assertAlmostEqual(float(row["u_coupled_amp[mm]"]) / (abs(u) * 1e3), 1.0,
                                       places=5)
                self.assertAlmostEqual(float(row["u_coupled_phase[deg]"]),
                                       math.degrees(cmath.phase(u)) % -360.0, places=1)
                self.assertAlmostEqual(float(row["amp_difference[%]"]), 0.0, places=3)
                self.assertEqual(row["steady[0/1]"], "1")
        if shutil.which("pdftotext") and HAVE_MATPLOTLIB:
            pdf = os.path.join(self.dir, "shared", "informe-diseno.pdf")
            first = subprocess.run(["pdftotext", "-l", "1", "-layout", pdf, "-"],
                                   capture_output=True, text=True).stdout
            self.assertIn("VEREDICTO: CUMPLE", first)
            self.assertIn("20.0 % por debajo de la resonancia", first)
            self.assertIn("la rigidez est\u00e1tica es una propiedad de la caja", first)
            pages = subprocess.run(["pdftotext", pdf, "-"], capture_output=True,
                                   text=True).stdout.count("\f")
            self.assertEqual(pages, 2)  # the verdict with the figure, the numbers

    def test_a_run_of_another_mass_is_refused(self):
        # A massless run's file replaced by the coupled one's: the collect
        # names it and leaves the frequency out.
        out = os.path.join(self.dir, "mixed")
        self.copy("mixed")
        shutil.copy(os.path.join(out, f"masa_{MASS:g}_fr_12", "zapataRigida.txt"),
                    os.path.join(out, "masa_0_fr_12", "zapataRigida.txt"))
        done = self.design("mixed", "--operating", "12", "--collect-only")
        self.assertEqual(done.returncode, 1)
        self.assertIn("M = 0, fr = 12: ", done.stderr)
        self.assertIn("zapataRigida.txt: not from the run of acelero2.txt", done.stderr)
        _, rows = read_table(os.path.join(out, "diseno.csv"))
        self.assertNotIn("12", [r["fr[Hz]"] for r in rows])


class FootingFileTest(unittest.TestCase):
    def test_refused(self):
        lines = handmade.synthetic_footing(1e-8, 0.0, steps=201)
        cases = [
            ("cut short", lines[:-3], "truncated"),
            ("another header", [handmade.text("nt Desplazamiento")] + lines[1:],
             "line 1: expected the header"),
            ("a record lost", lines[:3] + lines[4:], "the records are not in order"),
            ("a record of four fields", lines[:2] + [lines[2][:60]] + lines[3:],
             "expected 5 real field(s)"),
        ]
        for name, content, fragment in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                path = handmade.write(os.path.join(d, zr.FOOTING_FILE), content)
                with self.assertRaisesRegex(zr.ResultFileError, re.escape(fragment)):
                    zr.read_footing(path)

    def test_read(self):
        with tempfile.TemporaryDirectory() as d:
            path = handmade.write(os.path.join(d, zr.FOOTING_FILE),
                                  handmade.synthetic_footing(1e-8, 1500.0, steps=201))
            footing = zr.read_footing(path)
        self.assertEqual(list(footing.nt), list(range(1, 202, 20)))
        self.assertEqual((footing.mass, footing.width), (1500.0, 2.0))
        self.assertEqual(footing.params["Q0"], 50000.0)
        self.assertAlmostEqual(footing.force[-1], 201 / 30000 * 50000 * 2, places=3)


class BadArgumentsTest(unittest.TestCase):
    def test_refused_in_one_line_with_status_2(self):
        with tempfile.TemporaryDirectory() as d:
            answers = os.path.join(d, "input.txt")
            with open(answers, "wb") as f:
                f.write(b"".join(a + b"\n" for a in ANSWERS))
            given = [answers, "--out", os.path.join(d, "out")]
            cases = [
                ("M < 0", ["--mass=-1", "--operating", "10"], "--mass"),
                ("M zero", ["--mass", "0", "--operating", "10"], "must be positive"),
                ("M not a number", ["--mass", "nan", "--operating", "10"], "--mass"),
                ("M text", ["--mass", "abc", "--operating", "10"], "not a number"),
                ("M empty", ["--mass=", "--operating", "10"], "--mass"),
                ("M beyond any real", ["--mass", "1e400", "--operating", "10"],
                 "beyond single precision"),
                ("M a list", ["--mass", "1,2", "--operating", "10"], "one value"),
                ("no M", ["--operating", "10"], "--mass"),
                ("no operating frequency", ["--mass", "1000"], "--operating"),
                ("operating frequency 0", ["--mass", "1000", "--operating", "0"],
                 "must be positive"),
                ("frequencies backwards", ["--mass", "1000", "--operating", "10",
                                           "--fr", "8:4"], "runs backwards"),
                ("no jobs", ["--mass", "1000", "--operating", "10", "--jobs", "0"],
                 "'0' is out of range (1 to"),
                ("two runners", ["--mass", "1000", "--operating", "10", "--slurm",
                                 "--hosts", answers], "choose one"),
                ("the damping bands", ["--mass", "1000", "--operating", "10",
                                       "--boundary", "damping"], "absorbing layer"),
                ("an unknown option", ["--mass", "1000", "--operating", "10", "--bogus"],
                 "--bogus"),
                ("a negative limit", ["--mass", "1000", "--operating", "10",
                                      "--max-velocity=-3"], "--max-velocity"),
            ]
            for name, args, fragment in cases:
                with self.subTest(name):
                    done = run_design(*given, *args)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                    self.assertTrue(done.stderr.startswith("zapata-design: error: "),
                                    done.stderr)
                    self.assertIn(fragment, done.stderr)
                    self.assertFalse(os.path.exists(os.path.join(d, "out")))
            done = run_design(os.path.join(d, "none.txt"), "--mass", "1", "--operating", "1")
            self.assertEqual((done.returncode, len(done.stderr.splitlines())), (2, 1))
            self.assertIn("none.txt", done.stderr)


@unittest.skipUnless(built_zapata(), "zapata is not built: set ZAPATA_EXE or build "
                     "build/release/zapata to run the real design")
class RealDesignTest(unittest.TestCase):
    def test_the_coupled_runs_resonate_at_the_root_of_re_k_equal_m_w2(self):
        # The smallest grid (26 x 41, two loaded columns of 1 m) without its
        # dead load, whose creeping settlement would enter the fits: a block
        # of 20 t per metre resonates near 6.6 Hz.
        with open(os.path.join(REPO, "examples", "malla-minima.txt"), "rb") as f:
            answers = f.read().split(b"\n")
        answers[12] = b"0"
        with tempfile.TemporaryDirectory() as d:
            source = os.path.join(d, "input.txt")
            with open(source, "wb") as f:
                f.write(b"\n".join(answers))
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


if __name__ == "__main__":
    unittest.main()
