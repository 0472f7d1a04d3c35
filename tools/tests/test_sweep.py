"""zapata-sweep: the frequency list, the edited input, the runs in parallel
with a stand-in program of known response, and one real sweep of two
frequencies on the smallest grid the program accepts."""

import cmath
import csv
import decimal
import importlib.util
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
REPO = os.path.dirname(TOOLS)
TOOL = os.path.join(TOOLS, "zapata-sweep")
sys.path.insert(0, TOOLS)
sys.path.insert(0, HERE)

import handmade  # noqa: E402
from zapata import results as zr  # noqa: E402

from zapata import arguments, plan  # noqa: E402
from zapata.commands import sweep  # noqa: E402

HAVE_MATPLOTLIB = importlib.util.find_spec("matplotlib") is not None

# The thirteen answers of the hand-made run (handmade.PARAMS), whose echo
# the stand-in's histories hold.
ANSWERS = [b"2", b"1.5", b"0.5", b"0.5", b"1800", b"5e7", b"0.3", b"2000",
           b"1e8", b"0.25", b"5000", b"10", b"50000"]


def run_sweep(*args, env=None):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True,
                          text=True, encoding="utf-8", errors="replace", env=env,
                          timeout=600)


def run_damped_sweep(*args, env=None):
    """A sweep with the damping bands, whose runs are of the program's
    100001 steps, as the stand-in's histories are."""
    return run_sweep(*args, "--boundary", "damping", env=env)


class FrequencyListTest(unittest.TestCase):
    def test_accepted(self):
        cases = [
            ("2:40:2", [str(f) for f in range(2, 41, 2)]),
            ("0.5:1.5:0.5", ["0.5", "1", "1.5"]),
            # Exact decimals: ten steps of 0.1 reach 2 without drifting past it.
            ("1:2:0.1", ["1", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7",
                         "1.8", "1.9", "2"]),
            ("15", ["15"]),
            ("3:5", ["3", "4", "5"]),
            ("40,2.5,10:20:5", ["2.5", "10", "15", "20", "40"]),
            ("1e1", ["10"]),
        ]
        for text, expected in cases:
            with self.subTest(text):
                self.assertEqual(plan.parse_frequencies(text), expected)

    def test_refused(self):
        for text in ["2:1", "1:2:0", "1:2:-1", "abc", "0", "-5", "1:2:3:4",
                     "2,2", "nan", "1:inf:1"]:
            with self.subTest(text):
                with self.assertRaises(arguments.ArgumentError):
                    plan.parse_frequencies(text)


class ReplaceFrequencyTest(unittest.TestCase):
    def test_twelfth_answer_replaced_blank_lines_not_counted(self):
        lines = ANSWERS[:3] + [b"", b"  \t"] + ANSWERS[3:]
        data = b"".join(line + b"\r\n" for line in lines)
        edited = plan.replace_frequency(data, "7.5").split(b"\r\n")
        expected = lines[:13] + [b"7.5"] + lines[14:] + [b""]
        self.assertEqual(edited, expected)

    def test_last_line_without_ending(self):
        data = b"\n".join(ANSWERS[:12])
        self.assertEqual(plan.replace_frequency(data, "3").split(b"\n")[11], b"3")

    def test_too_few_answers(self):
        with self.assertRaisesRegex(plan.SweepError, "11 answers"):
            plan.replace_frequency(b"\n".join(ANSWERS[:11]) + b"\n", "3")


class ErrorLineTest(unittest.TestCase):
    def test_the_fatal_line_and_its_explanation_without_warnings(self):
        with tempfile.TemporaryDirectory() as run_dir:
            with open(os.path.join(run_dir, "stderr.txt"), "w") as f:
                f.write("zapata: warning: steady state: only 2 periods\n"
                        "zapata: severe (59): list-directed I/O syntax error, unit -4, "
                        "file CONIN$\n"
                        "zapata: answer 12 (fr, frequency of the oscillating load, Hz): "
                        "the text read, 'x', is not a number\n")
            self.assertEqual(
                zr.stderr_line(run_dir),
                "zapata: severe (59): list-directed I/O syntax error, unit -4, file CONIN$; "
                "zapata: answer 12 (fr, frequency of the oscillating load, Hz): the text "
                "read, 'x', is not a number")


