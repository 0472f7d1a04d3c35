"""zapata-report and zapata-sweep --report: the first pages' text
(pdftotext) in a table of cases, every page rendered (pdftoppm), the
rigid block's soil against a stand-in of known impedance, the JSON against
the report, and the refusal of a run that is not finite."""

import cmath
import importlib.util
import json
import math
import os
import re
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
HAVE_LIBRARIES = all(importlib.util.find_spec(m) is not None
                     for m in ("matplotlib", "reportlab"))
HAVE_POPPLER = bool(shutil.which("pdftoppm") and shutil.which("pdftotext"))

# Words of one language that the other's report must not hold.
SPANISH = ("estrato", "Bulbo", "amplitud", "respecto", "Asentamiento", "bandas", "fila",
           "celdas", "Resultados", "estacionaria", "grados", "columna", "muy buena")
ENGLISH = ("stratum", "Stress bulb", "amplitude", "from the force", "Settlement", "bands",
           "row ", "cells", "Results", "steady", "degrees", "column", "very good")


def run_report(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True,
                          text=True, encoding="latin-1", timeout=300)


def pdf_text(pdf, first=None, last=None):
    pages = (["-f", str(first)] if first else []) + (["-l", str(last)] if last else [])
    text = subprocess.run(["pdftotext", *pages, "-layout", pdf, "-"], check=True,
                          capture_output=True, text=True).stdout
    return " ".join(text.split())


def rigid_run(run_dir, K, mass, fr=10.0):
    """A hand-made run of the rigid footing whose block of `mass` stands on a
    soil of impedance K (N/m per m): u = F / (K - M w^2)."""
    handmade.write_finite_run(run_dir)
    w = 2.0 * math.pi * fr
    handmade.write(os.path.join(run_dir, "zapataRigida.txt"),
                   handmade.synthetic_footing(1.0 / (K - mass * w * w), mass, fr))


@unittest.skipUnless(HAVE_LIBRARIES and HAVE_POPPLER,
                     "the report needs matplotlib and reportlab and its test pdftoppm "
                     "and pdftotext (Debian: python3-matplotlib, python3-reportlab, "
                     "poppler-utils)")
class ReportTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def rendered(self, pdf):
        """The number of pages, each rendered to a PNG that is not blank."""
        import matplotlib.image

        prefix = os.path.join(self.dir, "page")
        subprocess.run(["pdftoppm", "-r", "30", "-png", pdf, prefix], check=True)
        images = sorted(f for f in os.listdir(self.dir) if f.startswith("page"))
        for name in images:
            pixels = matplotlib.image.imread(os.path.join(self.dir, name))
            self.assertGreater(pixels.std(), 0.01, f"{name} is blank")
            os.remove(os.path.join(self.dir, name))
        return len(images)

    def assertNoWord(self, text, words):
        for word in words:
            # Words, not option names (--pml-cells) or parts of other words.
            self.assertIsNone(re.search(r"(?<![-\w])" + re.escape(word.strip()) + r"\b", text),
                              word)

    def assertInOrder(self, text, fragments):
        at = -1
        for fragment in fragments:
            found = text.find(fragment, at + 1)
            self.assertGreater(found, at, f"{fragment!r} not after the one before it")
            at = found

    def test_first_pages(self):
        K = 5.0e8 + 2j * math.pi * 10.0 * 3.0e6
        cases = [
            # name, options of the run, of the report, in order on page 1, absent
            ("bands, Spanish", [], ["--project", "Planta Norte", "--case", "C-1"],
             ["Informe de la corrida de zapata", "Proyecto Planta Norte", "Caso C-1",
              "Fecha 20", "Versi\u00f3n del programa zapata ", "Archivo de entrada",
              "UNA CAJA DE SUELO", "Resultados", "Asentamiento total bajo el centro -6.577 mm",
              "Amplitud del desplazamiento bajo el centro 0.01592 mm",
              "Fase del desplazamiento respecto a la fuerza -90.0 grados",
              "mm/s muy buena", "Rigidez din\u00e1mica Re K"],
             ENGLISH),
            ("bands, English", [], ["--lang", "en"],
             ["Report of the zapata run", "Project (not given: --project)", "Case ",
              "Program version zapata ", "A BOX OF SOIL", "Results",
              "Total settlement under the centre -6.577 mm",
              "Phase of the displacement from the force -90.0 degrees", "mm/s very good"],
             SPANISH),
            ("layer, Spanish", ["--boundary=pml", "--pml-cells=4"], [],
             ["Resultados", "Asentamiento total", "corrida con la capa absorbente "
              "(--boundary=pml, 4 celdas)"],
             ENGLISH + ("CAJA DE SUELO",)),
            ("rigid block of 20000 kg/m, English", [], ["--lang", "en"],
             ["Results", "Rigid block and soil (zapataRigida.txt)",
              "Mass of the block M 20000 kg/m",
              "The soil's impedance: Re K 5e+08 N/m per m",
              "The soil's impedance: c = Im K / w 3e+06 N s/m per m",
              f"Block: Re (F / u) = Re K - M w\u00b2 "
              f"{5.0e8 - 20000 * (20 * math.pi) ** 2:.4g} N/m per m"],
             SPANISH + ("Dynamic stiffness Re K",)),
        ]
        for number, (name, options, args, present, absent) in enumerate(cases):
            with self.subTest(name):
                run = os.path.join(self.dir, f"case{number}")
                os.mkdir(run)
                if "rigid" in name:
                    rigid_run(run, K, 20000.0)
                else:
                    handmade.write_finite_run(run)
                handmade.add_options(run, options)
                done = run_report(run, *args)
                self.assertEqual(done.returncode, 0, done.stderr)
                pdf = os.path.join(run, "informe.pdf")
                first = pdf_text(pdf, 1, 1)
                self.assertInOrder(first, present)
                whole = pdf_text(pdf)
                self.assertNoWord(whole, absent)
                # The answer first, the parameters after the figures.
                self.assertInOrder(whole, [present[-1], "1.", "3.", "E_1 50000000 N/m2"])

    def test_every_page_the_warnings_and_the_json(self):
        run = os.path.join(self.dir, "run")
        os.mkdir(run)
        handmade.write_finite_run(run)
        with open(os.path.join(run, "stderr.txt"), "w") as f:
            f.write("zapata: warning: a warning of the program\n")
        out = os.path.join(self.dir, "elsewhere", "caso-en.pdf")
        os.mkdir(os.path.dirname(out))
        done = run_report(run, "-o", out, "--lang", "en")
        self.assertEqual(done.returncode, 0, done.stderr)
        json_path = out[:-4] + ".json"
        self.assertEqual(done.stdout.split(), [out, json_path])
        self.assertFalse(os.path.exists(os.path.join(run, "informe.pdf")))
        # The answer, three figures, the tables.
        self.assertGreaterEqual(self.rendered(out), 4)
        text = pdf_text(out)
        self.assertInOrder(text, ["Figure 1. Settlement of each column",
                                  "Figure 2. History under the centre",
                                  "Figure 3. Bulb of vertical stress",
                                  "Parameters of the case", "Grid and derived numbers",
                                  "Columns nx, rows nz 41, 29",
                                  "Loaded width 2 nB dx (B = 2 m): columns 18 to 21 2 m",
                                  "Command-line options (recorded in the files) none",
                                  "zapata: warning: a warning of the program"])
        with open(json_path, encoding="utf-8") as f:
            answer = json.load(f)
        results = answer["results"]
        self.assertEqual(answer["tool"], "zapata-report")
        self.assertEqual(answer["warnings"], ["zapata: warning: a warning of the program"])
        self.assertEqual(results["settlement_total_m"], -6.576695e-3)
        # Vz = 1 mm/s cos(w t) at 10 Hz: u = 1 / (20 pi) mm lagging 90 degrees.
        self.assertAlmostEqual(results["steady"]["uz_amplitude_mm"], 1 / (20 * math.pi))
        self.assertAlmostEqual(results["steady"]["uz_phase_deg"], -90.0, places=4)
        self.assertEqual(results["steady"]["severity_zone"], "very good")
        self.assertEqual(results["max_tension_Sz"]["column"], 28)

    def test_the_soil_under_a_rigid_block(self):
        # The block's F / u is K - M w^2; the soil's K comes back whole.
        w = 2.0 * math.pi * 10.0
        for K, mass in ((5.0e8 + 1j * w * 3.0e6, 20000.0), (2.0e8 + 1j * w * 1.0e6, 0.0)):
            with self.subTest(mass=mass), tempfile.TemporaryDirectory() as run:
                rigid_run(run, K, mass)
                done = run_report(run)
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(os.path.join(run, "informe.json"), encoding="utf-8") as f:
                    rigid = json.load(f)["results"]["rigid_footing"]
                soil, block = rigid["soil"], rigid["block_F_over_u"]
                self.assertAlmostEqual(soil["K_re_N_per_m_per_m"] / K.real, 1.0, places=5)
                self.assertAlmostEqual(soil["c_N_s_per_m_per_m"] / (K.imag / w), 1.0,
                                       places=5)
                self.assertAlmostEqual(block["K_re_N_per_m_per_m"] / (K.real - mass * w * w),
                                       1.0, places=5)
                self.assertAlmostEqual(rigid["uz_phase_deg"],
                                       -math.degrees(cmath.phase(K - mass * w * w)), places=3)

    def test_refused_when_not_finite(self):
        handmade.write_finite_run(self.dir)
        handmade.write(os.path.join(self.dir, "acelero2.txt"), handmade.HISTORY_LINES)
        done = run_report(self.dir)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertIn("acelero2.txt: not finite from step 41 on", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "informe.pdf")))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "informe.json")))

    @unittest.skipUnless(test_sweep.built_zapata(), "zapata is not built: set ZAPATA_EXE "
                         "or build build/release/zapata for real runs")
    def test_a_real_run_of_each_edge(self):
        source = os.path.join(os.path.dirname(TOOLS), "examples", "malla-minima.txt")
        cases = [
            ([], "bandas de amortiguamiento de 25, 26 y 26 celdas", "UNA CAJA DE SUELO"),
            (["--boundary", "pml", "--pml-cells", "8"],
             "capa absorbente C-PML (--boundary=pml) de 8, 8 y 8 celdas",
             "Opciones de la orden (registradas en los archivos) --boundary=pml "
             "--pml-cells=8"),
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
                text = pdf_text(os.path.join(run, "informe.pdf"))
                self.assertIn(edges, text)
                self.assertIn(said, text)
                if options:
                    self.assertNotIn("CAJA DE SUELO", text)

    def test_sweep_report(self):
        stand_in = test_sweep.StandInSweepTest("test_with_xargs")
        stand_in.setUp()
        self.addCleanup(stand_in.tearDown)
        for lang, present, absent in (
                ("es", ["Informe del barrido de frecuencias de zapata", "Proyecto P-7",
                        "Versi\u00f3n del programa", "Archivo de entrada input.txt",
                        "UNA CAJA DE SUELO", "Resumen",
                        "fr = 5 Hz no estacionaria: la ventana abarca 2.0 periodos",
                        "Tabla del barrido", "10 s\u00ed 0.01 -45.0"], ENGLISH),
                ("en", ["Report of the zapata frequency sweep", "Project P-7",
                        "A BOX OF SOIL", "Summary",
                        "fr = 5 Hz not steady: the window holds 2.0 periods",
                        "Table of the sweep", "10 yes 0.01 -45.0"], SPANISH)):
            with self.subTest(lang):
                done = test_sweep.run_damped_sweep(
                    stand_in.input, "--fr", "3,4,5,10", "--out", stand_in.out, "--zapata",
                    stand_in.fake, "--report", "--lang", lang, "--project", "P-7",
                    "--replace")
                self.assertEqual(done.returncode, 1, done.stderr)
                pdf = os.path.join(stand_in.out, "informe.pdf")
                self.assertIn(pdf, done.stdout)
                self.assertGreaterEqual(self.rendered(pdf), 2)
                self.assertInOrder(pdf_text(pdf, 1, 1), present)
                whole = pdf_text(pdf)
                self.assertIn("fr = 3 zapata: severe (24): end-of-file during read", whole)
                self.assertNoWord(whole, absent)


if __name__ == "__main__":
    unittest.main()
