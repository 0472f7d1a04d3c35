"""zapata-sweep on the mistakes a user makes: directory names that a shell
or a line end would change, host lists, frequency lists, an --out that holds
another sweep, a run that is not the one the sweep gave; the runs' warnings
once each; --version of every tool."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
REPO = os.path.dirname(TOOLS)
sys.path.insert(0, TOOLS)
sys.path.insert(0, HERE)

import handmade  # noqa: E402
import test_sweep  # noqa: E402
from zapata import runners as zrun  # noqa: E402

sweep = test_sweep.sweep


def stand_in(test):
    """The stand-in program of test_sweep and its input, as a fixture."""
    fixture = test_sweep.StandInSweepTest("test_with_xargs")
    fixture.setUp()
    test.addCleanup(fixture.tearDown)
    return fixture


class OutNameTest(unittest.TestCase):
    def test_names_that_a_shell_or_a_line_end_would_change(self):
        names = ["\\back", "new\nline", "two  blanks", "it's", "$(echo x)", "-dash",
                 "per%cent", "tab\there", "\\\\0"]
        runners = [("xargs", None)]
        if shutil.which("parallel"):
            runners.append(("parallel", ""))
        fixture = stand_in(self)
        for runner, _ in runners:
            env = (dict(os.environ, PATH=fixture.path_without_parallel())
                   if runner == "xargs" else None)
            for name in names:
                with self.subTest(runner=runner, name=name):
                    out = os.path.join(fixture.dir, runner + "-" + name)
                    done = test_sweep.run_damped_sweep(
                        fixture.input, "--fr", "5,10", "--out", out, "--zapata",
                        fixture.fake, env=env)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    _, rows = test_sweep.read_table(os.path.join(out, "sweep.csv"))
                    self.assertEqual([r["fr[Hz]"] for r in rows], ["5", "10"])
            if runner == "xargs":
                shutil.rmtree(os.path.join(fixture.dir, "bin"))


class HostListTest(unittest.TestCase):
    def write(self, text):
        path = os.path.join(self.tmp.name, "hosts")
        with open(path, "wb") as f:
            f.write(text)
        return path

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def test_lines_read_as_meant_or_refused_naming_the_line(self):
        cases = [
            (b"h1\n", ["h1"], None),
            (b"   h1  \n\t2/h2\n", ["h1", "2/h2"], None),
            (b"# hosts\n\nh1 # the first\n:\n", ["h1", ":"], None),
            (b"user@h1\r\n", ["user@h1"], None),
            (b"0/h1\n", None, "line 1: '0/h1': the count before '/' must be a whole "
                              "number from 1"),
            (b"h0\n-1/h1\n", None, "line 2: '-1/h1': the count before '/'"),
            (b"x/h1\n", None, "the count before '/'"),
            (b"h1\nh\xe9te\n", None, "line 2: a byte that is not ASCII"),
            (b"8/ssh -p 2222  user@h3\n", ["8/ssh -p 2222 user@h3"], None),
            (b"ssh -i ~/.ssh/k h4\n", ["ssh -i ~/.ssh/k h4"], None),
            (b"-oProxyCommand=x\n", None, "is not a host"),
            (b"# nothing\n\n", None, "no host in the file"),
        ]
        for text, logins, refusal in cases:
            with self.subTest(text):
                path = self.write(text)
                if refusal is None:
                    self.assertEqual(zrun.check_hosts_file(path), logins)
                else:
                    with self.assertRaises(zrun.RunnerError) as caught:
                        zrun.check_hosts_file(path)
                    self.assertIn(refusal, str(caught.exception))

    def test_refused_before_anything_runs(self):
        path = self.write(b"0/h1\n")
        out = os.path.join(self.tmp.name, "out")
        done = test_sweep.run_sweep(os.path.join(REPO, "examples", "malla-minima.txt"),
                                    "--fr", "5", "--hosts", path, "--out", out)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
        self.assertIn("zapata-sweep: error: --hosts", done.stderr)
        self.assertFalse(os.path.exists(out))


class ListTest(unittest.TestCase):
    def test_refused_in_one_line(self):
        fixture = stand_in(self)
        cases = [
            (["--fr", "1_0"], "--fr: '1_0' is not a number"),
            (["--fr", "1:100000000:1", "--prepare-only"], "makes more than 10000 values"),
            (["--fr", "1:200", "--vary", "E_1=1:100"], "the lists make 20000 runs"),
            (["--fr", "5", "--boundary", "damping", "--pml-cells", "4"],
             "--pml-cells goes with the absorbing layer"),
        ]
        for args, message in cases:
            with self.subTest(args):
                out = os.path.join(fixture.dir, "out")
                done = test_sweep.run_sweep(fixture.input, "--out", out, *args)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertNotIn("Traceback", done.stderr)
                self.assertFalse(os.path.exists(out))


class OutHoldingASweepTest(unittest.TestCase):
    def test_another_sweep_refused_unless_replaced(self):
        fixture = stand_in(self)
        common = ["--out", fixture.out, "--zapata", fixture.fake]
        first = test_sweep.run_damped_sweep(fixture.input, "--fr", "5,10", *common)
        self.assertEqual(first.returncode, 0, first.stderr)
        again = test_sweep.run_damped_sweep(fixture.input, "--fr", "5,10", *common)
        self.assertEqual(again.returncode, 0, again.stderr)
        other = test_sweep.run_damped_sweep(fixture.input, "--fr", "4,10", *common)
        self.assertEqual(other.returncode, 2)
        self.assertEqual(other.stderr, f"zapata-sweep: error: --out {fixture.out!r}: holds "
                                       "another sweep (its runs.txt lists other runs); "
                                       "give --replace to remove it, or choose another "
                                       "--out\n")
        self.assertTrue(os.path.isdir(os.path.join(fixture.out, "fr_5")))
        replaced = test_sweep.run_damped_sweep(fixture.input, "--fr", "4,10", *common,
                                               "--replace")
        self.assertEqual(replaced.returncode, 0, replaced.stderr)
        self.assertEqual(sorted(n for n in os.listdir(fixture.out) if n.startswith("fr_")),
                         ["fr_10", "fr_4"])

    def test_a_collect_leaves_no_earlier_report_beside_its_table(self):
        fixture = stand_in(self)
        common = [fixture.input, "--fr", "5,10", "--out", fixture.out]
        done = test_sweep.run_damped_sweep(*common, "--zapata", fixture.fake, "--report")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.isfile(os.path.join(fixture.out, "informe.pdf")))
        again = test_sweep.run_damped_sweep(*common, "--collect-only")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertFalse(os.path.exists(os.path.join(fixture.out, "informe.pdf")))
        self.assertTrue(os.path.isfile(os.path.join(fixture.out, "sweep.csv")))

    def test_collect_refuses_a_run_that_is_not_the_one_given(self):
        fixture = stand_in(self)
        common = [fixture.input, "--fr", "5,10", "--out", fixture.out]
        done = test_sweep.run_damped_sweep(*common, "--zapata", fixture.fake)
        self.assertEqual(done.returncode, 0, done.stderr)
        fr_5 = os.path.join(fixture.out, "fr_5")
        fr_10 = os.path.join(fixture.out, "fr_10")
        cases = [
            ("a history copied from another frequency",
             lambda: shutil.copy(os.path.join(fr_10, "acelero2.txt"), fr_5),
             "fr = 5: " + os.path.join(fr_5, "acelero2.txt") + ": not the run of this "
             "sweep: its echo holds fr = 10, the input 5"),
            ("a run with other edges",
             lambda: handmade.write(os.path.join(fr_5, "acelero2.txt"),
                                    test_sweep.standin_history(5.0)),
             "it ran with no options, the sweep gives --boundary=damping"),
        ]
        for name, damage, message in cases:
            with self.subTest(name):
                damage()
                collected = test_sweep.run_damped_sweep(*common, "--collect-only")
                self.assertEqual(collected.returncode, 1)
                self.assertIn(message, collected.stderr)
                _, rows = test_sweep.read_table(os.path.join(fixture.out, "sweep.csv"))
                self.assertEqual([r["fr[Hz]"] for r in rows], ["10"])


class WarningsTest(unittest.TestCase):
    def test_each_warning_once_with_the_runs_it_concerns(self):
        fixture = stand_in(self)
        warn = os.path.join(fixture.dir, "warn-zapata")
        with open(warn, "w") as f:
            f.write("#!/bin/sh\n"
                    "echo 'zapata: warning: loaded width: 20 % off B' >&2\n"
                    'if [ "$(sed -n 12p input.txt)" = 10 ]; then\n'
                    "  echo 'zapata: warning: steady state: few periods' >&2\n"
                    "fi\n"
                    f"exec '{fixture.fake}' \"$@\"\n")
        os.chmod(warn, 0o755)
        done = test_sweep.run_damped_sweep(fixture.input, "--fr", "4,5,10", "--out",
                                           fixture.out, "--zapata", warn)
        self.assertEqual(done.returncode, 0, done.stderr)
        warnings = [ln for ln in done.stdout.splitlines() if "zapata: warning:" in ln]
        self.assertEqual(warnings, [
            "fr = 4; fr = 5; fr = 10: zapata: warning: loaded width: 20 % off B",
            "fr = 10: zapata: warning: steady state: few periods"])


class DefaultJobsTest(unittest.TestCase):
    def test_the_idle_cpus_of_those_usable(self):
        cases = [
            # (/proc/loadavg, usable, online, jobs)
            ("0.00 0.01 0.05 1/300 4242\n", 8, 8, 8),  # only the sweep runs
            ("5.00 4.00 3.00 6/300 4242\n", 8, 8, 3),  # five others run
            ("9.00 9.00 9.00 12/300 4242\n", 8, 8, 1),  # busier than the CPUs
            ("0.00 0.00 0.00 3/300 4242\n", 2, 16, 2),  # affinity allows two
            ("8.00 8.00 8.00 9/300 4242\n", 4, 16, 4),  # the others elsewhere
            ("garbled", 6, 6, 6),
        ]
        for loadavg, usable, online, jobs in cases:
            with self.subTest(loadavg):
                self.assertEqual(zrun.default_jobs(loadavg, usable, online), jobs)


class InterruptTest(unittest.TestCase):
    def test_an_interrupt_is_one_line_and_stops_the_runs(self):
        import signal

        with tempfile.TemporaryDirectory() as tmp:
            fifo = os.path.join(tmp, "started")
            os.mkfifo(fifo)
            fake = os.path.join(tmp, "zapata")
            with open(fake, "w") as f:
                f.write(f"#!/bin/sh\necho started > '{fifo}'\nexec sleep 60\n")
            os.chmod(fake, 0o755)
            proc = subprocess.Popen(
                [sys.executable, test_sweep.TOOL, os.path.join(REPO, "examples",
                                                               "malla-minima.txt"),
                 "--fr", "5", "--out", os.path.join(tmp, "out"), "--zapata", fake],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            with open(fifo) as f:
                self.assertEqual(f.read(), "started\n")  # the run has begun
            proc.send_signal(signal.SIGINT)
            out, err = proc.communicate(timeout=60)
            self.assertEqual((proc.returncode, err), (130, "zapata-sweep: interrupted\n"))


class VersionTest(unittest.TestCase):
    def test_every_tool_prints_the_project_version(self):
        with open(os.path.join(REPO, "CMakeLists.txt")) as f:
            version = re.search(r"project\(zapata VERSION ([0-9.]+)", f.read()).group(1)
        for tool in ("zapata-plot", "zapata-report", "zapata-sweep", "zapata-validate"):
            with self.subTest(tool):
                done = subprocess.run([sys.executable, os.path.join(TOOLS, tool),
                                       "--version"], capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (0, f"{tool} {version}\n", ""))
                helped = subprocess.run([sys.executable, os.path.join(TOOLS, tool),
                                         "--help"], capture_output=True, text=True,
                                        timeout=60)
                # A description line after the usage.
                self.assertRegex(helped.stdout, r"\n\n[A-Z][^\n]+\.\n")


if __name__ == "__main__":
    unittest.main()
