"""zapata-plot on a hand-made run: the three figures, and one-line errors
for a run whose files are missing or cut short."""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import handmade  # noqa: E402

TOOL = os.path.join(os.path.dirname(HERE), "zapata-plot")
FIGURES = ("asentamientos.png", "historia.png", "bulbo-esfuerzos.png")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
HAVE_MATPLOTLIB = importlib.util.find_spec("matplotlib") is not None


def run_plot(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True,
                          text=True, encoding="latin-1", timeout=120)


class PlotTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name
        handmade.write_run(self.dir)

    def tearDown(self):
        self._tmp.cleanup()

    @unittest.skipUnless(HAVE_MATPLOTLIB,
                         "matplotlib is not installed for this Python "
                         "(Debian: python3-matplotlib); figures not drawn")
    def test_writes_the_three_figures(self):
        # NaN and Infinity are left blank, not a reason to fail: the hand-made
        # section holds a few, a run gone unstable nothing else.
        def diverge():
            lines = handmade.POINTS_LINES
            handmade.write(os.path.join(self.dir, "puntosModelar.txt"),
                           lines[:1] + [ln[:30] + handmade.NAN for ln in lines[1:7]]
                           + lines[7:])
            lines = handmade.SETTLEMENT_LINES
            handmade.write(os.path.join(self.dir, "asentamientosDominio.txt"),
                           lines[:1] + [ln[:15] + handmade.INF for ln in lines[1:4]]
                           + lines[4:])

        for name, damage in [("hand-made run", lambda: None),
                             ("unstable run", diverge)]:
            with self.subTest(name):
                handmade.write_run(self.dir)
                damage()
                done = run_plot(self.dir)
                self.assertEqual(done.returncode, 0, done.stderr)
                for figure in FIGURES:
                    path = os.path.join(self.dir, figure)
                    self.assertIn(path, done.stdout)
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(8), PNG_SIGNATURE)
                    os.remove(path)

    def test_broken_runs_give_one_line_and_no_figure(self):
        def remove(name):
            os.remove(os.path.join(self.dir, name))

        def cut(name):
            handmade.write(os.path.join(self.dir, name),
                           handmade.POINTS_LINES[:-3])

        cases = [
            ("time history missing", lambda: remove("acelero2.txt"),
             "acelero2.txt: file not found"),
            ("points file cut short", lambda: cut("puntosModelar.txt"),
             "puntosModelar.txt: truncated"),
        ]
        for name, damage, fragment in cases:
            with self.subTest(name):
                handmade.write_run(self.dir)
                damage()
                done = run_plot(self.dir)
                self.assertNotEqual(done.returncode, 0)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertTrue(done.stderr.startswith("zapata-plot: "))
                self.assertIn(fragment, done.stderr)
                for figure in FIGURES:
                    self.assertFalse(os.path.exists(os.path.join(self.dir, figure)))

    def test_run_dir_that_is_not_a_directory(self):
        done = run_plot(os.path.join(self.dir, "acelero2.txt"))
        self.assertNotEqual(done.returncode, 0)
        self.assertRegex(done.stderr, r"^zapata-plot: .*not a directory\n$")


if __name__ == "__main__":
    unittest.main()
