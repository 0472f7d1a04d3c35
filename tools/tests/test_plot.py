"""zapata-plot on a hand-made run: the three figures and what they say, and
one-line errors for a run whose files are missing, cut short or not
finite."""

import importlib.util
import math
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

import handmade  # noqa: E402
from zapata import results as zr  # noqa: E402

TOOL = os.path.join(os.path.dirname(HERE), "zapata-plot")
FIGURES = ("asentamientos.png", "historia.png", "bulbo-esfuerzos.png")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
HAVE_MATPLOTLIB = importlib.util.find_spec("matplotlib") is not None
NEEDS_MATPLOTLIB = unittest.skipUnless(
    HAVE_MATPLOTLIB, "matplotlib is not installed for this Python "
    "(Debian: python3-matplotlib); figures not drawn")


def run_plot(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True,
                          text=True, encoding="latin-1", timeout=120)


def texts(fig):
    """Every text the figure shows, legends and contour labels included."""
    import matplotlib.text
    return [t.get_text() for t in fig.findobj(matplotlib.text.Text)]


class PlotTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name
        handmade.write_finite_run(self.dir)

    def tearDown(self):
        self._tmp.cleanup()

    @NEEDS_MATPLOTLIB
    def test_writes_the_three_figures(self):
        done = run_plot(self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        for figure in FIGURES:
            path = os.path.join(self.dir, figure)
            self.assertIn(path, done.stdout)
            with open(path, "rb") as f:
                self.assertEqual(f.read(8), PNG_SIGNATURE)

    @NEEDS_MATPLOTLIB
    def test_figures_in_english_when_asked(self):
        done = run_plot(self.dir, "--lang", "en")
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_broken_runs_give_one_line_and_no_figure(self):
        def remove(name):
            os.remove(os.path.join(self.dir, name))

        def cut(name):
            handmade.write(os.path.join(self.dir, name),
                           handmade.POINTS_LINES[:-3])

        def unstable_history():
            # The history of write_run turns to Infinity and NaN at step 41.
            handmade.write(os.path.join(self.dir, "acelero2.txt"),
                           handmade.HISTORY_LINES)

        def unstable_settlement():
            handmade.write(os.path.join(self.dir, "asentamientosDominio.txt"),
                           handmade.SETTLEMENT_LINES)

        cases = [
            ("time history missing", lambda: remove("acelero2.txt"),
             "acelero2.txt: file not found"),
            ("points file cut short", lambda: cut("puntosModelar.txt"),
             "puntosModelar.txt: truncated"),
            ("history not finite", unstable_history,
             "acelero2.txt: not finite from step 41 on (Sz(nD,1) = inf)"),
            ("settlement not finite", unstable_settlement,
             "asentamientosDominio.txt: not finite from column 3 on (nan)"),
        ]
        for name, damage, fragment in cases:
            with self.subTest(name):
                handmade.write_finite_run(self.dir)
                damage()
                done = run_plot(self.dir)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertTrue(done.stderr.startswith("zapata-plot: "))
                self.assertIn(self.dir, done.stderr)
                self.assertIn(fragment, done.stderr)
                for figure in FIGURES:
                    self.assertFalse(os.path.exists(os.path.join(self.dir, figure)))

    def test_files_of_more_than_one_run_are_refused(self):
        def path(name):
            return os.path.join(self.dir, name)

        def edit(name, old, new):
            with open(path(name), "rb") as f:
                data = f.read()
            self.assertIn(old, data)
            with open(path(name), "wb") as f:
                f.write(data.replace(old, new, 1))

        def swap_two_samples():
            lines = handmade.synthetic_history(lambda t: 0.0)
            at = lines.index(next(ln for ln in lines if ln.startswith(handmade.real(41.0))))
            lines[at:at + 2], lines[at + 2:at + 4] = lines[at + 2:at + 4], lines[at:at + 2]
            handmade.write(path("acelero2.txt"), lines)

        cases = [
            ("another frequency in one file",
             lambda: edit("puntosModelar.txt", b"   10.00000    ", b"   12.00000    "),
             "puntosModelar.txt: not from the run of asentamientosDominio.txt: the "
             "parameter echoes differ (fr = 10 and 12)"),
            ("options in one file only",
             lambda: handmade.add_options(self.dir, ["--boundary=pml"],
                                          files=("acelero2.txt",)),
             "acelero2.txt: not from the run of asentamientosDominio.txt: the options "
             "differ (none and --boundary=pml)"),
            ("another total settlement",
             lambda: edit("puntosModelar.txt", b"-6.5766950E-03", b"-6.5766951E-03"),
             "puntosModelar.txt: not from the run of acelero2.txt: the total "
             "settlements differ"),
            ("samples out of order", swap_two_samples,
             "the sample of step 41 holds step 61: the samples are not in order"),
            ("a history shorter than its run",
             lambda: handmade.add_options(self.dir, ["--steps=200000"]),
             "acelero2.txt: its samples end at step 100001, but the run made 200000 "
             "steps (the last sample is step 199981)"),
            ("a history without samples",
             lambda: handmade.write(path("acelero2.txt"), handmade.HISTORY_HEADER
                                    + handmade.HISTORY_TAIL + handmade.ECHO),
             "acelero2.txt: holds no samples of the history"),
        ]
        for name, damage, fragment in cases:
            with self.subTest(name):
                handmade.write_finite_run(self.dir)
                damage()
                done = run_plot(self.dir)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr.splitlines(), [
                    done.stderr.strip()], "one line")
                self.assertIn(fragment, done.stderr)
                self.assertFalse(os.path.exists(path("historia.png")))

    def test_the_run_s_own_edges_and_a_contradicting_option_refused(self):
        cases = [
            # (options recorded by the run, options given, refusal or None)
            ([], ["--boundary=pml"], "--boundary=pml, but the run ran with "
                                     "--boundary=damping"),
            ([], ["--pml-cells=1000"], "--pml-cells=1000, but the run ran with the "
                                       "damping bands"),
            (["--boundary=pml"], ["--boundary=damping"],
             "--boundary=damping, but the run ran with --boundary=pml"),
            (["--boundary=pml", "--pml-cells=4"], ["--pml-cells", "10"],
             "--pml-cells=10, but the run ran with --pml-cells=4"),
            (["--boundary=pml", "--pml-cells=4"], [], None),
            (["--boundary=pml"], ["--boundary", "pml", "--pml-cells=10"], None),
            ([], ["--boundary=damping"], None),
        ]
        for recorded, given, refusal in cases:
            with self.subTest(recorded=recorded, given=given):
                handmade.write_finite_run(self.dir)
                handmade.add_options(self.dir, recorded)
                done = run_plot(self.dir, *given)
                if refusal is None:
                    self.assertEqual(done.returncode, 0, done.stderr)
                else:
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stderr, f"zapata-plot: {refusal} (its result "
                                                  "files say so; leave the option out)\n")

    def test_run_dir_that_is_not_a_directory(self):
        done = run_plot(os.path.join(self.dir, "acelero2.txt"))
        self.assertNotEqual(done.returncode, 0)
        self.assertRegex(done.stderr, r"^zapata-plot: .*not a directory\n$")


