"""Every numeric option of every tool given the numbers a user, a script or
an adversary can type: each is one line 'TOOL: error: ...' on stderr and
exit status 2, before anything is written; never a traceback, never a
hang (each process runs under a time limit)."""

import concurrent.futures
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
REPO = os.path.dirname(TOOLS)
INPUT = os.path.join(REPO, "examples", "malla-minima.txt")

# The extremes of a real, and of a whole number.
REALS = ["1e999999999", "-1e999999999", "1e400", "1e-999999999", "1e-400", "nan", "inf",
         "-inf", "", "abc", "1e5e5", "9" * 5000]
COUNTS = ["1e999999999", "99999999999999999999", "1e9", "1.5", "nan", "inf", "", "abc",
          "-5", "0"]
# What a positive real may not be either.
NOT_POSITIVE = ["0", "-0", "-1"]

# (tool, the arguments before the option, option, values). The arguments
# make a command line that the option alone spoils.
SWEEP = ("zapata-sweep", [INPUT, "--fr", "10", "--prepare-only"])
DESIGN = ("zapata-design", [INPUT, "--mass", "1000", "--operating", "10", "--prepare-only"])
VALIDATE = ("zapata-validate", ["strip", "--zapata", sys.executable])
PLOT = ("zapata-plot", ["RUN_DIR"])
REPORT = ("zapata-report", ["RUN_DIR"])

TABLE = [
    (SWEEP, "--fr", REALS + NOT_POSITIVE + ["2:1", "1:2:0", "1:1e999999999:1", "1:2:1e-999999999",
                                           "1:100000000", "5,5", "1,,2"]),
    (SWEEP, "--vary", [f"E_1={v}" for v in REALS] + ["fr=0", "E_1", "G=1", "E_1=1:1e400"]),
    (SWEEP, "--operating", REALS + NOT_POSITIVE),
    (SWEEP, "--jobs", COUNTS + ["4097"]),
    (SWEEP, "--steps", COUNTS + ["100000", "1000000001"]),
    (SWEEP, "--pml-cells", COUNTS + ["100001"]),
    (SWEEP, "--damping", REALS + ["-0.01", "0.21", "0.01,0.02,0.03", "0.01,", "1:2"]),
    (DESIGN, "--mass", REALS + NOT_POSITIVE + ["1,2", "1:2"]),
    (DESIGN, "--damping", REALS + ["-1", "0.3", "0.1,0.1,0.1"]),
    (DESIGN, "--operating", REALS + NOT_POSITIVE),
    (DESIGN, "--fr", REALS + NOT_POSITIVE + ["8:4"]),
    (DESIGN, "--separation", REALS + NOT_POSITIVE),
    (DESIGN, "--max-displacement", REALS + NOT_POSITIVE),
    (DESIGN, "--max-velocity", REALS + NOT_POSITIVE),
    (DESIGN, "--jobs", COUNTS),
    (DESIGN, "--steps", COUNTS),
    (DESIGN, "--pml-cells", COUNTS),
    (VALIDATE, "--E", REALS + NOT_POSITIVE + ["5e7,", "5e7,nan"]),
    (VALIDATE, "--a0", REALS + NOT_POSITIVE),
    (VALIDATE, "--mass", REALS + NOT_POSITIVE),
    (VALIDATE, "--fr", REALS + NOT_POSITIVE),
    (VALIDATE, "--ratios", REALS + NOT_POSITIVE),
    (VALIDATE, "--v1", REALS + ["0.5", "-1", "7"]),
    (VALIDATE, "--dx", REALS + NOT_POSITIVE),
    (VALIDATE, "--zeta", REALS + NOT_POSITIVE + ["1"]),
    (VALIDATE, "--jobs", COUNTS),
    (VALIDATE, "--threads", COUNTS),
    (VALIDATE, "--steps", COUNTS),
    (VALIDATE, "--static-steps", COUNTS),
    (VALIDATE, "--pml-cells", COUNTS),
    (VALIDATE, "--boundary", ["bogus", "", "pml,bogus", "pml,pml"]),
    (PLOT, "--pml-cells", COUNTS),
    (REPORT, "--pml-cells", COUNTS),
]
# Runs of a tool under way at once: each is a Python start-up, no more.
AT_ONCE = 4


def run(tool, argv, cwd):
    try:
        done = subprocess.run([sys.executable, os.path.join(TOOLS, tool), *argv], cwd=cwd,
                              capture_output=True, text=True, encoding="latin-1", timeout=120,
                              stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return None
    return done


class ExtremeNumbersTest(unittest.TestCase):
    def test_every_numeric_option_of_every_tool(self):
        with tempfile.TemporaryDirectory() as scratch:
            run_dir = os.path.join(scratch, "run")
            os.mkdir(run_dir)
            cases = []
            for (tool, before, option, values) in ((t, b, o, v) for (t, b), o, v in TABLE):
                for value in values:
                    work = os.path.join(scratch, f"case{len(cases)}")
                    os.mkdir(work)
                    argv = [run_dir if a == "RUN_DIR" else a for a in before]
                    argv += [f"{option}={value}", "--out", "out"] if tool in (
                        "zapata-sweep", "zapata-design") else [f"{option}={value}"]
                    cases.append((tool, option, value, argv, work))
            with concurrent.futures.ThreadPoolExecutor(AT_ONCE) as pool:
                results = list(pool.map(lambda c: run(c[0], c[3], c[4]), cases))
            for (tool, option, value, argv, work), done in zip(cases, results):
                with self.subTest(tool=tool, option=option, value=value[:40]):
                    self.assertIsNotNone(done, "no answer within the time limit")
                    self.assertNotIn("Traceback", done.stderr)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                    self.assertTrue(done.stderr.startswith(f"{tool}: error: "), done.stderr)
                    self.assertLess(len(done.stderr), 400)
                    self.assertEqual(done.stdout, "")
                    self.assertEqual(os.listdir(work), [], "written before the refusal")


if __name__ == "__main__":
    unittest.main()
