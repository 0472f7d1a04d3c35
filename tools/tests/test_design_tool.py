"""zapata-design: the design check on a sweep of a stand-in program whose
block answers a known impedance (its CSV, verdict and report), the files of
a rigid footing's run read and checked as one run, and the refusal of bad
arguments. The designs made of real runs are in test_design_runs."""

import cmath
import csv
import importlib.util
import json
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
from zapata import results as zr  # noqa: E402
from test_sweep import ANSWERS  # noqa: E402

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


def block(fr, mass, soil=1.0):
    """u / F of the block of `mass` on the stand-in's soil (its impedance
    times `soil`)."""
    return 1.0 / (impedance(fr) * soil - mass * (2.0 * math.pi * fr) ** 2)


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


def write_standin(directory, moves=None, frequencies=FREQUENCIES, sliding=None, soil=None):
    """A stand-in zapata that leaves, for the frequency of its input and the
    --mass and --motion of its options, the four result files of a rigid
    footing's run with the options it was given recorded after each echo.
    Given a layer (--pml-cells), the massless block's impedance is K times
    moves[fr] (1 where not given); the soil's impedance is K times soil[fr].
    With `sliding` (a SlidingStandIn) the horizontal and rocking runs answer
    its impedance matrix."""
    moves, soil = moves or {}, soil or {}
    for fr in frequencies:
        if sliding is not None:
            sliding.write(directory, fr)
        handmade.write(os.path.join(directory, f"history-{fr}.txt"),
                       handmade.synthetic_history(lambda t: 0.0, fr=float(fr)))
        for mass in (0.0, MASS):
            handmade.write(os.path.join(directory, f"footing-{mass:g}-{fr}.txt"),
                           handmade.synthetic_footing(block(fr, mass, soil.get(fr, 1.0)),
                                                      mass, fr=float(fr)))
        handmade.write(os.path.join(directory, f"footing-0-{fr}-wide.txt"),
                       handmade.synthetic_footing(1.0 / (impedance(fr) * moves.get(fr, 1.0)),
                                                  0.0, fr=float(fr)))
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
                "wide=\n"
                "motion=\n"
                'for a; do case "$a" in --mass=*) mass=${a#--mass=};; '
                '--pml-cells=*) wide=-wide;; --motion=*) motion=${a#--motion=}-;; esac; done\n'
                f"d='{directory}'\n"
                'cp "$d/history-$fr.txt" acelero2.txt\n'
                'cp "$d/footing-$motion$mass-$fr$wide.txt" zapataRigida.txt\n'
                'cp "$d/settlement-$fr.txt" asentamientosDominio.txt\n'
                'cp "$d/points-$fr.txt" puntosModelar.txt\n'
                "for file in asentamientosDominio.txt acelero2.txt puntosModelar.txt "
                "zapataRigida.txt; do\n"
                "  for a; do printf ' Opci\\363n de la orden: %s\\r\\n' \"$a\" >> $file; done\n"
                "done\n")
    os.chmod(fake, 0o755)
    return fake


