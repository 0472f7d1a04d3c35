"""zapata-report and zapata-sweep --report: the PDF's pages rendered to PNG
(pdftoppm) and their text (pdftotext), and the refusal of a run that is
not finite."""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
sys.path.insert(0, TOOLS)
sys.path.insert(0, HERE)

import handmade  # noqa: E402
import test_sweep  # noqa: E402

TOOL = os.path.join(TOOLS, "zapata-report")
HAVE_MATPLOTLIB = importlib.util.find_spec("matplotlib") is not None
HAVE_POPPLER = bool(shutil.which("pdftoppm") and shutil.which("pdftotext"))


def run_report(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True,
                          text=True, encoding="latin-1", timeout=300)


@unittest.skipUnless(HAVE_MATPLOTLIB and HAVE_POPPLER,
                     "the report needs matplotlib and its test pdftoppm and "
                     "pdftotext (Debian: python3-matplotlib, poppler-utils)")
class ReportTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def pages(self, pdf):
        """(number of pages rendered, the PDF's text). Every page must
        render to a PNG that is not blank."""
        import matplotlib.image

        prefix = os.path.join(self.dir, "page")
        subprocess.run(["pdftoppm", "-r", "30", "-png", pdf, prefix], check=True)
        images = sorted(f for f in os.listdir(self.dir) if f.startswith("page"))
        for name in images:
            pixels = matplotlib.image.imread(os.path.join(self.dir, name))
            self.assertGreater(pixels.std(), 0.01, f"{name} is blank")
            os.remove(os.path.join(self.dir, name))
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True,
                              capture_output=True, text=True).stdout
        return len(images), " ".join(text.split())

    def test_run_report(self):
        run = os.path.join(self.dir, "run")
        os.mkdir(run)
        handmade.write_finite_run(run)
        with open(os.path.join(run, "stderr.txt"), "w") as f:
            f.write("zapata: warning: a warning of the program\n")
        done = run_report(run)
        self.assertEqual(done.returncode, 0, done.stderr)
        pdf = os.path.join(run, "informe.pdf")
        self.assertEqual(done.stdout.strip(), pdf)
        count, text = self.pages(pdf)
        # The text page, then the settlement, the history and the section.
        self.assertEqual(count, 4)
        for fragment in [
            "B = 2 m", "E_1 = 50000000 N/m2", "Q0 = 50000 N/m2",
            # B = 2, dx = 0.5: 2 nB = 4 columns of 0.5 m; 14 m / 0.5 + 1 rows.
            "nx = 41 columnas, nz = 29 filas; nB = 2, nD = 20",
            "ancho cargado 2 nB dx = 2 m (B = 2 m): columnas 18 a 21",
            "z = 40 dz = 20 m",
            "zapata: warning: a warning of the program",
            "asentamiento total bajo el centro (archivos de resultados): -6.577 mm",
            # What the scan of the left half searches, named.
            "mayor tracci\u00f3n (esfuerzo vertical positivo SzN) de la mitad izquierda",
            # The maxima at grid points (28, 10) and (50, 2), in metres.
            "columna 28, fila 10: x = 13.5 m, z = 4.5 m",
            "columna 50, fila 2: x = 24.5 m, z = 0.5 m",
            # Vz = 1 mm/s cos(w t) at 10 Hz: u = 1 / (20 pi) mm lagging 90 deg.
            "desplazamiento bajo el centro: 0.01592 mm, fase -90.0 grados",
            "(4.0 periodos): estacionaria",
            "Asentamiento por columna", "Bulbo de esfuerzos", "refleja ondas",
        ]:
            self.assertIn(fragment, text)

    def first_page(self, pdf):
        text = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-layout", pdf, "-"],
                              check=True, capture_output=True, text=True).stdout
        return " ".join(text.split())

    def test_first_page_says_what_the_run_used_in_one_language(self):
        # The box caveat only for the damping bands, read from the files; the
        # language as asked, none of the other's words.
        cases = [
            ("bands, Spanish", [], [],
             ["UNA CAJA DE SUELO", "0.15 y 1.4 veces", "opciones de la orden: ninguna",
              "bandas de amortiguamiento de 25, 26 y 26 celdas", "zona de la carta"],
             ["A BOX OF SOIL", "steady", "Results in"]),
            ("bands, English", [], ["--lang", "en"],
             ["A BOX OF SOIL", "0.15 to 1.4 times", "command-line options: none",
              "damping bands of 25, 26 and 26 cells", "Key results", "very good"],
             ["CAJA", "estacionaria", "Resultados", "muy buena"]),
            ("layer, Spanish", ["--boundary=pml", "--pml-cells=4"], [],
             ["capa absorbente C-PML (--boundary=pml) de 4, 4 y 4 celdas",
              "opciones de la orden: --boundary=pml --pml-cells=4"],
             ["CAJA DE SUELO", "BOX"]),
        ]
        for name, options, args, present, absent in cases:
            with self.subTest(name):
                run = os.path.join(self.dir, name.replace(", ", "-").replace(" ", ""))
                os.mkdir(run)
                handmade.write_finite_run(run)
                handmade.add_options(run, options)
                done = run_report(run, *args)
                self.assertEqual(done.returncode, 0, done.stderr)
                text = self.first_page(os.path.join(run, "informe.pdf"))
                for fragment in present:
                    self.assertIn(fragment, text)
                for fragment in absent:
                    self.assertNotIn(fragment, text)
                if args:
                    # The figures' pages are in English as well.
                    _, whole = self.pages(os.path.join(run, "informe.pdf"))
                    for spanish in ("estrato", "Bulbo", "amplitud ", "respecto",
                                    "Asentamiento", "bandas", "fila"):
                        self.assertNotIn(spanish, whole)
                    self.assertIn("Stress bulb", whole)

    @unittest.skipUnless(test_sweep.built_zapata(), "zapata is not built: set ZAPATA_EXE "
                         "or build build/release/zapata for real runs")
    def test_a_real_run_of_each_edge_reported_without_repeating_its_options(self):
        source = os.path.join(os.path.dirname(TOOLS), "examples", "malla-minima.txt")
        cases = [
            ([], "bandas de amortiguamiento de 25, 26 y 26 celdas", "UNA CAJA DE SUELO"),
            (["--boundary", "pml", "--pml-cells", "8"],
             "capa absorbente C-PML (--boundary=pml) de 8, 8 y 8 celdas",
             "opciones de la orden: --boundary=pml --pml-cells=8"),
        ]
        for options, edges, said in cases:
            with self.subTest(options):
                run = os.path.join(self.dir, "run-" + "".join(options))
                os.mkdir(run)
                with open(source, "rb") as answers, open(os.devnull, "wb") as console, \
                        open(os.path.join(run, "stderr.txt"), "wb") as err:
                    subprocess.run([test_sweep.built_zapata(), *options], stdin=answers,
                                   stdout=console, stderr=err, cwd=run, check=True,
                                   env=dict(os.environ, OMP_NUM_THREADS="1"), timeout=300)
                done = run_report(run)
                self.assertEqual(done.returncode, 0, done.stderr)
                text = self.first_page(os.path.join(run, "informe.pdf"))
                self.assertIn(edges, text)
                self.assertIn(said, text)
                if options:
                    self.assertNotIn("CAJA DE SUELO", text)

    def test_without_saved_stderr_and_refused_when_not_finite(self):
        handmade.write_finite_run(self.dir)
        done = run_report(self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        _, text = self.pages(os.path.join(self.dir, "informe.pdf"))
        self.assertIn("no hay stderr.txt junto a los resultados", text)
        os.remove(os.path.join(self.dir, "informe.pdf"))
        handmade.write(os.path.join(self.dir, "acelero2.txt"), handmade.HISTORY_LINES)
        done = run_report(self.dir)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertIn("acelero2.txt: not finite from step 41 on", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "informe.pdf")))

    def test_sweep_report(self):
        stand_in = test_sweep.StandInSweepTest("test_with_xargs")
        stand_in.setUp()
        self.addCleanup(stand_in.tearDown)
        with open(os.path.join(stand_in.dir, "history-5.txt"), "ab") as f:
            f.write(b"")
        done = test_sweep.run_damped_sweep(stand_in.input, "--fr", "3,4,5,10", "--out",
                                           stand_in.out, "--zapata", stand_in.fake,
                                           "--report")
        self.assertEqual(done.returncode, 1, done.stderr)
        pdf = os.path.join(stand_in.out, "informe.pdf")
        self.assertIn(pdf, done.stdout)
        count, text = self.pages(pdf)
        # The text page, the curves, the table.
        self.assertEqual(count, 3)
        for fragment in [
            "Barrido de 4 frecuencias de input.txt",
            "fr = 4 Hz (el de la primera corrida; cada una tiene el suyo)",
            "fr = 3: zapata: severe (24): end-of-file during read",
            "fr = 5 Hz no estacionaria: la ventana abarca 2.0 periodos",
            "Tabla del barrido",
            "10 s\u00ed 0.01 -45.0",
        ]:
            self.assertIn(fragment, text)
        self.assertNotIn("------ --", text)  # the table's rows do not wrap
        # The box caveat opens the first page of a study of the damping bands.
        self.assertIn("LOS N\u00daMEROS DIN\u00c1MICOS RESPONDEN POR UNA CAJA DE SUELO",
                      self.first_page(pdf))
        self.assertIn("A BOX OF SOIL", done.stdout)


if __name__ == "__main__":
    unittest.main()
