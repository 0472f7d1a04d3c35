"""zapata-sweep's runners beyond this machine's cores: the options every
analysis is given, the command line of the collect step, a host list over
real sshd servers on 127.0.0.1 (with and without a shared file system) and
a real single-node Slurm cluster."""

import contextlib
import csv
import io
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
TOOL = os.path.join(TOOLS, "zapata-sweep")
SMALLEST = os.path.join(REPO, "examples", "malla-minima.txt")
sys.path.insert(0, TOOLS)
sys.path.insert(0, HERE)

import daemons  # noqa: E402
from zapata import arguments  # noqa: E402
from zapata import results as zr  # noqa: E402
from zapata import runners as zrun  # noqa: E402
from test_sweep import built_zapata, sweep  # noqa: E402

SWEEP_SECONDS = 300


class ServerTestCase(unittest.TestCase):
    """Tests that share one server (SERVER, a daemons class started in a
    temporary directory of its own and stopped after the last of them),
    each in a temporary directory."""

    SERVER = None
    PROGRAMS = ()
    NEEDED_FOR = ""

    @classmethod
    def setUpClass(cls):
        daemons.require(cls.PROGRAMS, cls.NEEDED_FOR)
        cls._tmp = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls._tmp.cleanup)
        cls.server = cls.SERVER(cls._tmp.name)
        cls.addClassCleanup(cls.server.stop)
        cls.server.start()

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.addCleanup(self._dir.cleanup)
        self.dir = self._dir.name
        # parallel keeps files of its own under ~/.parallel.
        self.env = self.server.env(dict(os.environ, HOME=self.dir))


def run_sweep(*args, env=None, cwd=None):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True,
                          text=True, encoding="latin-1", env=env, cwd=cwd,
                          timeout=SWEEP_SECONDS, stdin=subprocess.DEVNULL)


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.reader(ln for ln in f if not ln.startswith("#")))


def write_script(path, text):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, 0o755)
    return path


def failing_at_3(directory, zapata):
    """A zapata that fails at fr = 3 with the program's own end-of-input
    line and runs `zapata` otherwise."""
    return write_script(os.path.join(directory, "zapata-but-3"), (
        'fr=$(sed -n 12p input.txt)\n'
        'if [ "$fr" = 3 ]; then\n'
        "  echo 'zapata: severe (24): end-of-file during read, unit -4, "
        "file CONIN$' >&2\n"
        "  exit 24\n"
        "fi\n"
        f'exec "{zapata}" "$@"\n'))


class StepCountTest(unittest.TestCase):
    def test_eight_periods_after_the_ramp(self):
        # N - 60000 steps of dt = float32(1e-5) = 9.99999975e-6 s cover
        # 8 / fr seconds: 8 / (fr dt) = 800000.02 / fr steps, rounded up.
        cases = [("2", 460001), ("10", 140001), ("13", 121539), ("0.5", 1660001),
                 ("19", 102106),  # 42105.27 steps
                 ("20", 100001),  # 40000.001 steps: 40001, the run's own length
                 ("40", 100001)]  # 0.2 s fits well inside it
        for fr, steps in cases:
            with self.subTest(fr=fr):
                self.assertEqual(zrun.pml_steps(fr), steps)

    def test_options_of_a_run(self):
        cases = [
            # The absorbing layer unless told otherwise, and always named.
            ({}, ["--boundary=pml", "--steps=460001"]),
            ({"boundary": "damping"}, ["--boundary=damping"]),
            ({"boundary": "pml"}, ["--boundary=pml", "--steps=460001"]),
            ({"boundary": "pml", "pml_cells": 12, "steps": 200000},
             ["--boundary=pml", "--pml-cells=12", "--steps=200000"]),
            ({"steps": 150000}, ["--boundary=pml", "--steps=150000"]),
            ({"boundary": "damping", "steps": 150000},
             ["--boundary=damping", "--steps=150000"]),
            # The soil's damping, passed on as given.
            ({"damping": "0.03"}, ["--boundary=pml", "--damping=0.03", "--steps=460001"]),
            ({"boundary": "damping", "damping": "0.01,0.05"},
             ["--boundary=damping", "--damping=0.01,0.05"]),
        ]
        for given, expected in cases:
            with self.subTest(given):
                self.assertEqual(zrun.zapata_args("2", **given), expected)