class SlidingStandIn:
    """The stand-in's soil for sliding and rocking: an impedance matrix of
    springs and dashpots constant with the frequency (so that interpolated
    it is itself), whose block of MASS, J and H has its two coupled modes
    near 13.8 and 33 Hz."""
    J = 8000.0
    H = 0.8
    KH = MASS * (2.0 * math.pi * 17.0) ** 2
    KR = (J + MASS * H * H) * (2.0 * math.pi * 20.0) ** 2
    KHR = -0.05 * math.sqrt(KH * KR)
    CH, CR, CHR = 2.0e5, 1.0e5, 1.0e4
    FREQUENCIES = (10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40)

    def __init__(self, rocking_steps=None):
        # The rocking stiffness times rocking_steps[fr] where given.
        self.rocking_steps = rocking_steps or {}

    def matrix(self, fr):
        w = 2.0 * math.pi * fr
        KR = self.KR * self.rocking_steps.get(fr, 1.0)
        return np.array([[self.KH + 1j * w * self.CH, self.KHR + 1j * w * self.CHR],
                         [self.KHR + 1j * w * self.CHR, KR + 1j * w * self.CR]])

    def compliances(self, fr):
        """C_hh, C_hr, C_rr: the inverse of the matrix."""
        C = np.linalg.inv(self.matrix(fr))
        return C[0, 0], C[0, 1], C[1, 1]

    def modes(self):
        """The roots of det(Re K - w^2 M_b) = 0, a quadratic in w^2, Hz."""
        M, J, H = MASS, self.J, self.H
        b = self.KH * (J + M * H * H) + self.KR * M - 2.0 * self.KHR * M * H
        roots = np.roots([M * J, -b, self.KH * self.KR - self.KHR ** 2])
        return np.sqrt(np.sort(roots.real)) / (2.0 * math.pi)

    def response(self, fr, Fx, Ma, z):
        """(u, theta, u + z theta) of the block under Fx at the height z
        and the moment Ma."""
        M, J, H = MASS, self.J, self.H
        Mb = np.array([[M, M * H], [M * H, J + M * H * H]])
        u, theta = np.linalg.solve(self.matrix(fr) - (2.0 * math.pi * fr) ** 2 * Mb,
                                   [Fx, Ma + z * Fx])
        return u, theta, u + z * theta

    def write(self, directory, fr):
        C_hh, C_hr, C_rr = self.compliances(fr)
        w2 = (2.0 * math.pi * fr) ** 2
        for name, motion, C, coupling, mass, inertia in (
                ("horizontal-0", "horizontal", C_hh, C_hr, 0.0, 0.0),
                (f"horizontal-{MASS:g}", "horizontal", 1.0 / (1.0 / C_hh - MASS * w2), 0.0,
                 MASS, 0.0),
                ("rocking-0", "rocking", C_rr, 0.0, 0.0, 0.0),
                (f"rocking-{MASS:g}", "rocking", 1.0 / (1.0 / C_rr - self.J * w2), 0.0, MASS,
                 self.J)):
            lines = handmade.synthetic_motions_footing(
                motion, C, mass, fr=float(fr), coupling=coupling, inertia=inertia,
                height=self.H if inertia else 0.0)
            for wide in ("", "-wide"):
                handmade.write(os.path.join(directory, f"footing-{name}-{fr}{wide}.txt"), lines)


