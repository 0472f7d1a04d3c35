"""The tools' numbers of the command line: every extreme a user or a script
can type is one refusal naming the option, never an exception of the
arithmetic behind it."""

import argparse
import contextlib
import io
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from zapata import arguments as za  # noqa: E402

# Texts no number of any option may be; each refused with ArgumentError.
NOT_NUMBERS = ["", "   ", "abc", "1,5e", "--", "1e", "e5", "0x10", "1_000", "nan",
               "NaN", "-nan", "inf", "-Infinity", "1e999999999", "-1e999999999",
               "1e400", "3.5e38", "1e-999999999", "1e-50", "1e-39", "1" * 70,
               "1.234567890123456789", "12\n", "\u0661", "1e+", "--5", "1..2"]


class RealTest(unittest.TestCase):
    def test_every_extreme_is_one_refusal_that_names_the_option(self):
        for text in NOT_NUMBERS:
            with self.subTest(text=text):
                with self.assertRaises(za.ArgumentError) as caught:
                    za.real(text, "--mass")
                message = str(caught.exception)
                self.assertTrue(message.startswith("--mass: "), message)
                self.assertNotIn("\n", message)
                self.assertLess(len(message), 200)

    def test_the_edges_of_single_precision_are_taken(self):
        for text, value in (("3.4e38", 3.4e38), ("-3.4e38", -3.4e38), ("1.2e-38", 1.2e-38),
                            ("0", 0.0), ("-0", 0.0), ("+5", 5.0), (" 7.5 ", 7.5), ("1E3", 1000.0)):
            with self.subTest(text=text):
                self.assertEqual(za.real(text, "--x"), value)

    def test_limits(self):
        cases = [("0", {"positive": True}), ("-1", {"positive": True}),
                 ("0.5", {"below": 0.5}), ("-1", {"least": 0}), ("101", {"most": 100})]
        for text, limits in cases:
            with self.subTest(text=text, limits=limits):
                with self.assertRaises(za.ArgumentError):
                    za.real(text, "--x", **limits)
        self.assertEqual(za.real("0.49", "--x", below=0.5, least=0), 0.49)


class CountTest(unittest.TestCase):
    def test_refused(self):
        for text in ["", "0", "-1", "1.5", "1e3", "abc", "99999999999", "9" * 4000, "nan",
                     "\u0663", "+"]:
            with self.subTest(text=text):
                with self.assertRaises(za.ArgumentError):
                    za.count(text, "--jobs", least=1, most=4096)

    def test_taken(self):
        self.assertEqual(za.count("8", "--jobs", least=1, most=4096), 8)
        self.assertEqual(za.count("1000000000", "--steps", least=100001,
                                  most=1000000000), 1000000000)


class ValuesTest(unittest.TestCase):
    def test_ranges_and_lists(self):
        self.assertEqual(za.values("2:10:2", "--fr"), ["2", "4", "6", "8", "10"])
        self.assertEqual(za.values("5e7,1e8", "--vary E_1"), ["50000000", "100000000"])
        self.assertEqual(za.values("1:3", "--fr"), ["1", "2", "3"])
        self.assertEqual(za.values("0.1:0.3:0.1", "--fr"), ["0.1", "0.2", "0.3"])
        self.assertEqual(za.values("-2,0,2", "--vary Q0", positive=False),
                         ["-2", "0", "2"])
        # A step finer than the values' digits: exact, not a rounded loop.
        self.assertEqual(za.values("1e10:1e10:1e-30", "--fr"), ["10000000000"])

    def test_refused(self):
        cases = ["1e999999999", "1e999999", "1e400", "1e-999999999", "2:1e999999999:1",
                 "1:2:1e-999999999", "1:2:0", "1:2:-1", "5:1", "1:2:3:4", "0", "-5",
                 "nan", "inf", "1:inf", "", ",", "2,2", "2,2.0", "1:100000",
                 "1:1.0000000000000001:1e-17", "1e10:1.0000001e10:1e-9", "abc:5", "3,,4"]
        for text in cases:
            with self.subTest(text=text):
                with self.assertRaises(za.ArgumentError) as caught:
                    za.values(text, "--fr")
                self.assertTrue(str(caught.exception).startswith("--fr: "))

    def test_a_value_is_short_enough_for_a_directory_name(self):
        for text in ("3.4e38", "1.2e-38", "1.2345678901234567e-38"):
            (value,) = za.values(text, "--fr")
            self.assertLess(len(value), 80)


class ParserTest(unittest.TestCase):
    def parse(self, argv):
        parser = za.Parser(prog="zapata-tool")
        parser.add_argument("--fr", type=za.option_type(za.values, "--fr"))
        parser.add_argument("--jobs", type=za.option_type(za.count, "--jobs", most=4096))
        parser.add_argument("--mass", type=za.option_type(za.real, "--mass", positive=True))
        parser.add_argument("--lang", choices=("es", "en"))
        err = io.StringIO()
        with contextlib.redirect_stderr(err), self.assertRaises(SystemExit) as caught:
            parser.parse_args(argv)
        return caught.exception.code, err.getvalue()

    def test_each_refusal_is_one_line_and_status_2(self):
        for argv in (["--fr", "1e999999999"], ["--fr=1e-999999999"], ["--jobs", "0"],
                     ["--mass", "nan"], ["--mass", ""], ["--lang", "fr"], ["--frobnicate"],
                     ["--mass"], ["--jobs", "x" * 10000]):
            with self.subTest(argv=argv[:2]):
                code, err = self.parse(argv)
                self.assertEqual(code, za.BAD_ARGUMENTS)
                self.assertEqual(err.count("\n"), 1, err)
                self.assertTrue(err.startswith("zapata-tool: error: "), err)
                self.assertLess(len(err), 300)

    def test_the_option_is_named_once(self):
        _, err = self.parse(["--mass", "-5"])
        self.assertEqual(err, "zapata-tool: error: --mass: '-5' must be positive\n")

    def test_taken_values_arrive_converted(self):
        parser = za.Parser(prog="t")
        parser.add_argument("--fr", type=za.option_type(za.values, "--fr"))
        self.assertEqual(parser.parse_args(["--fr", "2:4"]).fr, ["2", "3", "4"])
        self.assertIsInstance(parser, argparse.ArgumentParser)


if __name__ == "__main__":
    unittest.main()
