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
        self.assertEqual(msg.text("report.window", "es", fr=10), "Ventana del ajuste a fr = 10 Hz")
        self.assertEqual(msg.text("report.window", "en", fr=10), "Window of the fit at fr = 10 Hz")
        self.assertEqual(msg.text("report.at", "en", i=2, j=3, x=0.5, z=1),
                         "column 2, row 3: x = 0.5 m, z = 1 m")

    def test_every_zone_of_the_severity_chart_is_named_in_both_languages(self):
        from zapata import analysis as za

        for zone in za.SEVERITY_ZONES:
            with self.subTest(zone=zone):
                # English is the zone's own name, which the tables write.
                self.assertEqual(za.zone_name(zone, "en"), zone)
                self.assertNotEqual(za.zone_name(zone, "es"), zone)
        self.assertEqual(za.zone_name("slightly rough", "es"), "algo \u00e1spera")


if __name__ == "__main__":
    unittest.main()