class SlidingRockingDesignTest(unittest.TestCase):
    """--motion on the stand-in whose block answers a known impedance
    matrix: the matrix, the two modes, the amplitudes at the machine's axis
    and the verdicts."""

    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory()
        cls.dir = cls._tmp.name
        cls.soil = SlidingStandIn()
        cls.fake = write_standin(cls.dir, frequencies=cls.soil.FREQUENCIES, sliding=cls.soil)
        cls.input = os.path.join(cls.dir, "input.txt")
        with open(cls.input, "wb") as f:
            f.write(b"".join(a + b"\n" for a in ANSWERS))
        cls.made = cls.design(cls, "shared", "--operating", "22", "--motion",
                              "horizontal,rocking")

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def design(self, out, *extra):
        return run_design(self.input, "--mass", f"{MASS:g}", "--inertia", f"{self.soil.J:g}",
                          "--height", f"{self.soil.H:g}", "--fr",
                          ",".join(str(f) for f in self.soil.FREQUENCIES), "--steps", "100001",
                          "--out", os.path.join(self.dir, out), "--zapata", self.fake,
                          "--jobs", "4", "--lang", "en", *extra)

    def test_the_impedance_matrix_and_the_modes(self):
        done = self.made
        self.assertEqual(done.returncode, 0, done.stderr)
        out = os.path.join(self.dir, "shared")
        self.assertEqual(sorted(n for n in os.listdir(out) if n.startswith("masa")), [])
        comments, rows = read_table(os.path.join(out, "diseno-giro.csv"))
        self.assertEqual([r["fr[Hz]"] for r in rows], [str(f) for f in self.soil.FREQUENCIES])
        s = self.soil
        for row in rows:
            fr = float(row["fr[Hz]"])
            with self.subTest(fr=fr):
                for column, value in (("Kh_re[N/m per m]", s.KH), ("ch[N s/m per m]", s.CH),
                                      ("Kr_re[N m per m]", s.KR), ("cr[N m s per m]", s.CR),
                                      ("Khr_re[N per m]", s.KHR), ("chr[N s per m]", s.CHR)):
                    self.assertAlmostEqual(float(row[column]) / value, 1.0, delta=2e-4,
                                           msg=column)
                self.assertEqual(row["steady[0/1]"], "1")
        modes = s.modes()
        for k, f in enumerate(modes):
            self.assertIn(f"mode {k + 1} (root of det(Re K - w^2 M_b) = 0): {f:.4g} Hz",
                          done.stdout)
        # The coupled runs answer their curves exactly.
        self.assertIn("coupled runs of the sliding block (M = 10000 kg/m) against "
                      "1 / (1 / C_hh - M w^2): up to 0.0", done.stdout)
        self.assertIn("coupled runs of the rocking block (J = 8000 kg m/m)", done.stdout)
        with open(os.path.join(out, "diseno.json"), encoding="utf-8") as f:
            whole = json.load(f)
        answer = whole["sliding_rocking"]
        # 22 Hz is 59 % above the first mode and 33 % below the second, and
        # without a force nothing moves: the pair passes.
        self.assertEqual(next(ln for ln in done.stdout.splitlines() if "done (" not in ln),
                         "VERDICT: PASSES")
        self.assertEqual(whole["verdict"], {"passes": True, "failures": [],
                                            "criterion": whole["verdict"]["criterion"]})
        self.assertEqual(whole["options"]["tool"]["motions"], ["horizontal", "rocking"])
        np.testing.assert_allclose(answer["mode_frequencies_Hz"], modes, rtol=1e-4)
        self.assertEqual(len(answer["coupled_runs"]), 2)

    def test_grid_error_of_a_motion_leaves_its_rows_untrustworthy(self):
        # The rocking stiffness 30 % larger at 25 Hz alone: 22, 25 and 28 Hz
        # have slopes of 1 / C_rr that the shift of the hand-made grid makes
        # far more than 5 %; the sliding's smooth rows stay trustworthy.
        with tempfile.TemporaryDirectory() as d:
            soil = SlidingStandIn(rocking_steps={25: 1.3})
            fake = write_standin(d, frequencies=soil.FREQUENCIES, sliding=soil)
            done = run_design(self.input, "--mass", f"{MASS:g}", "--inertia", f"{soil.J:g}",
                              "--height", f"{soil.H:g}", "--fr",
                              ",".join(str(f) for f in soil.FREQUENCIES), "--steps", "100001",
                              "--edge-check", "0", "--out", os.path.join(d, "out"),
                              "--zapata", fake, "--operating", "22", "--motion",
                              "horizontal,rocking", "--lang", "en")
            self.assertEqual(done.returncode, 0, done.stderr)
            _, rows = read_table(os.path.join(d, "out", "diseno-giro.csv"))
            untrusted = [r["fr[Hz]"] for r in rows if r["steady[0/1]"] == "0"]
            self.assertEqual(untrusted, ["22", "25", "28"])
            for r in rows:
                self.assertLess(float(r["grid_h_amp[%]"]), 5.0, r)
                if r["fr[Hz]"] in untrusted:
                    self.assertGreater(float(r["grid_r_amp[%]"]), 5.0, r)
            self.assertIn("NOT TRUSTWORTHY at fr = 22, 25, 28 Hz", done.stdout)
            self.assertRegex(done.stdout, r"grid error of 1 / C_rr: up to \d+\.\d %")

    def test_verdicts_and_the_amplitude_at_the_axis(self):
        s = self.soil
        low, high = s.modes()
        cases = [
            # name, options, verdict, fragment
            ("near the first mode", ["--operating", "12"], "VERDICT: FAILS",
             f"from the sliding and rocking mode 1 ({low:.3g} Hz), less than the 20 % asked"),
            ("near the second mode", ["--operating", "30"], "VERDICT: FAILS",
             f"from the sliding and rocking mode 2 ({high:.3g} Hz)"),
            ("between them, a small force", ["--operating", "22", "--force-horizontal", "100",
                                             "--axis-height", "1.5"],
             "VERDICT: PASSES", "at the machine's axis, 1.5 m up"),
            ("between them, a large force at a high axis",
             ["--operating", "22", "--force-horizontal", "20000", "--axis-height", "2"],
             "VERDICT: FAILS", "at the machine's axis, horizontally: velocity"),
            ("a moment alone over a displacement limit",
             ["--operating", "22", "--moment", "50000", "--max-displacement", "0.01"],
             "VERDICT: FAILS", "at the machine's axis, horizontally: displacement amplitude"),
            ("beyond the frequencies swept", ["--operating", "45"], "VERDICT: FAILS",
             "the operating frequency 45 Hz lies outside the swept range 10 to 40 Hz"),
        ]
        shutil.copytree(os.path.join(self.dir, "shared"), os.path.join(self.dir, "verdicts"))
        for name, extra, verdict, fragment in cases:
            with self.subTest(name):
                done = self.design("verdicts", "--collect-only", "--motion", "rocking", *extra)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.splitlines()[0], verdict)
                self.assertIn(fragment, done.stdout)
                comments, _ = read_table(os.path.join(self.dir, "verdicts", "diseno-giro.csv"))
                self.assertIn(f"# {verdict}", comments)
        # The amplitudes at 22 Hz of 20 kN/m at 2 m: the matrix solved here.
        u, theta, u_axis = s.response(22.0, 20000.0, 0.0, 2.0)
        done = self.design("verdicts", "--collect-only", "--motion", "rocking", "--operating",
                           "22", "--force-horizontal", "20000", "--axis-height", "2")
        v = 2.0 * math.pi * 22.0 * abs(u_axis)
        self.assertIn(f"the base slides u = {abs(u) * 1e3:.4g} mm", done.stdout)
        self.assertIn(f"turns {abs(theta) * 1e3:.4g} mrad", done.stdout)
        self.assertIn(f"u + z theta = {abs(u_axis) * 1e3:.4g} mm, v = {v * 1e3:.4g} mm/s; "
                      f"zone on the severity chart: {za.severity_zone(v)}", done.stdout)

    def test_prepared_runs_of_each_motion(self):
        # Only the rocking block's coupled run beside the massless runs of
        # both motions; each run told its motion and its block.
        out = os.path.join(self.dir, "prepared")
        done = self.design("prepared", "--operating", "22", "--motion", "rocking",
                           "--fr", "13,16", "--prepare-only")
        self.assertEqual(done.returncode, 0, done.stderr)
        names = sorted(n for n in os.listdir(out) if os.path.isdir(os.path.join(out, n)))
        self.assertEqual(names, ["bordes_giro_masa_0_fr_13", "bordes_giro_masa_0_fr_16",
                                 "bordes_horizontal_masa_0_fr_13",
                                 "bordes_horizontal_masa_0_fr_16", "giro_masa_0_fr_13",
                                 "giro_masa_0_fr_16", "giro_masa_10000_fr_13",
                                 "giro_masa_10000_fr_16", "horizontal_masa_0_fr_13",
                                 "horizontal_masa_0_fr_16"])
        with open(os.path.join(out, "giro_masa_10000_fr_13", "args.txt")) as f:
            options = f.read().split()
        self.assertIn("--motion=rocking", options)
        self.assertIn("--inertia=8000", options)
        self.assertIn("--height=0.8", options)
        with open(os.path.join(out, "horizontal_masa_0_fr_13", "args.txt")) as f:
            options = f.read().split()
        self.assertEqual([o for o in options if o.startswith(("--motion", "--mass",
                                                               "--inertia"))],
                         ["--motion=horizontal", "--mass=0"])

    def test_every_mode_with_the_vertical_one(self):
        # The vertical block of the stand-in resonates at 15 Hz, the first
        # coupled mode near 13.8: 13 Hz is too near both, and each mode's
        # failure is said as its own.
        out = os.path.join(self.dir, "all")
        done = self.design("all", "--operating", "13", "--motion",
                           "vertical,horizontal,rocking", "--edge-check", "0")
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        # The verdict first after the runs' progress.
        self.assertEqual(next(ln for ln in lines if "done (" not in ln), "VERDICT: FAILS")
        self.assertIn("  - vertical mode: the operating frequency is 13.3 % from the resonance",
                      done.stdout)
        self.assertIn("from the sliding and rocking mode 1", done.stdout)
        self.assertTrue(os.path.isdir(os.path.join(out, "masa_0_fr_13")))
        for name in ("diseno.csv", "diseno-giro.csv", "diseno.json"):
            self.assertTrue(os.path.exists(os.path.join(out, name)), name)
        if shutil.which("pdftotext") and HAVE_MATPLOTLIB:
            pdf = os.path.join(out, "informe-diseno.pdf")
            first = " ".join(subprocess.run(["pdftotext", "-l", "1", "-layout", pdf, "-"],
                                            capture_output=True, text=True).stdout.split())
            self.assertIn("VERDICT: FAILS", first)
            self.assertIn("from the sliding and rocking mode 1 (13.8 Hz)", first)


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
            ("a smaller separation asked, under a limit met",
             ["--operating", "16", "--separation", "5", "--max-velocity", "1000"],
             "VERDICT: PASSES", "6.7 % above the resonance (5 % asked)"),
            # Without a limit the default criterion judges: general machinery,
            # "good" or better; never a pass in a rough zone.
            ("far enough, but rough for general machinery", ["--operating", "19"],
             "VERDICT: FAILS", '" of the severity chart: the criterion of general '
             'machinery asks "good" or better, below 2.03 mm/s'),
            ("the class asked", ["--operating", "19", "--machine-class", "heavy"],
             "VERDICT: FAILS", 'heavy, rugged machinery asks "fair" or better, below '
             '4.06 mm/s'),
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
                said[extra[1]] = said.get(extra[1], "") + done.stdout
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
            first = " ".join(subprocess.run(["pdftotext", "-l", "1", "-layout", pdf, "-"],
                                            capture_output=True, text=True).stdout.split())
            self.assertIn("VEREDICTO: NO CUMPLE", first)
            self.assertIn("maquinaria general (--machine-class general)", first)
            self.assertIn("20.0 % por debajo de la resonancia", first)
            self.assertIn("la rigidez est\u00e1tica es una propiedad de la caja", first)
            # M g = 98 kN/m against Q0 W = 100 kN/m: within 5 %, no warning.
            self.assertNotIn("AVISO", first)
        # The JSON beside the table: its rows, the verdict and its criterion.
        with open(os.path.join(self.dir, "shared", "diseno.json"), encoding="utf-8") as f:
            answer = json.load(f)
        self.assertEqual(len(answer["rows"]), len(rows))
        for csv_row, json_row in zip(rows, answer["rows"]):
            for header, key in (("fr[Hz]", "fr_Hz"), ("K_re[N/m per m]", "K_re_N_per_m_per_m"),
                                ("u_coupled_amp[mm]", "u_coupled_amp_mm"),
                                ("v_coupled_amp[mm/s]", "v_coupled_amp_mm_per_s")):
                self.assertEqual(json_row[key], float(csv_row[header]), key)
            self.assertEqual(json_row["steady"], True)
        self.assertFalse(answer["verdict"]["passes"])
        self.assertEqual(answer["verdict"]["criterion"]["machine_class"], "general")
        self.assertAlmostEqual(answer["verdict"]["criterion"]["velocity_limit_mm_per_s"],
                               2.032)
        self.assertAlmostEqual(answer["results"]["resonance_Hz"], 15.0, places=6)
        self.assertEqual(answer["options"]["tool"]["mass_kg_per_m"], MASS)

    def test_the_machine_s_vertical_force_at_the_operating_frequency(self):
        # --force-vertical gives the force at the operating frequency in place
        # of Qe W at the input's fr.
        self.copy("force")
        done = self.design("force", "--lang", "en", "--operating", "19", "--collect-only",
                           "--force-vertical", "2000")
        self.assertEqual(done.returncode, 0, done.stderr)
        u = 2000.0 * block(19.0, MASS)
        self.assertIn(f"from K - M w^2: u = {abs(u) * 1e3:.4g} mm", done.stdout)
        self.assertIn("constant force 2000 N/m (--force-vertical)", done.stdout)
        _, rows = read_table(os.path.join(self.dir, "force", "diseno.csv"))
        self.assertEqual({row["F[N/m]"] for row in rows}, {"2000"})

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