class CommandLineTest(unittest.TestCase):
    def collect_argv(self, *argv):
        """The collect job's command line of a --slurm sweep, with the
        submission left out."""
        captured = []
        saved = sweep.zrun.submit_slurm
        sweep.zrun.submit_slurm = lambda runs, args, zapata, cmd: captured.append(cmd)
        try:
            with tempfile.TemporaryDirectory() as tmp:
                out = os.path.join(tmp, "out")
                sweep.main([SMALLEST, "--out", out, "--zapata", "/bin/sh", *argv])
                return [a.replace(out, "OUT") for a in captured[0]]
        finally:
            sweep.zrun.submit_slurm = saved

    def test_collect_step_keeps_the_sweep_and_drops_the_runners(self):
        argv = self.collect_argv("--fr", "5,10", "--slurm", "--wait", "--partition",
                          "p1", "--time", "5", "--boundary", "pml", "--jobs", "3",
                          "--keep-stdout")
        self.assertEqual(argv[:3], [sys.executable, os.path.realpath(TOOL),
                                    os.path.abspath(SMALLEST)])
        self.assertEqual(sorted(argv[3:]),
                         sorted(["--fr=5,10", "--out=OUT", "--boundary=pml",
                                 "--collect-only"]))

    def test_collect_step_keeps_the_steps(self):
        # The collect refuses a run of other steps than the sweep gave: the
        # collect job must be told the steps the tasks were.
        argv = self.collect_argv("--fr", "5", "--slurm", "--steps", "200000")
        self.assertIn("--steps=200000", argv)
        self.assertEqual(argv[-1], "--collect-only")

    def test_refused(self):
        cases = [
            (["--hosts", "h", "--slurm"], "choose one"),
            (["--no-shared-fs"], "goes with --hosts"),
            (["--wait"], "goes with --slurm"),
            (["--partition", "p"], "goes with --slurm"),
            (["--remote-zapata", "z"], "goes with --hosts or --slurm"),
            (["--hosts", "h", "--zapata", "z"], "--remote-zapata"),
            (["--slurm", "--prepare-only"], "run nothing"),
        ]
        for argv, message in cases:
            with self.subTest(argv):
                with self.assertRaisesRegex(arguments.ArgumentError, message):
                    sweep.main([SMALLEST, "--fr", "5", *argv])
        for argv, message in ((["--steps", "100000"], "--steps: '100000' is out of range "
                                                      "(100001 to 1000000000)"),
                              (["--pml-cells", "0"], "--pml-cells: '0' is out of range")):
            with self.subTest(argv):
                err = io.StringIO()
                with contextlib.redirect_stderr(err), self.assertRaises(SystemExit) as caught:
                    sweep.main([SMALLEST, "--fr", "5", *argv])
                self.assertEqual(caught.exception.code, 2)
                self.assertIn(message, err.getvalue())


