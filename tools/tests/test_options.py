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
                         ("--footing=flexible",)]:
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
            ("--steps=200000", "--steps=300000"): "recorded twice",
            ("-h",): "not an option",
            ("--help",): "not an option",
        }
        for recorded, why in cases.items():
            with self.subTest(recorded=recorded):
                found = options.invalid(recorded)
                self.assertIsNotNone(found)
                self.assertIn(why, found)

    def test_values(self):
        self.assertEqual(options.values(("--steps=200000", "--boundary=pml")),
                         {"steps": "200000", "boundary": "pml"})


if __name__ == "__main__":
    unittest.main()