class EdgeErrorDesignTest(unittest.TestCase):
    def test_edge_error_beside_k_and_the_verdict_says_what_it_spoils(self):
        # The check runs (a layer of 15 cells, the program's 10 on this grid)
        # at 10, 14, 18 and 20 Hz; at 14 Hz they find K 8 % larger, so 12 to
        # 16 Hz are not trustworthy, and the resonance (15 Hz) and the
        # operating frequency (12 Hz) stand on them.
        with tempfile.TemporaryDirectory() as d:
            fake = write_standin(d, {14: 1.08})
            answers = os.path.join(d, "input.txt")
            with open(answers, "wb") as f:
                f.write(b"".join(a + b"\n" for a in ANSWERS))
            done = run_design(answers, "--mass", f"{MASS:g}", "--operating", "12", "--fr",
                              ",".join(str(f) for f in FREQUENCIES), "--steps", "100001",
                              "--out", os.path.join(d, "out"), "--zapata", fake,
                              "--lang", "en")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(sorted(n for n in os.listdir(os.path.join(d, "out"))
                                    if n.startswith("bordes_")),
                             [f"bordes_masa_0_fr_{f}" for f in (10, 14, 18, 20)])
            _, rows = read_table(os.path.join(d, "out", "diseno.csv"))
            # The two layers' footing files are built by different sums of
            # the same impedance: their K agree to rounding, not bit for bit.
            got = {r["fr[Hz]"]: (round(float(r["edge_amp[%]"]), 9), r["edge_measured[0/1]"],
                                 r["steady[0/1]"])
                   for r in rows}
            self.assertEqual(got, {"10": (0, "1", "1"), "12": (8, "0", "0"),
                                   "14": (8, "1", "0"), "16": (8, "0", "0"),
                                   "18": (0, "1", "1"), "20": (0, "1", "1")})
            self.assertIn("NOT TRUSTWORTHY: the edges move K by more than 5 % or 5 degrees "
                          "at fr = 12, 14, 16 Hz", done.stdout)
            self.assertIn("the resonance lies among them", done.stdout)
            self.assertIn("the amplitudes at the operating frequency lie among them",
                          done.stdout)


