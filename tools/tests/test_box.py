"""zapata_box: the series of the strip on an elastic box against its limits:
a box far wider and deeper than the strip gives Flamant's settlement of the
half-space (the centre less a point 3 b away), a pressure over the whole
width the one-dimensional compression, and a right side free of normal
stress the antisymmetric half of a box twice as wide; the box of a zapata
grid from its echo."""

import math
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from zapata.references import box  # noqa: E402


class SeriesTest(unittest.TestCase):
    def test_limits(self):
        E, p, b = 1.0e8, 1.0e4, 1.0
        for v in (0.1, 0.3, 0.45):
            with self.subTest(v=v):
                mu = E / (2.0 * (1.0 + v))
                L, H = 2000.0, 1000.0
                c = L / 2.0

                def u(x):
                    return box.box_settlement(L, H, c - b, c + b, p, E, v, x, 0.0,
                                              terms=200000)

                flamant = 6.0 * math.log(2.0) * (1.0 - v) * p * b / (math.pi * mu)
                self.assertAlmostEqual((u(c) - u(c + 3.0 * b)) / flamant, 1.0, delta=1e-4)
                one_d = p * 7.0 * (1.0 + v) * (1.0 - 2.0 * v) / ((1.0 - v) * E)
                self.assertAlmostEqual(
                    box.box_settlement(10.0, 7.0, 0.0, 10.0, p, E, v, 3.0, 0.0) / one_d, 1.0,
                    delta=1e-9)
                # The free right side is the middle of a smooth box twice as
                # wide whose right half carries the mirror image of the load
                # with the sign turned.
                for x, z in ((4.0, 0.0), (9.0, 1.5)):
                    free = box.box_settlement(20.0, 14.0, 3.0, 5.0, p, E, v, x, z, right="free")
                    mirrored = (box.box_settlement(40.0, 14.0, 3.0, 5.0, p, E, v, x, z)
                                - box.box_settlement(40.0, 14.0, 35.0, 37.0, p, E, v, x, z))
                    self.assertAlmostEqual(free / mirrored, 1.0, delta=1e-6)

    def test_the_box_of_a_grid(self):
        # B = 2, dx = dz = 0.1: 201 x 141, nB = 10, nD = 100.
        params = {"B": 2.0, "Lx": 20.0, "Lz": 14.0, "dx": 0.1, "dz": 0.1}
        L, H, x0, x1, x, z = box.model_box(params)
        for got, want in ((L, 20.05), (H, 14.05), (x0, 8.9), (x1, 10.9), (x, 9.95),
                          (z, 0.05)):
            self.assertAlmostEqual(got, want, places=5)


if __name__ == "__main__":
    unittest.main()
