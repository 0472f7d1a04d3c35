"""zapata-sweep: the frequency list, the edited input, the runs in parallel
with a stand-in program of known response, and one real sweep of two
frequencies on the smallest grid the program accepts."""

import csv
import importlib.machinery
import importlib.util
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
import zapata_results as zr  # noqa: E402

_loader = importlib.machinery.SourceFileLoader("zapata_sweep", TOOL)
_spec = importlib.util.spec_from_loader("zapata_sweep", _loader)
sweep = importlib.util.module_from_spec(_spec)
_loader.exec_module(sweep)

HAVE_MATPLOTLIB = importlib.util.find_spec("matplotlib") is not None

# Thirteen answers with blank lines among them, CR LF ended.
ANSWERS = [b"2.5", b"3", b"1.0", b"0.4375", b"1800", b"5e7", b"0.3", b"2000",
           b"1e8", b"0.25", b"5000", b"10", b"50000"]


def run_sweep(*args, env=None):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True,
                          text=True, encoding="latin-1", env=env, timeout=600)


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
                self.assertEqual(sweep.parse_frequencies(text), expected)

    def test_refused(self):
        for text in ["2:1", "1:2:0", "1:2:-1", "abc", "0", "-5", "1:2:3:4",
                     "2,2", "nan", "1:inf:1"]:
            with self.subTest(text):
                with self.assertRaises(sweep.SweepError):
                    sweep.parse_frequencies(text)


class ReplaceFrequencyTest(unittest.TestCase):
    def test_twelfth_answer_replaced_blank_lines_not_counted(self):
        lines = ANSWERS[:3] + [b"", b"  \t"] + ANSWERS[3:]
        data = b"".join(line + b"\r\n" for line in lines)
        edited = sweep.replace_frequency(data, "7.5").split(b"\r\n")
        expected = lines[:13] + [b"7.5"] + lines[14:] + [b""]
        self.assertEqual(edited, expected)

    def test_last_line_without_ending(self):
        data = b"\n".join(ANSWERS[:12])
        self.assertEqual(sweep.replace_frequency(data, "3").split(b"\n")[11], b"3")

    def test_too_few_answers(self):
        with self.assertRaisesRegex(sweep.SweepError, "11 answers"):
            sweep.replace_frequency(b"\n".join(ANSWERS[:11]) + b"\n", "3")


class FindZapataTest(unittest.TestCase):
    def test_given_path_must_be_executable(self):
        with tempfile.NamedTemporaryFile() as f:
            with self.assertRaisesRegex(sweep.SweepError, "not an executable"):
                sweep.find_zapata(f.name)

    def test_given_path_wins(self):
        self.assertEqual(sweep.find_zapata("/bin/sh"), "/bin/sh")


def history_lines(vz_tail, sz_tail):
    """A complete acelero2.txt whose Vz(nD,1) and Sz(nD,41) alternate between
    the two texts of `vz_tail` and `sz_tail` after step 60000, with a larger
    swing before it that the amplitude must not see."""
    samples = []
    for k in range(5001):
        nt = 1 + 20 * k
        late = nt > zr.STEADY_AFTER_STEP
        vz = vz_tail[k % 2] if late else ("9.000000", "-9.000000")[k % 2]
        sz = sz_tail[k % 2] if late else ("9000.000", "-9000.000")[k % 2]
        samples += [handmade.ZERO * 3 + handmade.fixed(vz) + handmade.fixed(sz),
                    handmade.ZERO]
    return (handmade.HISTORY_HEADER + samples + handmade.HISTORY_TAIL
            + handmade.ECHO)