class AnswerValueTest(unittest.TestCase):
    """The input's Qe and fr as --rotating and --operating read them: the
    forms the dialogue accepts, or None where a plain number is not given."""

    def test_forms(self):
        cases = [
            (b"5000", "5000"), (b"  2.5D3  rest", "2.5E+3"), (b"3*0.25", "0.25"),
            (b"2.5+3", "2.5E+3"), (b".5e1,", "5"), (b"-7q-1", "-0.7"),
            (b",", None), (b"/", None), (b"inf", None), (b"3*", None),
        ]
        for text, expected in cases:
            with self.subTest(text):
                data = b"\n".join(ANSWERS[:10] + [text, b"10"]) + b"\n"
                value = plan.answer_value(data, 11)
                if expected is None:
                    self.assertIsNone(value)
                else:
                    self.assertEqual(value, decimal.Decimal(expected))

    def test_rotating_load_text(self):
        ten = decimal.Decimal(10)
        self.assertEqual(plan.rotating_load(decimal.Decimal(5000), ten, "12"), "7200")
        self.assertEqual(plan.rotating_load(decimal.Decimal(5000), ten, "2.5"), "312.5")
        self.assertEqual(plan.rotating_load(decimal.Decimal(1), decimal.Decimal(3), "1"),
                         "0.111111111")


class FindZapataTest(unittest.TestCase):
    def test_given_path_must_be_executable(self):
        with tempfile.NamedTemporaryFile() as f:
            with self.assertRaisesRegex(plan.SweepError, "not an executable"):
                plan.find_zapata(f.name)

    def test_given_path_wins(self):
        self.assertEqual(plan.find_zapata("/bin/sh"), "/bin/sh")


W_OF = {fr: 2.0 * math.pi * fr for fr in (2.0, 4.0, 5.0, 10.0)}


def standin_history(fr, U=1.0e-5, lag_deg=45.0):
    """The history of a run at `fr` whose displacement under the centre is
    U cos(w t - lag) and whose row-41 stress is 800 cos(w t)."""
    w = 2.0 * math.pi * fr
    lag = math.radians(lag_deg)
    return handmade.synthetic_history(
        lambda t: -w * U * math.sin(w * t - lag),
        lambda t: 800.0 * math.cos(w * t), fr=fr)


def read_table(path):
    """(comment lines, rows as dictionaries) of a sweep.csv."""
    with open(path, newline="") as f:
        text = f.read().splitlines()
    comments = [ln for ln in text if ln.startswith("#")]
    rows = list(csv.DictReader(ln for ln in text if not ln.startswith("#")))
    return comments, rows


class EdgeErrorTest(unittest.TestCase):
    """A stand-in whose answer moves with its absorbing layer: the check runs
    (a layer of 15 cells on the hand-made grid, against the 10 zapata
    chooses there) at 10, 14 and 18 Hz, and the rows between taking the
    larger neighbour's error; a row beyond 5 % or 5 degrees is not steady."""

    # fr: (amplitude of the check run against the run, its extra lag in degrees)
    MOVES = {10: (1.004, 0.0), 14: (1.08, 0.0), 18: (1.0, 6.0)}

    def test_edge_error_beside_each_row_and_flagged(self):
        with tempfile.TemporaryDirectory() as tmp:
            for fr in (10, 12, 14, 16, 18):
                handmade.write(os.path.join(tmp, f"history-{fr}.txt"),
                               standin_history(float(fr)))
                amp, lag = self.MOVES.get(fr, (1.5, 30.0))  # never asked for
                handmade.write(os.path.join(tmp, f"history-{fr}-wide.txt"),
                               standin_history(float(fr), 1.0e-5 * amp, 45.0 + lag))
            fake = os.path.join(tmp, "fake-zapata")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\n"
                        "fr=$(sed -n 12p)\n"
                        'case "$*" in *--pml-cells=15*) wide=-wide;; *) wide=;; esac\n'
                        f"cp '{tmp}'/history-$fr$wide.txt acelero2.txt\n"
                        "for a; do printf ' Opci\\363n de la orden: %s\\r\\n' \"$a\" "
                        ">> acelero2.txt; done\n")
            os.chmod(fake, 0o755)
            source = os.path.join(tmp, "input.txt")
            with open(source, "wb") as f:
                f.write(b"".join(a + b"\n" for a in ANSWERS))
            out = os.path.join(tmp, "out")
            done = run_sweep(source, "--fr", "10:18:2", "--out", out, "--zapata", fake,
                             "--steps", "100001", "--lang", "en")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(sorted(n for n in os.listdir(out) if n.startswith("bordes_")),
                             ["bordes_fr_10", "bordes_fr_14", "bordes_fr_18"])
            _, rows = read_table(os.path.join(out, "sweep.csv"))
            got = {r["fr[Hz]"]: (float(r["edge_amp[%]"]), float(r["edge_phase[deg]"]),
                                 r["edge_measured[0/1]"], r["steady[0/1]"]) for r in rows}
            self.assertEqual(list(got), ["10", "12", "14", "16", "18"])
            want = {"10": (0.4, 0.0, "1", "1"), "12": (8.0, 0.0, "0", "0"),
                    "14": (8.0, 0.0, "1", "0"), "16": (8.0, 6.0, "0", "0"),
                    "18": (0.0, 6.0, "1", "0")}
            for fr, (amp, phase, measured, steady) in want.items():
                self.assertAlmostEqual(got[fr][0], amp, delta=0.05, msg=fr)
                self.assertAlmostEqual(got[fr][1], phase, delta=0.05, msg=fr)
                self.assertEqual(got[fr][2:], (measured, steady), fr)
            self.assertIn("fr = 14 Hz not trustworthy: the edges move uz by 8.0 % and "
                          "0.0 degrees", done.stdout)
            self.assertIn("4 of 5 frequencies are not trustworthy for the edges",
                          done.stdout)

    def test_bad_spacing_refused_with_one_line_and_status_two(self):
        for value in ("-1", "two", "", "1.5"):
            with self.subTest(value):
                done = run_sweep(os.devnull, "--fr", "10", f"--edge-check={value}")
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, "")
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertTrue(done.stderr.startswith("zapata-sweep: error: --edge-check: "),
                                done.stderr)


