"""What the tools find in their places: a user's files in a sweep's or a
design's --out, a FIFO or a link where a tool reads or writes, result files
whose option lines were tampered with or come from two runs. Each is run as
the tool, a process under a time limit, so that a hang fails the test."""

import importlib.util
import os
import stat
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
from zapata import manifest  # noqa: E402

INPUT = os.path.join(REPO, "examples", "malla-minima.txt")
HAVE_MATPLOTLIB = importlib.util.find_spec("matplotlib") is not None
SWEEP = ["zapata-sweep", INPUT, "--fr", "10"]
DESIGN = ["zapata-design", INPUT, "--mass", "1000", "--operating", "10", "--fr", "8,10"]


def tool(argv, cwd=None, env=None):
    return subprocess.run([sys.executable, os.path.join(TOOLS, argv[0]), *argv[1:]],
                          cwd=cwd, env=env, capture_output=True, text=True,
                          encoding="latin-1", timeout=300, stdin=subprocess.DEVNULL)


def tree(root):
    """Every entry under root with its bytes (files) or its kind."""
    found = {}
    for here, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(here, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISREG(mode):
                with open(path, "rb") as f:
                    found[os.path.relpath(path, root)] = f.read()
            else:
                found[os.path.relpath(path, root)] = stat.S_IFMT(mode)
    return found


class Scratch(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name
        self.out = os.path.join(self.dir, "out")

    def mine(self, relpath, data=b"mine\n"):
        path = os.path.join(self.out, relpath)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def assert_refused(self, done, prog, fragment, status=2):
        self.assertEqual(done.returncode, status, done.stderr)
        self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
        self.assertTrue(done.stderr.startswith(f"{prog}: "), done.stderr)
        self.assertIn(fragment, done.stderr)
        self.assertNotIn("Traceback", done.stderr)


class ForeignFilesInOutTest(Scratch):
    """A sweep or a design into a directory that holds the user's files
    refuses it, or with --replace keeps them, and never removes them."""

    def test_a_users_file_is_refused_and_kept(self):
        for argv, run_dir in ((SWEEP, "fr_10"), (DESIGN, "masa_0_fr_8")):
            for name in ("informe.pdf", "sweep.png", "collect.log", "slurm-12_1.log",
                         "sshlogins.txt", "diseno.csv", "notes/a.txt",
                         f"{run_dir}/acelero2.txt", f"{run_dir}/input.txt"):
                with self.subTest(tool=argv[0], name=name):
                    self.mine(name)
                    before = tree(self.out)
                    done = tool(argv + ["--out", self.out, "--prepare-only"])
                    self.assert_refused(done, argv[0], "did not write")
                    self.assertEqual(tree(self.out), before)
                    for entry in sorted(os.listdir(self.out)):
                        subprocess.run(["rm", "-rf", os.path.join(self.out, entry)], check=True)

    def test_replace_keeps_the_users_files_and_removes_the_tools_own(self):
        for argv, first, second in ((SWEEP, "fr_10", "fr_11"),
                                    (DESIGN, "masa_0_fr_8", "masa_0_fr_9")):
            with self.subTest(tool=argv[0]):
                done = tool(argv + ["--out", self.out, "--prepare-only"])
                self.assertEqual(done.returncode, 0, done.stderr)
                self.mine("notes.txt")
                self.mine(f"{first}/figure.png")
                other = argv[:-1] + ["11" if argv is SWEEP else "9,10"]
                done = tool(other + ["--out", self.out, "--prepare-only"])
                self.assert_refused(done, argv[0], "did not write")
                done = tool(other + ["--out", self.out, "--prepare-only", "--replace"])
                self.assertEqual(done.returncode, 0, done.stderr)
                held = tree(self.out)
                self.assertEqual(held["notes.txt"], b"mine\n")
                self.assertEqual(held[f"{first}/figure.png"], b"mine\n")
                self.assertNotIn(f"{first}/input.txt", held)
                self.assertIn(f"{second}/input.txt", held)
                subprocess.run(["rm", "-rf", self.out], check=True)

    def test_replace_never_writes_over_a_users_file(self):
        for argv, name in ((SWEEP, "sweep.csv"), (SWEEP, "fr_10/acelero2.txt"),
                           (DESIGN, "informe-diseno.pdf")):
            with self.subTest(tool=argv[0], name=name):
                self.mine(name)
                done = tool(argv + ["--out", self.out, "--prepare-only", "--replace"])
                self.assert_refused(done, argv[0], "where it writes its own")
                self.assertEqual(tree(self.out), {name: b"mine\n", **(
                    {os.path.dirname(name): stat.S_IFDIR} if "/" in name else {})})
                subprocess.run(["rm", "-rf", self.out], check=True)

    def test_places_that_are_never_an_out(self):
        home = os.path.join(self.dir, "home")
        os.mkdir(home)
        env = dict(os.environ, HOME=home)
        for out, fragment in (("/", "the root directory"), (home, "a home directory"),
                              (os.path.dirname(INPUT), "the directory of")):
            with self.subTest(out=out):
                done = tool(SWEEP + ["--out", out, "--prepare-only", "--replace"], env=env)
                self.assert_refused(done, "zapata-sweep", fragment)
        self.assertEqual(os.listdir(home), [])

    def test_a_symlinked_run_directory_is_left_and_nothing_behind_it_touched(self):
        done = tool(SWEEP + ["--out", self.out, "--prepare-only"])
        self.assertEqual(done.returncode, 0, done.stderr)
        outside = os.path.join(self.dir, "outside")
        os.mkdir(outside)
        with open(os.path.join(outside, "input.txt"), "wb") as f:
            f.write(b"mine\n")
        run_dir = os.path.join(self.out, "fr_10")
        subprocess.run(["rm", "-rf", run_dir], check=True)
        os.symlink(outside, run_dir)
        # The same sweep again would write into the link: refused.
        done = tool(SWEEP + ["--out", self.out, "--prepare-only", "--replace"])
        self.assert_refused(done, "zapata-sweep", "a symbolic link")
        # Another sweep replaces the tool's own files and leaves the link.
        done = tool(SWEEP[:-1] + ["12", "--out", self.out, "--prepare-only", "--replace"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.islink(run_dir))
        self.assertEqual(tree(outside), {"input.txt": b"mine\n"})

    def test_collect_only_never_writes_over_a_users_table(self):
        done = tool(SWEEP + ["--out", self.out, "--prepare-only"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.mine("sweep.csv")
        done = tool(SWEEP + ["--out", self.out, "--collect-only"])
        self.assert_refused(done, "zapata-sweep", "'sweep.csv' is a file this tool did not write")
        with open(os.path.join(self.out, "sweep.csv"), "rb") as f:
            self.assertEqual(f.read(), b"mine\n")

    def test_the_manifest_names_what_was_written(self):
        done = tool(SWEEP + ["--out", self.out, "--prepare-only"])
        self.assertEqual(done.returncode, 0, done.stderr)
        listed = manifest.read(self.out, "zapata-sweep")
        for relpath in tree(self.out):
            if relpath != manifest.NAME:
                self.assertTrue(relpath in listed.names or relpath in listed.directories,
                                relpath)


class OddFilesTest(Scratch):
    """A FIFO or a link where a tool reads or writes: refused at once."""

    def setUp(self):
        super().setUp()
        self.run_dir = os.path.join(self.dir, "run")
        os.mkdir(self.run_dir)
        handmade.write_finite_run(self.run_dir)
        self.victim = os.path.join(self.dir, "victim.txt")
        with open(self.victim, "wb") as f:
            f.write(b"mine\n")

    def in_run(self, name):
        return os.path.join(self.run_dir, name)

    def test_a_fifo_in_a_result_files_place(self):
        for prog in ("zapata-plot", "zapata-report"):
            for name in ("acelero2.txt", "puntosModelar.txt"):
                with self.subTest(prog=prog, name=name):
                    handmade.write_finite_run(self.run_dir)
                    os.remove(self.in_run(name))
                    os.mkfifo(self.in_run(name))
                    done = tool([prog, self.run_dir])
                    self.assert_refused(done, prog, "not a regular file (a FIFO)", status=1)
                    os.remove(self.in_run(name))

    def test_a_fifo_as_the_input_of_a_sweep_or_a_design(self):
        fifo = os.path.join(self.dir, "input.txt")
        os.mkfifo(fifo)
        # An input the tool cannot use is refused as its command line is: status 2.
        for argv, status in ((["zapata-sweep", fifo, "--fr", "10"], 2),
                             (["zapata-design", fifo, "--mass", "1", "--operating", "5"], 2)):
            with self.subTest(prog=argv[0]):
                done = tool(argv + ["--out", self.out])
                self.assert_refused(done, argv[0], "not a regular file (a FIFO)", status)
                self.assertFalse(os.path.exists(self.out))

    @unittest.skipUnless(HAVE_MATPLOTLIB, "matplotlib is not available")
    def test_odd_files_in_an_outputs_place_are_kept(self):
        cases = [("zapata-report", "informe.pdf", "fifo"),
                 ("zapata-report", "informe.pdf", "link"),
                 ("zapata-plot", "historia.png", "link"),
                 ("zapata-plot", "asentamientos.png", "dangling"),
                 ("zapata-plot", "bulbo-esfuerzos.png", "directory")]
        for prog, name, kind in cases:
            with self.subTest(prog=prog, name=name, kind=kind):
                for drawn in ("asentamientos.png", "historia.png", "bulbo-esfuerzos.png",
                              "informe.pdf"):
                    subprocess.run(["rm", "-rf", self.in_run(drawn)], check=True)
                path = self.in_run(name)
                if kind == "fifo":
                    os.mkfifo(path)
                elif kind == "link":
                    os.symlink(self.victim, path)
                elif kind == "dangling":
                    os.symlink(os.path.join(self.dir, "made.png"), path)
                else:
                    os.mkdir(path)
                before = os.lstat(path)
                done = tool([prog, self.run_dir])
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("not replaced", done.stderr)
                self.assertNotIn("Traceback", done.stderr)
                after = os.lstat(path)
                self.assertEqual((before.st_ino, before.st_mode), (after.st_ino, after.st_mode))
                with open(self.victim, "rb") as f:
                    self.assertEqual(f.read(), b"mine\n")
                self.assertFalse(os.path.exists(os.path.join(self.dir, "made.png")))
                self.assertEqual([n for n in os.listdir(self.run_dir)
                                  if n.endswith(".zapata-new")], [])
                subprocess.run(["rm", "-rf", path], check=True)


class RecordedOptionsTest(Scratch):
    """Result files whose option lines no run of the program wrote."""

    def setUp(self):
        super().setUp()
        self.run_dir = os.path.join(self.dir, "run")
        os.mkdir(self.run_dir)

    def test_tampered_option_lines_are_refused(self):
        for option in ("--boundary=weird", "--pml-cells=-5", "--frobnicate", "--steps=abc",
                       "--mass=5", "--settlement=exact"):
            for prog in ("zapata-plot", "zapata-report"):
                with self.subTest(option=option, prog=prog):
                    handmade.write_finite_run(self.run_dir)
                    handmade.add_options(self.run_dir, [option])
                    done = tool([prog, self.run_dir])
                    self.assert_refused(done, prog, "not the options of a run", status=1)
                    self.assertIn(option.partition("=")[0], done.stderr)

    def test_a_set_of_the_two_settlement_rules_is_refused(self):
        # The settlement file of a run of --settlement=specified beside the
        # history and points of a run of the elastic rule (or the other way
        # round): neither rule leaves a line, but the centre column's
        # settlement is the total only in the files of one run.
        path = os.path.join(self.run_dir, "asentamientosDominio.txt")

        def set_centre(value):
            handmade.write_finite_run(self.run_dir)
            lines = handmade.SETTLEMENT_LINES[:4] + [
                handmade.fixed("20.00000") + handmade.expo(value)] + handmade.ECHO
            lines = [ln.replace(handmade.NAN, handmade.fixed("-1.250000")) for ln in lines]
            handmade.write(path, lines)

        for prog in ("zapata-plot", "zapata-report"):
            with self.subTest(prog=prog):
                set_centre("-4.8910391E-03")
                done = tool([prog, self.run_dir])
                self.assert_refused(done, prog, "the settlement of column 20", status=1)
                self.assertIn("two settlement rules", done.stderr)
        set_centre("-6.5766950E-03")
        if HAVE_MATPLOTLIB:
            done = tool(["zapata-plot", self.run_dir])
            self.assertEqual(done.returncode, 0, done.stderr)


class StandardOutputTest(unittest.TestCase):
    """--help and --version that cannot be written are not a success."""

    def test_a_full_or_closed_standard_output(self):
        for prog in ("zapata-sweep", "zapata-design", "zapata-plot", "zapata-report",
                     "zapata-validate"):
            for option in ("--version", "--help"):
                for how, redirect in (("full", "exec 1>/dev/full"), ("closed", "exec 1>&-")):
                    with self.subTest(prog=prog, option=option, stdout=how):
                        done = subprocess.run(
                            ["sh", "-c", f'{redirect}; exec "$@"', "sh", sys.executable,
                             os.path.join(TOOLS, prog), option],
                            capture_output=False, stderr=subprocess.PIPE, text=True,
                            timeout=120)
                        self.assertEqual(done.returncode, 1, done.stderr)
                        self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                        self.assertTrue(done.stderr.startswith(f"{prog}: standard output"),
                                        done.stderr)


class CsvNameTest(Scratch):
    def test_a_line_end_in_the_inputs_name_keeps_the_table_whole(self):
        from zapata import analysis as za
        from zapata import collect as zc
        from zapata import results as zr

        self.run_dir = os.path.join(self.dir, "run")
        os.mkdir(self.run_dir)
        handmade.write_finite_run(self.run_dir)
        history = zr.read_history(os.path.join(self.run_dir, zr.HISTORY_FILE))
        row = zc.SweepRow("10", history.params, za.steady_response(history),
                          za.loaded_width(history.params), {"E_1": "5e7"})
        path = os.path.join(self.dir, "sweep.csv")
        zc.write_csv(path, [row], history.params, "new\nline,\"q\".txt", varied=("E_1",))
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")[:-1]
        comments = [ln for ln in lines if ln.startswith("#")]
        table = [ln for ln in lines if not ln.startswith("#")]
        self.assertIn("# input: new\\nline,\"q\".txt", comments)
        self.assertEqual(len(table), 2, table)
        self.assertEqual(table[0].split(",")[0], "E_1[N/m2]")


if __name__ == "__main__":
    unittest.main()
