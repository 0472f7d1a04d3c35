"""zapata-sweep --vary NAME=LIST: the lists, the runs they make (their
directories and answers), and a real two-by-two sweep over E_1 and fr on
the smallest grid."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

from test_sweep import ANSWERS, REPO, TOOL, built_zapata, plan, read_table, sweep  # noqa: E402
from zapata import arguments  # noqa: E402

SMALLEST = os.path.join(REPO, "examples", "malla-minima.txt")


class VaryListTest(unittest.TestCase):
    def test_accepted(self):
        cases = [
            ((["E_1=1e8,5e7"], None), [("E_1", ["50000000", "100000000"])]),
            # In the order of the answers whatever the order given, fr (--fr)
            # last.
            ((["Q0=1:2", "B=2.5"], "4"),
             [("B", ["2.5"]), ("Q0", ["1", "2"]), ("fr", ["4"])]),
            ((["fr=2:4"], None), [("fr", ["2", "3", "4"])]),
            # Poisson's ratio may be negative; only fr must be positive.
            ((["v_1=-0.5:0:0.25"], None), [("v_1", ["-0.5", "-0.25", "0"])]),
        ]
        for (items, fr), expected in cases:
            with self.subTest(items=items, fr=fr):
                self.assertEqual(plan.parse_vary(items, fr, False), expected)

    def test_refused(self):
        cases = [
            ((["G=1"], None, False), "NAME one of B, H_1"),
            ((["E_1"], None, False), "NAME=LIST"),
            ((["E_1=1", "E_1=2"], None, False), "E_1 is given twice"),
            ((["fr=1"], "2", False), "fr is given twice"),
            ((["Qe=1"], "2", True), "--rotating sets Qe"),
            ((["fr=0,1"], None, False), "must be positive"),
            ((["E_1=nan"], None, False), "not a finite number"),
            (([], None, False), "--fr"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                with self.assertRaisesRegex(arguments.ArgumentError, message):
                    plan.parse_vary(*args)


class VaryPlanTest(unittest.TestCase):
    def test_one_run_for_each_combination(self):
        original = b"".join(a + b"\r\n" for a in ANSWERS)
        varied = plan.parse_vary(["E_1=1e8,5e7", "v_1=0.3"], "2,4", False)
        runs = plan.plan_runs(original, varied, "out")
        self.assertEqual([os.path.basename(r.run_dir) for r in runs], [
            "E_1_50000000_v_1_0.3_fr_2", "E_1_50000000_v_1_0.3_fr_4",
            "E_1_100000000_v_1_0.3_fr_2", "E_1_100000000_v_1_0.3_fr_4"])
        self.assertEqual(runs[3].label, "E_1 = 100000000, v_1 = 0.3, fr = 4")
        answers = runs[3].input.split(b"\r\n")
        self.assertEqual([answers[5], answers[6], answers[11]],
                         [b"100000000", b"0.3", b"4"])
        # The other ten answers are the input's own.
        for k in set(range(13)) - {5, 6, 11}:
            self.assertEqual(answers[k], ANSWERS[k])

    def test_without_fr_the_input_s_frequency(self):
        original = b"".join(a + b"\n" for a in ANSWERS)  # fr = 10
        runs = plan.plan_runs(original, plan.parse_vary(["B=2,3"], None, False),
                               "out")
        self.assertEqual([(os.path.basename(r.run_dir), r.fr) for r in runs],
                         [("B_2", "10"), ("B_3", "10")])


def run_sweep(*args, cwd):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True,
                          text=True, encoding="latin-1", cwd=cwd, timeout=600)


@unittest.skipUnless(built_zapata(), "zapata is not built: set ZAPATA_EXE or "
                     "build build/release/zapata for the sweep over E_1 and fr")
class RealVarySweepTest(unittest.TestCase):
    def test_two_by_two_over_E_1_and_fr(self):
        with tempfile.TemporaryDirectory() as tmp:
            # The damping bands: the stiffness of the box doubles with E_1.
            done = run_sweep(SMALLEST, "--fr", "5,10", "--vary", "E_1=5e7,1e8",
                             "--out", "vary", "--zapata", built_zapata(),
                             "--boundary", "damping", cwd=tmp)
            self.assertEqual(done.returncode, 0, done.stderr)
            _, rows = read_table(os.path.join(tmp, "vary", "sweep.csv"))
            self.assertEqual([(r["E_1[N/m2]"], r["fr[Hz]"]) for r in rows],
                             [("50000000", "5"), ("50000000", "10"),
                              ("100000000", "5"), ("100000000", "10")])
            for case in ("50000000", "100000000"):
                self.assertTrue(os.path.isfile(
                    os.path.join(tmp, "vary", f"sweep_E_1_{case}.png")))
            # Each case's rows are those of a plain sweep of the input with
            # that E_1 written into it.
            with open(SMALLEST, "rb") as f:
                stiffer = f.read().replace(b"5e7", b"1e8")
            with open(os.path.join(tmp, "stiffer.txt"), "wb") as f:
                f.write(stiffer)
            for source, out, e1 in ((SMALLEST, "soft", "50000000"),
                                    ("stiffer.txt", "stiff", "100000000")):
                plain = run_sweep(source, "--fr", "5,10", "--out", out,
                                  "--zapata", built_zapata(), "--boundary",
                                  "damping", cwd=tmp)
                self.assertEqual(plain.returncode, 0, plain.stderr)
                _, expected = read_table(os.path.join(tmp, out, "sweep.csv"))
                got = [{k: v for k, v in r.items() if k != "E_1[N/m2]"}
                       for r in rows if r["E_1[N/m2]"] == e1]
                self.assertEqual(got, expected)
            # Stratum 1 (H_1 = 3 m under a strip of B = 2.5 m) carries the
            # footing: twice its modulus about doubles the dynamic stiffness.
            k = {(r["E_1[N/m2]"], r["fr[Hz]"]): float(r["K_re[N/m per m]"])
                 for r in rows}
            for fr in ("5", "10"):
                ratio = k[("100000000", fr)] / k[("50000000", fr)]
                self.assertTrue(1.8 < ratio < 2.2, ratio)


if __name__ == "__main__":
    unittest.main()
