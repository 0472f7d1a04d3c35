"""The option lines a run records after its parameter echo: the lines the
program writes are taken, tampered and foreign ones refused."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from zapata import options  # noqa: E402


class RecordedOptionsTest(unittest.TestCase):
    def test_what_the_program_records_is_taken(self):
        for recorded in [(), ("--steps=100001",), ("--steps=1000000000",),
                         ("--boundary=pml", "--pml-cells=20"),
                         ("--boundary=damping", "--pml-cells=5"),  # warned of, still run
                         ("--settlement=specified",), ("--settlement=elastic",),
                         ("--steps=200000", "--boundary=pml", "--footing=rigid", "--mass=0"),
                         ("--footing=rigid", "--mass=1.8e4"), ("--footing=rigid", "--mass=-0"),
                         ("--footing=flexible",), ("--damping=0.03",),
                         ("--boundary=pml", "--damping=0.01,0.05"), ("--damping=0.2",),
                         ("--damping=0,2e-2",),
                         ("--load=harmonic",),
                         ("--footing=rigid", "--motion=rocking", "--inertia=2e4",
                          "--height=1.5"),
                         ("--footing=rigid", "--motion=horizontal"),
                         ("--load=pulse:12.1",), ("--load=chirp:0:80",),
                         ("--footing=rigid", "--load-history=carga.txt",
                          "--load-history-sha256=7324de5d331396cdf63b87092a880eba")]:
            with self.subTest(recorded=recorded):
                self.assertIsNone(options.invalid(recorded))

    def test_tampered_lines_are_refused(self):
        cases = {
            ("--boundary=weird",): "--boundary takes pml or damping",
            ("--pml-cells=-5",): "--pml-cells takes a whole number from 1 to 100000",
            ("--pml-cells=100001",): "from 1 to 100000",
            ("--frobnicate",): "not an option of the program",
            ("--frobnicate=1",): "not an option of the program",
            ("--steps=100000",): "from 100001",
            ("--steps=1e6",): "from 100001",
            ("--steps=99999999999999999999",): "from 100001",
            ("--steps",): "has no value",
            ("--settlement=exact",): "elastic or specified",
            ("--footing=rigid", "--mass=nan"): "finite number",
            ("--footing=rigid", "--mass=1e39"): "finite number",
            ("--footing=rigid", "--mass=-1"): "finite number",
            ("--footing=rigid", "--mass="): "finite number",
            ("--mass=5",): "without --footing=rigid",
            ("--footing=rigid", "--motion=sliding"): "vertical or horizontal or rocking",
            ("--footing=rigid", "--inertia=-3"): "finite number of kg m per metre",
            ("--footing=rigid", "--height=inf"): "finite number of metres",
            ("--motion=rocking",): "--motion is recorded without --footing=rigid",
            ("--footing=flexible", "--height=2"): "--height is recorded without",
            ("--steps=200000", "--steps=300000"): "recorded twice",
            ("--damping=0.21",): "damping ratio from 0 to 0.2",
            ("--damping=-0.01",): "damping ratio from 0 to 0.2",
            ("--damping=0.01,0.02,0.03",): "damping ratio from 0 to 0.2",
            ("--damping=nan",): "damping ratio from 0 to 0.2",
            ("--damping=",): "damping ratio from 0 to 0.2",
            ("--load=pulse:0",): "pulse:FC",
            ("--load=chirp:0:0",): "chirp:F1:F2",
            ("--load=sine",): "harmonic, pulse:FC",
            ("--load-history=h.txt",): "without its digest",
            ("--load-history-sha256=7324de5d331396cdf63b87092a880eba",): "without its digest",
            ("--load-history=h.txt", "--load-history-sha256=XYZ"): "32 hex digits",
            ("--load=pulse:20", "--load-history=h.txt",
             "--load-history-sha256=7324de5d331396cdf63b87092a880eba"): "recorded together",
            ("-h",): "not an option",
            ("--help",): "not an option",
        }
        for recorded, why in cases.items():
            with self.subTest(recorded=recorded):
                found = options.invalid(recorded)
                self.assertIsNotNone(found)
                self.assertIn(why, found)

    def test_damping_ratios(self):
        self.assertEqual(options.damping_ratios(()), (0.0, 0.0))
        self.assertEqual(options.damping_ratios(("--damping=0.03",)), (0.03, 0.03))
        self.assertEqual(options.damping_ratios(("--damping=0.01,0.05",)), (0.01, 0.05))

    def test_values(self):
        self.assertEqual(options.values(("--steps=200000", "--boundary=pml")),
                         {"steps": "200000", "boundary": "pml"})


if __name__ == "__main__":
    unittest.main()