class GridErrorTest(unittest.TestCase):
    """The grid error: the shift of frequency the grid makes of the soil's
    waves, times each row's slope to its neighbours; a row beyond 5 % or 5
    degrees is not trustworthy, and the summary says so."""

    @staticmethod
    def dispersion(fr, h, ro, E, v):
        """1 - sin(k h / 2) / (k h / 2) of the shear wave of the soil."""
        x = math.pi * fr * h / math.sqrt(E / (2.0 * (1.0 + v)) / ro)
        return 1.0 - math.sin(x) / x

    def test_the_shift_of_frequency_the_grid_makes(self):
        from zapata import edgecheck
        soft, slow = (1800.0, 5.0e7, 0.3), (2000.0, 2.0e7, 0.25)
        # (case, changed echo values, shift at 10 Hz)
        cases = (
            ("two strata: half a row of the 1.5 m stratum, and its shear wave", {},
             0.25 / 1.5 + self.dispersion(10.0, 0.5, *soft)),
            ("one soil: no interface", {"ro_2": 1800.0, "E_2": 5.0e7, "v_2": 0.3},
             self.dispersion(10.0, 0.5, *soft)),
            ("stratum 1 fills the grid", {"H_1": 14.0}, self.dispersion(10.0, 0.5, *soft)),
            ("the slower stratum below", {"E_2": 2.0e7},
             0.25 / 1.5 + self.dispersion(10.0, 0.5, *slow)),
            ("the larger spacing", {"dx": 1.0}, 0.25 / 1.5 + self.dispersion(10.0, 1.0, *soft)),
        )
        for name, changes, want in cases:
            with self.subTest(name):
                params = dict(handmade.PARAMS, **changes)
                self.assertAlmostEqual(edgecheck.grid_shift(params, 10.0), want, places=12)
        self.assertIsNone(edgecheck.grid_shift(dict(handmade.PARAMS, E_1=0.0), 10.0))

    def test_slopes_to_the_neighbours(self):
        from zapata import edgecheck
        params = dict(handmade.PARAMS, dx=0.1, dz=0.1)  # a shift of some 3.4 %
        frs = [10.0, 12.0, 14.0, 16.0]
        step = 1.3 * cmath.exp(-1j * math.radians(10.0))
        values = [1.0, 1.0, step, step]
        got = edgecheck.grid_errors(frs, values, params)
        rise = math.log(14.0 / 12.0)
        for k, (amplitude, phase) in enumerate(((0.0, 0.0),
                                                (math.log(1.3) / rise, 10.0 / rise),
                                                (math.log(1.3) / rise, 10.0 / rise),
                                                (0.0, 0.0))):
            shift = edgecheck.grid_shift(params, frs[k])
            self.assertAlmostEqual(got[k].amplitude_percent, 100.0 * shift * amplitude, places=9)
            self.assertAlmostEqual(got[k].phase_deg, shift * phase, places=9)
        self.assertEqual([e.within for e in got], [True, False, False, True])
        # Nothing to take a slope from: one row, or a neighbour not finite.
        self.assertEqual(edgecheck.grid_errors([10.0], [1.0], params), [None])
        got = edgecheck.grid_errors(frs[:3], [1.0, complex("nan"), 1.0], params)
        self.assertEqual(got, [None, None, None])

    def test_a_sharp_rise_flagged_in_the_table_and_the_summary(self):
        with tempfile.TemporaryDirectory() as tmp:
            for fr in (10, 12, 14, 16, 18):
                handmade.write(os.path.join(tmp, f"history-{fr}.txt"),
                               standin_history(float(fr), 1.3e-5 if fr >= 14 else 1.0e-5))
            fake = os.path.join(tmp, "fake-zapata")
            with open(fake, "w") as f:
                f.write("#!/bin/sh\n"
                        "fr=$(sed -n 12p)\n"
                        f"cp '{tmp}'/history-$fr.txt acelero2.txt\n"
                        "for a; do printf ' Opci\\363n de la orden: %s\\r\\n' \"$a\" "
                        ">> acelero2.txt; done\n")
            os.chmod(fake, 0o755)
            source = os.path.join(tmp, "input.txt")
            with open(source, "wb") as f:
                f.write(b"".join(a + b"\n" for a in ANSWERS))
            out = os.path.join(tmp, "out")
            done = run_sweep(source, "--fr", "10:18:2", "--out", out, "--zapata", fake,
                             "--steps", "100001", "--edge-check", "0", "--lang", "en")
            self.assertEqual(done.returncode, 0, done.stderr)
            _, rows = read_table(os.path.join(out, "sweep.csv"))
            got = {r["fr[Hz]"]: (float(r["grid_amp[%]"]), r["steady[0/1]"]) for r in rows}
            self.assertEqual({fr: steady for fr, (_, steady) in got.items()},
                             {"10": "1", "12": "0", "14": "0", "16": "1", "18": "1"})
            self.assertGreater(got["12"][0], 5.0)
            self.assertLess(got["16"][0], 0.01)
            self.assertIn("fr = 12 Hz not trustworthy: the grid may move uz by", done.stdout)
            self.assertIn("2 of 5 frequencies are not trustworthy for the grid", done.stdout)
            # The JSON beside the table holds the same.
            with open(os.path.join(out, "sweep.json"), encoding="utf-8") as f:
                answer = json.load(f)
            self.assertEqual([(r["grid_amp_percent"], r["steady"]) for r in answer["rows"]],
                             [(got[r["fr[Hz]"]][0], r["steady[0/1]"] == "1") for r in rows])