@NEEDS_MATPLOTLIB
class FigureContentTest(unittest.TestCase):
    """What the figures say of the hand-made run: B = 2, dx = dz = 0.5, so
    nB = 2 and the loaded width 2 nB dx is 2 m; row 41 lies 20 m deep."""

    @classmethod
    def setUpClass(cls):
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        from zapata import figures as zf

        cls.plt, cls.zf = plt, zf
        with tempfile.TemporaryDirectory() as tmp:
            handmade.write_finite_run(tmp)
            cls.settlement = zr.read_settlement(os.path.join(tmp, zr.SETTLEMENT_FILE))
            cls.history = zr.read_history(os.path.join(tmp, zr.HISTORY_FILE))
            cls.points = zr.read_points(os.path.join(tmp, zr.POINTS_FILE))

    def figure(self, draw, *data, **options):
        fig = draw(self.plt, *data, **options)
        self.addCleanup(self.plt.close, fig)
        return fig

    def test_every_figure_names_the_case_and_the_reflecting_box(self):
        for draw, data in ((self.zf.settlement_figure, (self.settlement, self.history)),
                           (self.zf.history_figure, (self.history,)),
                           (self.zf.stress_figure, (self.points, self.history))):
            with self.subTest(draw.__name__):
                shown = "\n".join(texts(self.figure(draw, *data)))
                self.assertIn("B = 2 m, H_1 = 1.5 m, dx = 0.5 m", shown)
                self.assertIn("Qe = 5000", shown)
                self.assertIn("refleja ondas", shown)

    def test_a_run_with_the_absorbing_layer_is_not_said_to_reflect(self):
        from zapata import analysis as za
        fig = self.figure(self.zf.settlement_figure, self.settlement, self.history,
                          za.Edges("pml", 12))
        shown = "\n".join(texts(fig))
        self.assertIn("capa absorbente (--boundary=pml, 12 celdas)", shown)
        self.assertNotIn("refleja", shown)
        # nx = 41, nz = 29: the layer is columns 1-12 and 30-41 and rows
        # 18-29, not the bands (columns 1-25 and 16-41).
        self.assertEqual(self.zf.band_spans(self.history.params, za.Edges("pml", 12)),
                         ((0.0, 5.5), (14.5, 20.0), (8.5, 14.0)))
        self.assertEqual(self.zf.band_spans(self.history.params, za.DAMPING)[:2],
                         ((0.0, 12.0), (7.5, 20.0)))

    def test_settlement_in_mm_at_the_snapshot_with_the_loaded_width(self):
        fig = self.figure(self.zf.settlement_figure, self.settlement, self.history)
        shown = texts(fig)
        self.assertIn("Asentamiento por columna: instant\u00e1nea en t = 1 s "
                      "(paso 100001)", shown)
        self.assertIn("ancho cargado 2 nB dx = 2 m", shown)
        self.assertTrue(any(t.startswith("B = 2 m") for t in shown))
        self.assertTrue(any("bandas de amortiguamiento" in t for t in shown))
        (line, *_) = fig.axes[0].get_lines()
        self.assertEqual(list(line.get_ydata()), [-2.2849083e-06, -1250.0, -500.0])

    def test_history_names_the_ramps_the_depth_and_the_steady_response(self):
        fig = self.figure(self.zf.history_figure, self.history)
        shown = "\n".join(texts(fig))
        self.assertIn("fin de la rampa de amplitud de Qe (0.6 s)", shown)
        self.assertNotIn("frecuencia (", shown)
        self.assertIn("z = 40 dz = 20 m", shown)
        # Vz = 1 mm/s sin(w t): u = 1 / (20 pi) mm, lagging the force by 90 deg.
        self.assertIn(f"amplitud {1 / (20 * math.pi):.4g} mm, fase -90\u00b0", shown)
        self.assertIn("amplitud 1 mm/s, fase 0\u00b0", shown)
        self.assertIn("4.0 periodos; estacionaria", shown)
        # The displacement panel holds the integral of Vz: it returns to
        # zero after every whole period.
        uz = fig.axes[2].get_lines()[0].get_ydata()
        self.assertAlmostEqual(float(uz[-1] - uz[-1 - 500]), 0.0, places=9)

    def test_in_english_the_same_numbers_in_english_words(self):
        from zapata import analysis as za

        history = "\n".join(texts(self.figure(self.zf.history_figure, self.history,
                                              lang="en")))
        for said in ("end of the amplitude ramp of Qe (0.6 s)",
                     f"amplitude {1 / (20 * math.pi):.4g} mm, phase -90\u00b0 from the force",
                     "between steps 60001 and 100001: 4.0 periods; steady",
                     "stratum 1: ro = ", "The edge damping of the model reflects waves"):
            self.assertIn(said, history)
        settlement = texts(self.figure(self.zf.settlement_figure, self.settlement,
                                       self.history, za.Edges("pml", 12), "en"))
        self.assertIn("Settlement of each column: snapshot at t = 1 s (step 100001)", settlement)
        self.assertIn("absorbing layer (values without physical meaning)", settlement)
        # No Spanish word left in any of the three.
        for draw, data in ((self.zf.settlement_figure, (self.settlement, self.history)),
                           (self.zf.history_figure, (self.history,)),
                           (self.zf.stress_figure, (self.points, self.history))):
            shown = "\n".join(texts(self.figure(draw, *data, lang="en")))
            for spanish in ("estrato", "paso", "amplitud ", "fase", " de ", " del ", " la "):
                self.assertNotIn(spanish, shown, draw.__name__)

    def test_isobar_labels_lie_below_the_surface(self):
        fig = self.figure(self.zf.stress_figure, self.points, self.history)
        import matplotlib.text
        labels = [t for t in fig.axes[0].findobj(matplotlib.text.Text)
                  if t.get_text().endswith(" %")]
        self.assertTrue(labels)
        for label in labels:
            self.assertGreater(label.get_position()[1], 0.0, label.get_text())


if __name__ == "__main__":
    unittest.main()
