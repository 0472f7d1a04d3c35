"""The message catalogue: every entry in both languages, with the same
fields in each, so that a text asked in either language is there and takes
the values its caller gives."""

import os
import string
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from zapata import messages as msg  # noqa: E402


def fields(text):
    return sorted(name for _, name, _, _ in string.Formatter().parse(text) if name)


class CatalogueTest(unittest.TestCase):
    def test_every_entry_has_both_languages_with_the_same_fields(self):
        for key, texts in msg.MESSAGES.items():
            with self.subTest(key=key):
                self.assertEqual(len(texts), len(msg.LANGUAGES))
                spanish, english = texts
                self.assertTrue(spanish and english)
                self.assertEqual(fields(spanish), fields(english))

    def test_a_text_in_the_language_asked(self):
        self.assertEqual(msg.text("report.results_in", "es", path="r"), "Resultados en r")
        self.assertEqual(msg.text("report.results_in", "en", path="r"), "Results in r")
        self.assertEqual(msg.text("report.maximum_none", "en", what="w"),
                         "  w: none (no positive value)")


if __name__ == "__main__":
    unittest.main()