class StandInSweepTest(unittest.TestCase):
    """The runner with a stand-in program: fr = 3 fails with an error line,
    the others leave a time history of known response at their frequency."""

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name
        for fr in (2, 4, 5, 10):
            handmade.write(os.path.join(self.dir, f"history-{fr}.txt"),
                           standin_history(float(fr)))
        self.fake = os.path.join(self.dir, "fake-zapata")
        with open(self.fake, "w") as f:
            f.write("#!/bin/sh\n"
                    "fr=$(sed -n 12p)\n"
                    'if [ "$fr" = 3 ]; then\n'
                    "  echo 'zapata: severe (24): end-of-file during read, "
                    "unit -4, file CONIN$' >&2\n"
                    "  exit 24\n"
                    "fi\n"
                    f"cp '{self.dir}'/history-$fr.txt acelero2.txt\n"
                    # What the program records of its options.
                    "for a; do printf ' Opci\\363n de la orden: %s\\r\\n' \"$a\" "
                    ">> acelero2.txt; done\n"
                    # As zapata does, exit status 3 for a result that is not finite.
                    "if grep -q NaN acelero2.txt; then exit 3; fi\n")
        os.chmod(self.fake, 0o755)
        self.input = os.path.join(self.dir, "input.txt")
        with open(self.input, "wb") as f:
            f.write(b"".join(a + b"\n" for a in ANSWERS))
        self.out = os.path.join(self.dir, "out")

    def tearDown(self):
        self._tmp.cleanup()

    def path_without_parallel(self):
        """A PATH holding only what the stand-in and xargs need."""
        bin_dir = os.path.join(self.dir, "bin")
        os.mkdir(bin_dir)
        for tool in ("sh", "xargs", "sed", "cp", "grep"):
            os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
        return bin_dir

    def check_sweep(self, env):
        done = run_damped_sweep(self.input, "--fr", "2,3,4", "--jobs", "3",
                         "--out", self.out, "--zapata", self.fake, env=env)
        self.assertEqual(done.returncode, 1, done.stderr)
        # "k/N hecha (...)": the progress in the language asked, Spanish by default.
        progress = [ln.split(" ")[0] for ln in done.stdout.splitlines()
                    if " hecha (" in ln]
        self.assertEqual(progress, ["1/3", "2/3", "3/3"])
        self.assertIn("zapata-sweep: fr = 3: zapata: severe (24): end-of-file "
                      "during read, unit -4, file CONIN$", done.stderr)
        comments, rows = read_table(os.path.join(self.out, "sweep.csv"))
        self.assertEqual([r["fr[Hz]"] for r in rows], ["2", "4"])
        for row in rows:
            # 2 Hz holds 0.8 periods after the ramp, 4 Hz 1.6: neither steady.
            self.assertEqual(row["steady[0/1]"], "0")
            self.assertAlmostEqual(float(row["uz_amp[mm]"]), 0.01, places=6)
        with open(os.path.join(self.out, "fr_4", "input.txt"), "rb") as f:
            self.assertEqual(f.read().split(b"\n")[11], b"4")
        if HAVE_MATPLOTLIB:
            self.assertTrue(os.path.isfile(os.path.join(self.out, "sweep.png")))

    @unittest.skipUnless(shutil.which("parallel"), "GNU parallel not installed")
    def test_with_gnu_parallel(self):
        self.check_sweep(env=None)

    def test_with_xargs(self):
        self.check_sweep(env=dict(os.environ, PATH=self.path_without_parallel()))

    def test_table_its_units_comments_and_summary(self):
        done = run_damped_sweep(self.input, "--fr", "5,10", "--out", self.out,
                         "--zapata", self.fake, "--operating", "7.5", "--lang", "en")
        self.assertEqual(done.returncode, 0, done.stderr)
        comments, rows = read_table(os.path.join(self.out, "sweep.csv"))
        self.assertIn("# B = 2 m", comments)
        self.assertIn("# E_1 = 50000000 N/m2", comments)
        self.assertIn("# fr = 5 Hz (this run's; each row has its own)", comments)
        self.assertTrue(any("loaded width 2 nB dx = 2 m" in c and
                            "row 41 at depth 40 dz = 20 m" in c for c in comments))
        self.assertTrue(any("A BOX OF SOIL" in c for c in comments))
        self.assertEqual(len([c for c in comments if " = " in c
                              and c.split()[1] in handmade.PARAMS]), 16)
        for name in ("fr[Hz]", "uz_amp[mm]", "vz_amp[mm/s]", "uz_phase[deg]",
                     "Sz41_amp[N/m2]", "K_re[N/m per m]", "c[N s/m per m]",
                     "loss_angle[deg]", "steady[0/1]"):
            self.assertIn(name, rows[0])
        five, ten = rows
        # 5 Hz: 2 periods in the window, not steady; 10 Hz: 4 periods, steady.
        self.assertEqual((five["steady[0/1]"], ten["steady[0/1]"]), ("0", "1"))
        w = 2.0 * math.pi * 10.0
        self.assertAlmostEqual(float(ten["uz_amp[mm]"]), 0.01, places=7)
        self.assertAlmostEqual(float(ten["vz_amp[mm/s]"]), 0.01 * w, places=5)
        self.assertAlmostEqual(float(ten["uz_phase[deg]"]), -45.0, places=1)
        self.assertAlmostEqual(float(ten["Sz41_amp[N/m2]"]), 800.0, places=1)
        # F = 5000 N/m2 over 2 m, u = 1e-5 m lagging 45 deg.
        K = 1.0e4 / 1.0e-5
        self.assertAlmostEqual(float(ten["K_re[N/m per m]"]) / (K / math.sqrt(2)),
                               1.0, places=4)
        self.assertAlmostEqual(float(ten["c[N s/m per m]"]) / (K / math.sqrt(2) / w),
                               1.0, places=4)
        self.assertAlmostEqual(float(ten["loss_angle[deg]"]), 45.0, places=1)
        summary = done.stdout
        self.assertIn("fr = 5 Hz not steady: the window holds 2.0 periods", summary)
        self.assertNotIn("fr = 10 Hz not steady", summary)
        self.assertIn("operating frequency 7.5 Hz (interpolated between 5 and "
                      "10 Hz): uz = 0.01 mm", summary)
        # The JSON beside the table holds its rows, keyed by name and unit.
        with open(os.path.join(self.out, "sweep.json"), encoding="utf-8") as f:
            answer = json.load(f)
        self.assertEqual(len(answer["rows"]), 2)
        for csv_row, json_row in zip(rows, answer["rows"]):
            self.assertEqual(json_row["steady"], csv_row["steady[0/1]"] == "1")
            for header, key in (("fr[Hz]", "fr_Hz"), ("uz_amp[mm]", "uz_amp_mm"),
                                ("vz_amp[mm/s]", "vz_amp_mm_per_s"),
                                ("K_re[N/m per m]", "K_re_N_per_m_per_m"),
                                ("c[N s/m per m]", "c_N_s_per_m_per_m"),
                                ("Vz_halves[%]", "Vz_halves_percent")):
                self.assertEqual(json_row[key], float(csv_row[header]), key)
            self.assertEqual(json_row["zone"], csv_row["zone"])
        self.assertEqual(answer["parameters"]["E_1_N_per_m2"], 5.0e7)
        self.assertEqual(answer["options"]["tool"]["operating_Hz"], 7.5)
        self.assertEqual(answer["options"]["program"], ["--boundary=damping"])
        self.assertIn("fr = 5 Hz not steady: the window holds 2.0 periods, fewer than 4",
                      answer["summary"])

    def test_non_finite_run_is_a_failure(self):
        lines = standin_history(10.0)
        at = lines.index(next(ln for ln in lines[3:] if ln.startswith(
            handmade.real(70001.0))))
        lines[at] = lines[at][:45] + handmade.NAN + lines[at][60:]
        handmade.write(os.path.join(self.dir, "history-10.txt"), lines)
        done = run_damped_sweep(self.input, "--fr", "5,10", "--out", self.out,
                         "--zapata", self.fake)
        self.assertEqual(done.returncode, 1)
        self.assertRegex(done.stderr, r"fr = 10: .*acelero2.txt: not finite "
                                      r"from step 70001 on \(Vz\(nD,1\) = nan\)")
        _, rows = read_table(os.path.join(self.out, "sweep.csv"))
        self.assertEqual([r["fr[Hz]"] for r in rows], ["5"])

    def test_rotating_machine_load_grows_with_the_square_of_fr(self):
        done = run_damped_sweep(self.input, "--fr", "5,4", "--out", self.out,
                         "--prepare-only", "--rotating")
        self.assertEqual(done.returncode, 0, done.stderr)
        # Qe = 5000 at the input's fr = 10: 1250 at 5 Hz, 800 at 4 Hz.
        for fr, qe in (("5", b"1250"), ("4", b"800")):
            with open(os.path.join(self.out, f"fr_{fr}", "input.txt"), "rb") as f:
                answers = f.read().split(b"\n")
            self.assertEqual((answers[10], answers[11]), (qe, fr.encode()))

    def test_prepared_here_run_elsewhere_collected_here(self):
        common = [self.input, "--fr", "2,3", "--out", self.out]
        done = run_damped_sweep(*common, "--prepare-only", "--zapata", "/nonexistent")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(self.out, "runs.txt")) as f:
            self.assertEqual(f.read(), "fr_2\nfr_3\n")
        self.assertFalse(os.path.exists(os.path.join(self.out, "fr_2", "acelero2.txt")))
        # What the two runs leave on the other host.
        shutil.copy(os.path.join(self.dir, "history-2.txt"),
                    os.path.join(self.out, "fr_2", "acelero2.txt"))
        handmade.add_options(os.path.join(self.out, "fr_2"), ["--boundary=damping"],
                             files=("acelero2.txt",))
        with open(os.path.join(self.out, "fr_3", "stderr.txt"), "w") as f:
            f.write("zapata: severe (41): insufficient virtual memory\n")
        done = run_damped_sweep(*common, "--collect-only")
        self.assertEqual(done.returncode, 1)
        self.assertIn("fr = 3: zapata: severe (41): insufficient virtual memory",
                      done.stderr)
        _, rows = read_table(os.path.join(self.out, "sweep.csv"))
        self.assertEqual([r["fr[Hz]"] for r in rows], ["2"])

    def test_collect_refuses_directories_of_another_input(self):
        common = ["--fr", "2,4", "--out", self.out]
        run_damped_sweep(self.input, *common, "--prepare-only")
        for fr in ("2", "4"):
            shutil.copy(os.path.join(self.dir, f"history-{fr}.txt"),
                        os.path.join(self.out, f"fr_{fr}", "acelero2.txt"))
        other = os.path.join(self.dir, "other.txt")
        with open(other, "wb") as f:
            f.write(b"".join(a + b"\n" for a in [b"3"] + ANSWERS[1:]))
        cases = [
            ("another input", [other, *common], "fr_2/input.txt differs"),
            ("the same input as a rotating machine",
             [self.input, *common, "--rotating"], "fr_2/input.txt differs"),
            ("a frequency never prepared", [self.input, "--fr", "2,6", "--out",
                                            self.out], "fr_6/input.txt: not prepared"),
        ]
        for name, args, fragment in cases:
            with self.subTest(name):
                done = run_damped_sweep(*args, "--collect-only")
                self.assertEqual(done.returncode, 1)
                self.assertIn(fragment, done.stderr)
                self.assertIn("nothing collected", done.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.out, "sweep.csv")))


