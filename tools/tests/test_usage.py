"""One convention for every tool: a command line refused with one line and
exit status 2, before anything is written; the manual page and --help list
the same options."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
REPO = os.path.dirname(TOOLS)
EXAMPLE = os.path.join(REPO, "examples", "malla-minima.txt")
TOOL_NAMES = ("zapata-plot", "zapata-report", "zapata-sweep", "zapata-design",
              "zapata-validate")


def run(tool, *args, cwd=None):
    return subprocess.run([sys.executable, os.path.join(TOOLS, tool), *args],
                          capture_output=True, text=True, timeout=120, cwd=cwd,
                          env=dict(os.environ, COLUMNS="200"))


OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def help_options(tool):
    """The options --help lists (argparse's lines that start with a dash)."""
    options = set()
    for line in run(tool, "--help").stdout.splitlines():
        match = re.match(r"\s{2}(-\S.*?)(\s{2,}|$)", line)
        if match:
            options |= set(OPTION.findall(match.group(1)))
    return options - {"-h", "--help"}


def page_options(tool):
    """The options the manual page's OPTIONS section names."""
    with open(os.path.join(REPO, "doc", f"{tool}.1.in")) as f:
        text = re.sub(r"\\f[RBIP]", " ", f.read()).replace("\\-", "-")
    section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", text, re.S | re.M)
    # An option written with its value after "=" is the program's, which a
    # tool's page names where it says what the runs are given.
    tool_option = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)(?![\w=-])")
    return set(tool_option.findall(section.group(1))) - {"-h", "--help"} if section else set()


class UsageTest(unittest.TestCase):
    def test_refused_in_one_line_with_status_2(self):
        with tempfile.TemporaryDirectory() as d:
            run_dir = os.path.join(d, "run")
            os.mkdir(run_dir)
            cases = [
                ("zapata-plot", [], "the following arguments are required: RUN_DIR"),
                ("zapata-plot", [run_dir, "--lang", "fr"], "invalid choice: 'fr'"),
                ("zapata-report", [run_dir, "--pml-cells", "x"], "--pml-cells: 'x' is not a whole number"),
                ("zapata-report", [run_dir, "-o", ""], "-o: an empty file name"),
                ("zapata-sweep", [EXAMPLE, "--fr", "5:a"], "--fr: 'a' is not a number"),
                ("zapata-sweep", [EXAMPLE], "give the frequencies (--fr)"),
                ("zapata-sweep", [EXAMPLE, "--fr", "5", "--jobs", "0"],
                 "--jobs: '0' is out of range"),
                # What the command line names and the tool cannot use, before any run.
                ("zapata-sweep", [os.path.join(d, "missing.txt"), "--fr", "5"],
                 "missing.txt: No such file or directory"),
                ("zapata-design", [os.path.join(d, "missing.txt"), "--mass", "1",
                                   "--operating", "10"], "missing.txt: No such file or directory"),
                ("zapata-design", [EXAMPLE, "--mass", "2e4"],
                 "the following arguments are required: --operating"),
                ("zapata-design", [EXAMPLE, "--mass", "-1", "--operating", "10"],
                 "--mass"),
                ("zapata-design", [EXAMPLE, "--mass", "1", "--operating", "10",
                                   "--machine-class", "toy"], "invalid choice: 'toy'"),
                ("zapata-validate", ["nothing"], "invalid choice: 'nothing'"),
                ("zapata-validate", ["rigid", "--zapata", os.path.join(d, "none")],
                 "not an executable file"),
                ("zapata-validate", ["strip", "--damping", "0.05,0.01"],
                 "--damping: strip: one soil, one damping ratio"),
                ("zapata-validate", ["layered", "--damping", "0,0"],
                 "the damped reference needs a damping ratio above 0"),
            ]
            for tool, args, message in cases:
                with self.subTest(tool=tool, args=args):
                    done = run(tool, *args, cwd=d)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                    self.assertTrue(done.stderr.startswith(f"{tool}: "), done.stderr)
                    self.assertIn(message, done.stderr)
                    self.assertEqual(done.stdout, "")
            self.assertEqual(sorted(os.listdir(d)), ["run"])
            self.assertEqual(os.listdir(run_dir), [])

    def test_manual_pages_and_help_list_the_same_options(self):
        for tool in TOOL_NAMES:
            with self.subTest(tool):
                listed = help_options(tool)
                self.assertIn("--version", listed)
                self.assertEqual(sorted(page_options(tool) - listed), [], "only on the page")
                self.assertEqual(sorted(listed - page_options(tool)), [], "only in --help")


if __name__ == "__main__":
    unittest.main()
