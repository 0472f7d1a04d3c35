"""The program's warnings in Spanish: each form the program writes, in
full, with its numbers; a form not known comes back as it is."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from zapata import program_warnings as zw  # noqa: E402

W = "zapata: warning: "
# English words that no Spanish line keeps.
ENGLISH = re.compile(r"(?<![-\w])(the|of|and|is|are|at most|answer|rows|columns|cells|layer|load|"
                     r"stress|step|periods|fewer|than|below|above|warning)\b")


class SpanishWarningTest(unittest.TestCase):
    def test_every_form(self):
        cases = [
            (W + "edges: the damping bands leave 0 of the 26 columns and 16 of the 41 rows "
             "(1 to 16) undamped, fewer than half: the soil they hold back makes the settlement "
             "and the vibration those of a smaller, stiffer model (the settlement 15 % or more "
             "below that of a grid of half the spacings); use dx of at most 0.257 m and dz of "
             "at most 0.357 m, or --boundary=pml",
             "zapata: aviso: bordes: las bandas de amortiguamiento dejan sin amortiguar 0 de "
             "las 26 columnas y 16 de las 41 filas (1 a 16), menos de la mitad", "use dx de a "
             "lo sumo 0.257 m y dz de a lo sumo 0.357 m, o --boundary=pml"),
            (W + "edges: the absorbing layer of 12 cells takes columns of the loaded strip "
             "(columns 11 to 14): the load acts inside the layer, which absorbs what it should "
             "carry; use --pml-cells=10 or less",
             "la capa absorbente de 12 celdas toma columnas de la faja cargada (columnas 11 a "
             "14)", "use --pml-cells=10 o menos"),
            (W + "history row: row 41, where the progress lines and the history read the stress, "
             "lies at depth 40 dz = 17.5 m inside the bottom damping band (rows 16 to 41): the "
             "stress recorded there is damped; use dz of at most 0.265 m",
             "40 dz = 17.5 m dentro de la banda de amortiguamiento del fondo (filas 16 a 41)",
             "use dz de a lo sumo 0.265 m"),
            (W + "loaded width: the strip loads 2 nB = 2 columns, 2 nB dx = 2 m, 20 % off B = "
             "2.5 m: Qe and Q0 act as a stress on that width; choose dx so that B / dx is an "
             "even whole number",
             "la faja carga 2 nB = 2 columnas, 2 nB dx = 2 m, 20 % distinto de B = 2.5 m",
             "B / dx sea un entero par"),
            (W + "stability: C = dt Vp sqrt(1/dx^2 + 1/dz^2) = 0.865 in stratum 1 (Vp = 1223 "
             "m/s, rows 1 to 150 only) is above 0.714, the most measured to stay finite with "
             "the edge damping: the run will turn to NaN; for these soils use dx = dz of at "
             "least 0.0248 m",
             "= 0.865 en el estrato 1 (Vp = 1223 m/s, solo las filas 1 a 150) supera 0.714",
             "la corrida dar\u00e1 NaN; para estos suelos use dx = dz de al menos 0.0248 m"),
            (W + "steady state: only 0.4 periods of the 1 Hz load fit between step 60000 (where "
             "its amplitude reaches Qe) and the end, fewer than 4: the results show the "
             "transient, not the steady vibration; that needs fr of at least 10 Hz, or "
             "--steps=460001",
             "solo 0.4 periodos de la carga de 1 Hz caben entre el paso 60000",
             "fr de al menos 10 Hz, o --steps=460001"),
            ("fr = 2; fr = 4: " + W + "load: the amplitude Qe (answer 11) = 6e4 N/m2 exceeds "
             "the dead load Q0 (answer 13) = 5e4 N/m2: the strip pulls on the soil for part of "
             "each cycle, where a footing would lift off, which the linear model cannot know; "
             "its answers hold for Qe up to Q0",
             "fr = 2; fr = 4: zapata: aviso: carga: la amplitud Qe (respuesta 11) = 6e4 N/m2",
             "durante parte de cada ciclo"),
        ]
        for english, *spanish in cases:
            with self.subTest(english[:60]):
                line = zw.in_spanish(english)
                for fragment in spanish:
                    self.assertIn(fragment, line)
                self.assertIsNone(ENGLISH.search(line), line)

    def test_another_form_as_it_is(self):
        for line in (W + "edges: a form of a later version", "not a warning at all",
                     W + "console: standard output failed after 10 bytes"):
            self.assertEqual(zw.in_spanish(line), line)


if __name__ == "__main__":
    unittest.main()