class PassThroughTest(unittest.TestCase):
    """Every analysis gets the sweep's --boundary, --pml-cells and --steps,
    and with --boundary pml a run length of its own frequency."""

    def test_options_reach_the_program(self):
        with tempfile.TemporaryDirectory() as tmp:
            fake = write_script(os.path.join(tmp, "zapata"),
                                'echo "$(sed -n 12p input.txt) $*" > "../args-$$"\n'
                                "exit 3\n")
            out = os.path.join(tmp, "out")
            done = run_sweep(SMALLEST, "--fr", "2,40", "--out", out, "--zapata",
                             fake, "--boundary", "pml", "--pml-cells", "8",
                             "--edge-check", "0")
            self.assertEqual(done.returncode, 1, done.stderr)
            seen = []
            for name in os.listdir(out):
                if name.startswith("args-"):
                    with open(os.path.join(out, name)) as f:
                        seen.append(f.read().strip())
            self.assertEqual(sorted(seen), [
                "2 --boundary=pml --pml-cells=8 --steps=460001",
                "40 --boundary=pml --pml-cells=8 --steps=100001"])


    @unittest.skipUnless(built_zapata(), "zapata is not built: set ZAPATA_EXE "
                         "or build build/release/zapata for a run with the layer")
    def test_absorbing_layer_run_holds_eight_periods(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out")
            done = run_sweep(SMALLEST, "--fr", "10", "--out", out, "--zapata",
                             built_zapata(), "--boundary", "pml")
            self.assertEqual(done.returncode, 0, done.stderr)
            history = zr.read_history(os.path.join(out, "fr_10", zr.HISTORY_FILE))
            # 60000 + ceil(0.8 s / dt) = 140001 steps, sampled every 20th.
            self.assertEqual(history.nt[-1], 140001)
            self.assertEqual(history.params["fr"], 10.0)
            rows = read_csv(os.path.join(out, "sweep.csv"))
            self.assertEqual(dict(zip(rows[0], rows[1]))["periods"], "8")


@unittest.skipUnless(shutil.which("parallel"), "GNU parallel not installed")
class ThisMachineInAHostListTest(unittest.TestCase):
    """':' in a host list runs here, where parallel copies nothing: the run
    directory is the sweep's own, also with --no-shared-fs."""

    def test_colon_line(self):
        with tempfile.TemporaryDirectory() as tmp:
            fake = write_script(os.path.join(tmp, "zapata"),
                                "pwd > where.txt\n")
            hosts = os.path.join(tmp, "hosts")
            with open(hosts, "w") as f:
                f.write("# this machine\n2/:\n")
            out = os.path.join(tmp, "out")
            done = run_sweep(SMALLEST, "--fr", "5,10", "--out", out, "--hosts",
                             hosts, "--no-shared-fs", "--remote-zapata", fake, "--lang", "en",
                             env=dict(os.environ, HOME=tmp))
            # The stand-in writes no history: both runs fail at collection.
            self.assertEqual(done.returncode, 1)
            self.assertIn("(fr = 5 on this machine)", done.stdout)
            for fr in ("5", "10"):
                run_dir = os.path.join(out, f"fr_{fr}")
                with open(os.path.join(run_dir, "where.txt")) as f:
                    self.assertEqual(os.path.realpath(f.read().strip()),
                                     os.path.realpath(run_dir))


@unittest.skipUnless(built_zapata(), "zapata is not built: set ZAPATA_EXE or "
                     "build build/release/zapata for the sweeps over ssh")
class SshHostsTest(ServerTestCase):
    """Sweeps over two hosts that are two sshd servers on 127.0.0.1, each
    login with a home of its own."""

    SERVER = daemons.SshHosts
    PROGRAMS = ("sshd", "ssh", "ssh-keygen", "parallel", "rsync")
    NEEDED_FOR = "the sweeps over ssh"

    def host_list(self, *lines):
        path = os.path.join(self.dir, "hosts.txt")
        with open(path, "w") as f:
            f.writelines(line + "\n" for line in lines)
        return path

    def test_without_a_shared_file_system(self):
        """Each run goes over into a working directory under its host's
        home, its files come back, nothing is left there, and the numbers
        are those of the same sweep here."""
        log = os.path.join(self.dir, "where.log")
        remote = write_script(os.path.join(self.dir, "zapata-logged"),
                              f'pwd >> "{log}"\nexec "{built_zapata()}" "$@"\n')
        fr = "5,10,15"
        out = os.path.join(self.dir, "remote")
        done = run_sweep(SMALLEST, "--fr", fr, "--out", out, "--hosts",
                         self.host_list("1/h1", "1/h2"), "--no-shared-fs",
                         "--remote-zapata", remote, "--edge-check", "0", env=self.env)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(log) as f:
            where = f.read().split()
        self.assertEqual(len(where), 3)
        homes = self.server.homes
        for path in where:
            self.assertTrue(any(path.startswith(h + os.sep) for h in homes.values()),
                            path)
        self.assertEqual({"h1", "h2"},
                         {n for n, h in homes.items()
                          if any(p.startswith(h + os.sep) for p in where)})
        for home in homes.values():
            self.assertEqual(os.listdir(home), [], "left on the host")
        local = os.path.join(self.dir, "here")
        here = run_sweep(SMALLEST, "--fr", fr, "--out", local, "--zapata",
                         built_zapata(), "--edge-check", "0", env=self.env)
        self.assertEqual(here.returncode, 0, here.stderr)
        rows = read_csv(os.path.join(out, "sweep.csv"))
        self.assertEqual([r[0] for r in rows[1:]], ["5", "10", "15"])
        self.assertEqual(rows, read_csv(os.path.join(local, "sweep.csv")))
        for name in ("acelero2.txt", "stderr.txt"):
            self.assertTrue(os.path.isfile(os.path.join(out, "fr_10", name)))

    def test_load_history_goes_over_with_its_run(self):
        """The design's response to a load history runs over ssh without a
        shared file system: the history, a file of its run directory beside
        the answers, goes over with them."""
        history = os.path.join(self.dir, "golpe.txt")
        with open(history, "w") as f:
            f.write("0.30000 0\n0.30500 -20000\n0.31000 0\n")
        out = os.path.join(self.dir, "golpe")
        done = subprocess.run(
            [sys.executable, os.path.join(REPO, "tools", "zapata-design"), SMALLEST,
             "--mass", "1000", "--load-history", history, "--out", out, "--hosts",
             self.host_list("1/h1"), "--no-shared-fs", "--remote-zapata", built_zapata(),
             "--lang", "en"], capture_output=True, text=True, encoding="latin-1",
            env=self.env, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("peak displacement of the block", done.stdout)
        for home in self.server.homes.values():
            self.assertEqual(os.listdir(home), [], "left on the host")

    def test_failures_name_their_host_and_frequency(self):
        """h3 cannot be reached and fr = 3 fails on h1; the other runs go
        on, on the shared sweep directory (whose name no shell on the way
        may split or expand)."""
        zapata = failing_at_3(self.dir, built_zapata())
        out = os.path.join(self.dir, "out dir $HOME")
        done = run_sweep(SMALLEST, "--fr", "2,3,4,5", "--out", out, "--hosts",
                         self.host_list("1/h1", "1/h3"), "--remote-zapata",
                         zapata, env=self.env)
        self.assertEqual(done.returncode, 1, done.stderr)
        failed = re.findall(r"^zapata-sweep: fr = (\S+): (.*)$", done.stderr, re.M)
        unreachable = "host h3: cannot be reached (ssh: connect to host 127.0.0.1"
        own = ("host h1: zapata: severe (24): end-of-file during read, unit -4, "
               "file CONIN$")
        for fr, why in failed:
            with self.subTest(fr=fr):
                self.assertTrue(why.startswith(unreachable) or (fr, why) == ("3", own),
                                why)
        self.assertTrue(any(why.startswith(unreachable) for _, why in failed))
        done_rows = [r[0] for r in read_csv(os.path.join(out, "sweep.csv"))[1:]]
        self.assertEqual(sorted(done_rows + [f for f, _ in failed], key=float),
                         ["2", "3", "4", "5"])
        self.assertNotIn("3", done_rows)

    def test_zapata_missing_on_the_host(self):
        out = os.path.join(self.dir, "out")
        done = run_sweep(SMALLEST, "--fr", "5", "--out", out, "--hosts",
                         self.host_list("1/h2"), "--remote-zapata",
                         "/nonexistent/zapata", env=self.env)
        self.assertEqual(done.returncode, 1)
        self.assertIn("zapata-sweep: fr = 5: host h2: /nonexistent/zapata: not "
                      "found there", done.stderr)


@unittest.skipUnless(built_zapata(), "zapata is not built: set ZAPATA_EXE or "
                     "build build/release/zapata for the Slurm sweep")
class SlurmTest(ServerTestCase):
    """Sweeps submitted to a single-node Slurm cluster on this machine."""

    SERVER = daemons.SlurmCluster
    PROGRAMS = ("munged", "mungekey", "slurmctld", "slurmd", "sbatch", "sinfo",
                "scancel")
    NEEDED_FOR = "the Slurm sweep"

    def submit(self, out, fr, zapata, *more):
        done = run_sweep(SMALLEST, "--fr", fr, "--out", out, "--slurm", "--wait",
                         "--partition", daemons.SlurmCluster.PARTITION,
                         "--time", "10", "--zapata", zapata, *more, env=self.env,
                         cwd=self.dir)
        ids = re.findall(r"^(\d+) (runs|collect) ", done.stdout, re.M)
        self.assertEqual([kind for _, kind in ids], ["runs", "collect"], done.stdout)
        self.assertIn(f"collect (after {ids[0][0]};", done.stdout)
        return done

    def test_job_array_and_collect_job(self):
        done = self.submit("slurm", "5,10,15", built_zapata())
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        here = run_sweep(SMALLEST, "--fr", "5,10,15", "--out", "here",
                         "--zapata", built_zapata(), cwd=self.dir)
        self.assertEqual(here.returncode, 0, here.stderr)
        rows = read_csv(os.path.join(self.dir, "slurm", "sweep.csv"))
        self.assertEqual([r[0] for r in rows[1:]], ["5", "10", "15"])
        self.assertEqual(rows, read_csv(os.path.join(self.dir, "here", "sweep.csv")))

    def test_collect_job_lists_the_failed_runs(self):
        """With the options of the analyses and of the collect step: the
        runs get the layer and their own length, the collect job the load
        of a rotating machine and the report."""
        done = self.submit("out", "3,5", failing_at_3(self.dir, built_zapata()),
                           "--boundary", "pml", "--rotating", "--report")
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        # --wait shows the collect job's log.
        self.assertIn("zapata-sweep: fr = 3: zapata: severe (24): end-of-file "
                      "during read, unit -4, file CONIN$", done.stdout)
        out = os.path.join(self.dir, "out")
        rows = read_csv(os.path.join(out, "sweep.csv"))
        self.assertEqual(len(rows), 2)
        row = dict(zip(rows[0], rows[1]))
        # Qe (f / fr)^2 = 5000 (5 / 10)^2; 8 periods of 5 Hz after step 60000.
        self.assertEqual((row["fr[Hz]"], row["Qe[N/m2]"]), ("5", "1250"))
        history = zr.read_history(os.path.join(out, "fr_5", zr.HISTORY_FILE))
        self.assertEqual(history.nt[-1], 220001)
        self.assertTrue(os.path.isfile(os.path.join(out, "informe.pdf")))


if __name__ == "__main__":
    unittest.main()