class GridErrorDesignTest(unittest.TestCase):
    def test_grid_error_beside_k_and_the_verdict_says_what_it_spoils(self):
        # The soil's impedance 30 % larger at 14 Hz alone: the rows on either
        # side of that step (12, 14 and 16 Hz) have slopes that the shift
        # of the hand-made grid (a sixth of its 1.5 m stratum) makes far more
        # than 5 %; the resonance (15 Hz) and the operating frequency (12
        # Hz) stand on them. 10, 18 and 20 Hz have the smooth soil's slopes.
        with tempfile.TemporaryDirectory() as d:
            fake = write_standin(d, soil={14: 1.3})
            answers = os.path.join(d, "input.txt")
            with open(answers, "wb") as f:
                f.write(b"".join(a + b"\n" for a in ANSWERS))
            done = run_design(answers, "--mass", f"{MASS:g}", "--operating", "12", "--fr",
                              ",".join(str(f) for f in FREQUENCIES), "--steps", "100001",
                              "--edge-check", "0", "--out", os.path.join(d, "out"),
                              "--zapata", fake, "--lang", "en")
            self.assertEqual(done.returncode, 0, done.stderr)
            _, rows = read_table(os.path.join(d, "out", "diseno.csv"))
            got = {r["fr[Hz]"]: (float(r["grid_amp[%]"]), r["steady[0/1]"]) for r in rows}
            self.assertEqual({f: steady for f, (_, steady) in got.items()},
                             {"10": "1", "12": "0", "14": "0", "16": "0", "18": "1",
                              "20": "1"})
            for f in ("12", "14", "16"):
                self.assertGreater(got[f][0], 20.0, f)
            self.assertIn("NOT TRUSTWORTHY: the grid may move K by more than 5 % or 5 "
                          "degrees at fr = 12, 14, 16 Hz", done.stdout)
            self.assertIn("the resonance lies among them", done.stdout)
            self.assertIn("not trustworthy (grid)", done.stdout)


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
            block = ["--inertia=500", "--height=1"]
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
                ("a negative edge check", ["--mass", "1000", "--operating", "10",
                                           "--edge-check=-2"], "--edge-check"),
                ("an edge check in words", ["--mass", "1000", "--operating", "10",
                                            "--edge-check", "half"], "--edge-check"),
                ("a study wider than one pulse", ["--mass", "1000", "--operating", "10",
                                                  "--fr", "1,30", "--method=transient"],
                 "wider than one pulse holds"),
                ("an unknown method", ["--mass", "1000", "--operating", "10",
                                       "--method=modal"], "--method"),
                ("a load history and an operating frequency",
                 ["--mass", "1000", "--operating", "10", "--load-history", answers],
                 "not with --operating"),
                ("a load history and a built-in load",
                 ["--mass", "1000", "--load-history", answers, "--load=pulse:20"],
                 "not allowed with argument"),
                ("a built-in load of no shape", ["--mass", "1000", "--load=harmonic"],
                 "--load takes pulse:FC or chirp:F1:F2"),
                ("a load history that cannot be read",
                 ["--mass", "1000", "--load-history", os.path.join(d, "none.txt")],
                 "none.txt"),
                ("a motion that does not exist", ["--mass", "1000", "--operating", "10",
                                                  "--motion=vertical,sliding"],
                 "--motion: 'sliding' is not one of vertical, horizontal, rocking"),
                ("a motion twice", ["--mass", "1000", "--operating", "10",
                                    "--motion=rocking,rocking", *block], "given twice"),
                ("a negative inertia", ["--mass", "1000", "--operating", "10",
                                        "--motion=rocking", "--inertia=-5", "--height=1"],
                 "--inertia"),
                ("a negative height", ["--mass", "1000", "--operating", "10",
                                       "--motion=horizontal", "--inertia=500", "--height=-1"],
                 "--height"),
                ("a negative axis", ["--mass", "1000", "--operating", "10", "--motion=rocking",
                                     *block, "--axis-height=-0.5"], "--axis-height"),
                ("a negative horizontal force", ["--mass", "1000", "--operating", "10",
                                                 "--motion=rocking", *block,
                                                 "--force-horizontal=-3"], "--force-horizontal"),
                ("a moment in words", ["--mass", "1000", "--operating", "10",
                                       "--motion=rocking", *block, "--moment=big"], "--moment"),
                ("rocking without the inertia", ["--mass", "1000", "--operating", "10",
                                                 "--motion=rocking", "--height=1"],
                 "the block's --inertia is needed"),
                ("the inertia without sliding or rocking",
                 ["--mass", "1000", "--operating", "10", "--inertia=500"],
                 "--inertia is for the sliding and rocking"),
                ("the vertical force without the vertical mode",
                 ["--mass", "1000", "--operating", "10", "--motion=rocking", *block,
                  "--force-vertical=100"], "--force-vertical is the vertical mode's"),
                ("rocking by the transient method",
                 ["--mass", "1000", "--operating", "10", "--fr", "8,12", "--motion=rocking",
                  *block, "--method=transient"], "--method=transient checks the vertical mode"),
                ("rocking under a load history",
                 ["--mass", "1000", "--load=pulse:20", "--motion=rocking", *block],
                 "not with --motion"),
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


if __name__ == "__main__":
    unittest.main()