class StandInSweepTest(unittest.TestCase):
    """The runner with a stand-in program: fr = 3 fails with an error line,
    the others leave a time history of known amplitude."""

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name
        self.history = handmade.write(
            os.path.join(self.dir, "history.txt"),
            history_lines(("0.5000000", "-0.5000000"), ("1000.000", "3000.000")))
        self.fake = os.path.join(self.dir, "fake-zapata")
        with open(self.fake, "w") as f:
            f.write("#!/bin/sh\n"
                    "fr=$(sed -n 12p)\n"
                    'if [ "$fr" = 3 ]; then\n'
                    "  echo 'zapata: severe (24): end-of-file during read, "
                    "unit -4, file CONIN$' >&2\n"
                    "  exit 24\n"
                    "fi\n"
                    f"cp '{self.history}' acelero2.txt\n")
        os.chmod(self.fake, 0o755)
        self.input = os.path.join(self.dir, "input.txt")
        with open(self.input, "wb") as f:
            f.write(b"".join(a + b"\n" for a in ANSWERS))

    def tearDown(self):
        self._tmp.cleanup()

    def path_without_parallel(self):
        """A PATH holding only what the stand-in and xargs need."""
        bin_dir = os.path.join(self.dir, "bin")
        os.mkdir(bin_dir)
        for tool in ("sh", "xargs", "sed", "cp"):
            os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
        return bin_dir

    def check_sweep(self, env):
        out = os.path.join(self.dir, "out")
        done = run_sweep(self.input, "--fr", "2,3,4", "--jobs", "3",
                         "--out", out, "--zapata", self.fake, env=env)
        self.assertEqual(done.returncode, 1, done.stderr)
        progress = [ln.split(" ")[0] for ln in done.stdout.splitlines()
                    if " done " in ln]
        self.assertEqual(progress, ["1/3", "2/3", "3/3"])
        self.assertIn("zapata-sweep: fr = 3: zapata: severe (24): end-of-file "
                      "during read, unit -4, file CONIN$", done.stderr)
        with open(os.path.join(out, "sweep.csv"), newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], ["fr", "Vz_amp", "Sz41_amp", "uz_amp"])
        self.assertEqual([r[0] for r in rows[1:]], ["2", "4"])
        for fr, vz, sz, uz in rows[1:]:
            self.assertEqual(float(vz), 0.5)
            self.assertEqual(float(sz), 1000.0)
            self.assertAlmostEqual(float(uz) / (0.5 / (2.0 * math.pi * float(fr))),
                                   1.0, places=7)
        with open(os.path.join(out, "fr_4", "input.txt"), "rb") as f:
            self.assertEqual(f.read().split(b"\n")[11], b"4")
        if HAVE_MATPLOTLIB:
            self.assertTrue(os.path.isfile(os.path.join(out, "sweep.png")))

    def test_prepared_here_run_elsewhere_collected_here(self):
        out = os.path.join(self.dir, "out")
        common = [self.input, "--fr", "2,3", "--out", out]
        done = run_sweep(*common, "--prepare-only", "--zapata", "/nonexistent")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(out, "runs.txt")) as f:
            self.assertEqual(f.read(), "fr_2\nfr_3\n")
        self.assertFalse(os.path.exists(os.path.join(out, "fr_2", "acelero2.txt")))
        # What the two runs leave on the other host.
        shutil.copy(self.history, os.path.join(out, "fr_2", "acelero2.txt"))
        with open(os.path.join(out, "fr_3", "stderr.txt"), "w") as f:
            f.write("zapata: severe (41): insufficient virtual memory\n")
        done = run_sweep(*common, "--collect-only")
        self.assertEqual(done.returncode, 1)
        self.assertIn("fr = 3: zapata: severe (41): insufficient virtual memory",
                      done.stderr)
        with open(os.path.join(out, "sweep.csv"), newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[1:], [["2", "0.5", "1000", f"{0.5 / (4 * math.pi):.8g}"]])

    @unittest.skipUnless(shutil.which("parallel"), "GNU parallel not installed")
    def test_with_gnu_parallel(self):
        self.check_sweep(env=None)

    def test_with_xargs(self):
        self.check_sweep(env=dict(os.environ, PATH=self.path_without_parallel()))


def built_zapata():
    """ZAPATA_EXE, else zapata on PATH, else the release build."""
    for candidate in (os.environ.get("ZAPATA_EXE"), shutil.which("zapata"),
                      os.path.join(REPO, "build", "release", "zapata")):
        if candidate and os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return None


@unittest.skipUnless(built_zapata(),
                     "zapata is not built: set ZAPATA_EXE or build "
                     "build/release/zapata to run the real two-frequency sweep")
class RealSweepTest(unittest.TestCase):
    def test_two_frequencies_on_the_smallest_grid(self):
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(REPO, "examples", "malla-minima.txt")
            params = {"B": 2.5, "Lx": 25.0, "Lz": 17.5, "dx": 1.0, "dz": 0.4375}
            grid = zr.grid_of(params)
            self.assertEqual((grid.nx, grid.nz), (26, 41))
            out = os.path.join(tmp, "out")
            done = run_sweep(source, "--fr", "5,10", "--jobs", "2", "--out", out,
                             "--zapata", built_zapata())
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(out, "sweep.csv"), newline="") as f:
                rows = list(csv.DictReader(f))
            self.assertEqual([r["fr"] for r in rows], ["5", "10"])
            for row in rows:
                fr = float(row["fr"])
                history = zr.read_history(
                    os.path.join(out, f"fr_{row['fr']}", zr.HISTORY_FILE))
                # The program saw the frequency the sweep gave it.
                self.assertEqual(history.params["fr"], fr)
                late = history.nt > 60000
                vz = (history.Vz1[late].max() - history.Vz1[late].min()) / 2.0
                sz = (history.Sz41[late].max() - history.Sz41[late].min()) / 2.0
                self.assertGreater(vz, 0.0)
                self.assertAlmostEqual(float(row["Vz_amp"]) / vz, 1.0, places=7)
                self.assertAlmostEqual(float(row["Sz41_amp"]) / sz, 1.0, places=7)
                self.assertAlmostEqual(
                    float(row["uz_amp"]) / (vz / (2.0 * math.pi * fr)), 1.0, places=7)


if __name__ == "__main__":
    unittest.main()