def built_zapata():
    """ZAPATA_EXE, else zapata on PATH, else the release build."""
    for candidate in (os.environ.get("ZAPATA_EXE"), shutil.which("zapata"),
                      os.path.join(REPO, "build", "release", "zapata")):
        if candidate and os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return None


@unittest.skipUnless(built_zapata(),
                     "zapata is not built: set ZAPATA_EXE or build "
                     "build/release/zapata to run the real sweep")
class RealSweepTest(unittest.TestCase):
    def test_four_frequencies_on_the_smallest_grid(self):
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(REPO, "examples", "malla-minima.txt")
            params = {"B": 2.5, "Lx": 25.0, "Lz": 17.5, "dx": 1.0, "dz": 0.4375}
            grid = zr.grid_of(params)
            self.assertEqual((grid.nx, grid.nz, grid.nB), (26, 41, 1))
            out = os.path.join(tmp, "out")
            done = run_sweep(source, "--fr", "5,10,20,40", "--jobs", "4",
                             "--out", out, "--zapata", built_zapata(), "--rotating")
            self.assertEqual(done.returncode, 0, done.stderr)
            _, rows = read_table(os.path.join(out, "sweep.csv"))
            self.assertEqual([r["fr[Hz]"] for r in rows], ["5", "10", "20", "40"])
            # The summary in the language asked, Spanish by default, the
            # program's warnings too.
            self.assertIn("frecuencia de operaci\u00f3n 10 Hz: uz = ", done.stdout)
            self.assertIn("zapata: aviso: ancho cargado: la faja carga 2 nB = 2 columnas",
                          done.stdout)
            self.assertNotIn("zapata: warning:", done.stdout)
            for row in rows:
                fr = float(row["fr[Hz]"])
                history = zr.read_history(
                    os.path.join(out, f"fr_{row['fr[Hz]']}", zr.HISTORY_FILE))
                # The program saw the frequency and, as a rotating machine,
                # the load 5000 (f / 10)^2 the sweep gave it.
                self.assertEqual(history.params["fr"], fr)
                self.assertEqual(history.params["Qe"], 5000.0 * (fr / 10.0) ** 2)
                self.assertEqual(float(row["Qe[N/m2]"]), history.params["Qe"])
                # Two loaded columns of 1 m carry the force per metre.
                self.assertAlmostEqual(float(row["F[N/m]"]) / (2.0 * history.params["Qe"]),
                                       1.0, places=5)
                # The absorbing layer's runs hold 8 periods after the ramp;
                # on cells of 1 m the grid error leaves 10, 20 and 40 Hz
                # (10.3, 5.2 and 2.6 cells a shear wavelength, the last two
                # of which the program warns of) untrustworthy, and the row
                # says so.
                grid_ok = (float(row["grid_amp[%]"]) <= 5.0
                           and float(row["grid_phase[deg]"]) <= 5.0)
                self.assertEqual(row["steady[0/1]"], "1" if grid_ok else "0")
                self.assertEqual(grid_ok, fr < 10.0, row)
                # Six digits each in the table.
                self.assertAlmostEqual(
                    float(row["uz_amp[mm]"]) / (float(row["vz_amp[mm/s]"]) / (2 * math.pi * fr)),
                    1.0, places=5)
            # The soil is linear: at 40 Hz, under the load of the rotating
            # machine (16 times Qe) and under Qe itself, the stiffness and the
            # damping come out the same although the dead load's settlement
            # drifts through both windows.
            plain = os.path.join(tmp, "plain")
            done = run_sweep(source, "--fr", "40", "--out", plain,
                             "--zapata", built_zapata())
            self.assertEqual(done.returncode, 0, done.stderr)
            _, (single,) = read_table(os.path.join(plain, "sweep.csv"))
            self.assertEqual(float(single["Qe[N/m2]"]) * 16, float(rows[-1]["Qe[N/m2]"]))
            w = 2 * math.pi * 40.0

            def K(row):
                return complex(float(row["K_re[N/m per m]"]),
                               float(row["c[N s/m per m]"]) * w)

            # Radiation damping; the sign of Re K at 40 Hz is the soil's.
            self.assertGreater(K(single).imag, 0.0)
            self.assertLess(abs(K(rows[-1]) - K(single)) / abs(K(single)), 0.01)

    def test_one_pulse_answers_for_the_frequencies_of_its_band(self):
        # The transient method on the coarse example (100 x 85): one run
        # without dead load under a pulse whose band holds 6 to 24 Hz, the
        # response of each frequency within 3 % and 3 degrees of its
        # harmonic run's, the rotating machine's load at each.
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(REPO, "examples", "faja-3m-malla-gruesa.txt")
            tables = {}
            for method in ("harmonic", "transient"):
                out = os.path.join(tmp, method)
                done = run_sweep(source, "--fr", "6,12,24", "--jobs", "4", "--out", out,
                                 "--zapata", built_zapata(), "--rotating",
                                 f"--method={method}")
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertNotIn("failed", done.stdout)
                tables[method] = read_table(os.path.join(out, "sweep.csv"))[1]
            runs = [n for n in os.listdir(os.path.join(tmp, "transient")) if n.startswith("pulso")]
            self.assertEqual(len(runs), 1, runs)
            # The pulse once more with a layer of 15 cells (the chosen 10 half
            # as thick again): the edge error at every frequency, within the
            # tolerance on this grid.
            with open(os.path.join(tmp, "transient", "bordes_" + runs[0], zr.RUN_ARGS)) as f:
                self.assertIn("--pml-cells=15\n", f.read())
            # The coarse grid (0.3 by 0.25 m, 10 rows of the 2.5 m stratum)
            # leaves 12 and 24 Hz to the grid error (a shift of 5 to 6.4 %
            # on an octave's slope), the same in both methods.
            for t, h in zip(tables["transient"], tables["harmonic"]):
                self.assertEqual(t["edge_measured[0/1]"], "1")
                self.assertLess(float(t["edge_amp[%]"]), 5.0)
                grid_ok = float(t["grid_amp[%]"]) <= 5.0 and float(t["grid_phase[deg]"]) <= 5.0
                self.assertEqual(t["steady[0/1]"], "1" if grid_ok else "0", t)
                self.assertEqual(grid_ok, t["fr[Hz]"] == "6", t)
                self.assertEqual(h["steady[0/1]"], t["steady[0/1]"], h)
            history = zr.read_history(os.path.join(tmp, "transient", runs[0], zr.HISTORY_FILE))
            self.assertEqual(history.params["Q0"], 0.0)
            self.assertIn("--load-history=carga.txt", history.options)
            with open(os.path.join(tmp, "transient", runs[0], "carga.txt"), "rb") as f:
                self.assertEqual(f.readline(), b"# Ricker pulse of " +
                                 runs[0][len("pulso_"):].encode() + b" Hz, peak 8000 N/m2, "
                                 b"from t = 0\n")
            for h, t in zip(tables["harmonic"], tables["transient"]):
                with self.subTest(fr=h["fr[Hz]"]):
                    self.assertEqual((t["fr[Hz]"], t["Qe[N/m2]"]), (h["fr[Hz]"], h["Qe[N/m2]"]))
                    ratio = float(t["uz_amp[mm]"]) / float(h["uz_amp[mm]"])
                    self.assertLess(abs(ratio - 1.0), 0.03)
                    self.assertLess(abs(float(t["uz_phase[deg]"]) - float(h["uz_phase[deg]"])),
                                    3.0)

    def test_a_response_that_has_not_died_out_is_refused(self):
        # On the smallest grid the absorbing layer of ten 1 m cells leaves a
        # slow ringing under the strip: after the pulse and more than three
        # periods of 5 Hz (the program's least run) a few ten-thousandths of
        # the response's energy are still there, and the sweep says so
        # rather than give curves several per cent off.
        with tempfile.TemporaryDirectory() as tmp:
            done = run_sweep(os.path.join(REPO, "examples", "malla-minima.txt"), "--fr",
                             "5,10,20,40", "--method=transient", "--out", tmp,
                             "--zapata", built_zapata())
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertRegex(done.stderr, r"pulse of 24\.69 Hz: .*acelero2\.txt: the response "
                             r"keeps \d\.\d+e-04 of its energy in the last 10 % of the record "
                             r"\(at most 1e-05\): it has not died out by 1 s; run more "
                             r"steps")
            done = run_sweep(os.path.join(REPO, "examples", "malla-minima.txt"), "--fr", "5",
                             "--vary", "E_1=5e7,1e8", "--method=transient", "--out", tmp,
                             "--zapata", built_zapata(), "--replace")
            # As the sweep's other refusals of its command line.
            self.assertEqual(done.returncode, 2, done.stderr)
            self.assertIn("--method=transient takes the frequencies of --fr alone",
                          done.stderr)

if __name__ == "__main__":
    unittest.main()


@unittest.skipUnless(built_zapata(),
                     "zapata is not built: set ZAPATA_EXE or build "
                     "build/release/zapata to compare the layer's width")
class ChosenWidthTest(unittest.TestCase):
    """The check runs' layer stands on the width zapata chooses: the tools'
    reckoning of it is the one the program records, on the smallest grid
    (10 cells), the typical one (20) and one whose strip is wider than the
    grid lets a layer be (nz - 2 rows)."""

    def test_the_tools_reckon_the_width_the_program_records(self):
        from zapata import edgecheck
        cases = [(os.path.join(REPO, "examples", "malla-minima.txt"), None, 10),
                 (os.path.join(REPO, "examples", "faja-2m-dos-estratos.txt"), None, 20),
                 (None, [b"3", b"1", b"0.05", b"0.5", b"1800", b"5e7", b"0.3", b"2000",
                         b"1e8", b"0.25", b"5000", b"10", b"50000"], 41)]
        for path, answers, cells in cases:
            with self.subTest(path or "B = 3 on dx = 0.05, dz = 0.5"):
                if path:
                    with open(path, "rb") as f:
                        data = f.read()
                else:
                    data = b"".join(a + b"\n" for a in answers)
                with tempfile.TemporaryDirectory() as d:
                    done = subprocess.run([built_zapata(), "--boundary=pml"], input=data,
                                          cwd=d, capture_output=True,
                                          env=dict(os.environ, OMP_NUM_THREADS="2"),
                                          timeout=600)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    history = zr.read_history(os.path.join(d, zr.HISTORY_FILE))
                recorded = zr.option_values(history.options)["pml-cells"]
                self.assertEqual(recorded, str(cells))
                self.assertEqual(edgecheck.chosen_pml_cells(history.params), cells)
                wider = edgecheck.check_pml_cells(history.params)
                if cells == 41:
                    self.assertIsNone(wider)  # 43 rows hold no wider layer
                else:
                    self.assertGreater(wider, cells)
