"""The result-file readers on hand-made files, and the grid counts."""

import math
import os
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

import handmade  # noqa: E402
from zapata import results as zr  # noqa: E402


class TempDirCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def write(self, name, lines):
        return handmade.write(os.path.join(self.dir, name), lines)

    def write_bytes(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


class ParameterEchoTest(TempDirCase):
    def test_every_label_is_read_under_its_short_name(self):
        # The Latin-1 labels (M\xf3dulo, exc\xe9ntrica, oscilaci\xf3n, m\xe1quina)
        # must match byte for byte, so all sixteen values arriving proves them.
        result = zr.read_settlement(self.write("s.txt", handmade.SETTLEMENT_LINES))
        self.assertEqual(result.params, handmade.PARAMS)
        self.assertEqual(list(result.params), [k for k, _ in zr.ECHO_LABELS])

    def test_the_echo_reads_the_same_from_all_three_files(self):
        handmade.write_run(self.dir)
        echoes = [
            zr.read_settlement(os.path.join(self.dir, zr.SETTLEMENT_FILE)).params,
            zr.read_history(os.path.join(self.dir, zr.HISTORY_FILE)).params,
            zr.read_points(os.path.join(self.dir, zr.POINTS_FILE)).params,
        ]
        self.assertEqual(echoes[0], echoes[1])
        self.assertEqual(echoes[0], echoes[2])

    def test_non_finite_echo_values(self):
        lines = list(handmade.SETTLEMENT_LINES)
        lines[-16] = " Ancho faja de carga (m) = " + handmade.NAN
        lines[-15] = " Ancho dominio de suelo (m) = " + handmade.INF
        lines[-14] = " Profundidad dominio de suelo (m) = " + handmade.NINF
        params = zr.read_settlement(self.write("s.txt", lines)).params
        self.assertTrue(math.isnan(params["B"]))
        self.assertEqual(params["Lx"], math.inf)
        self.assertEqual(params["Lz"], -math.inf)


class SettlementReaderTest(TempDirCase):
    def test_columns_and_sums(self):
        result = zr.read_settlement(self.write("s.txt", handmade.SETTLEMENT_LINES))
        np.testing.assert_array_equal(result.column, [2.0, 3.0, 4.0])
        self.assertEqual(result.settlement[0], -2.2849083e-09)
        self.assertTrue(math.isnan(result.settlement[1]))
        self.assertEqual(result.settlement[2], -0.5)

    def test_header_and_echo_alone(self):
        # A grid of fewer than 5 columns prints no column record.
        lines = handmade.SETTLEMENT_LINES[:1] + handmade.ECHO
        result = zr.read_settlement(self.write("s.txt", lines))
        self.assertEqual(result.column.shape, (0,))
        self.assertEqual(result.params["B"], 2.0)


class HistoryReaderTest(TempDirCase):
    def setUp(self):
        super().setUp()
        self.result = zr.read_history(self.write("h.txt", handmade.HISTORY_LINES))

    def test_two_line_samples_are_joined_in_column_order(self):
        r = self.result
        self.assertEqual(len(r.nt), 3)
        self.assertEqual(
            [r.Sz1[1], r.Vx1[1], r.Vz1[1], r.Sz41[1], r.dS[1]],
            [12.5, -1.0e-03, 2.4999999e-03, -3.75, 1.5000001e-07],
        )

    def test_steps_count_from_the_position_of_the_sample(self):
        # The first sample is the all-zero row 1, its step field included.
        np.testing.assert_array_equal(self.result.nt, [1, 21, 41])
        np.testing.assert_allclose(self.result.t, [0.0, 20 * 9.9999997e-06,
                                                   40 * 9.9999997e-06])

    def test_nan_and_infinity_fields(self):
        r = self.result
        self.assertEqual(r.Sz1[2], math.inf)
        self.assertTrue(math.isnan(r.Vx1[2]))
        self.assertEqual(r.Vz1[2], -math.inf)
        self.assertEqual(r.Sz41[2], 9999999.0)
        self.assertTrue(math.isnan(r.dS[2]))

    def test_total_settlement_and_maxima(self):
        r = self.result
        self.assertEqual(r.total_settlement, -6.576695e-03)
        self.assertEqual((r.max_Sz, r.max_Sz_at), (9560.897, (28, 10)))
        self.assertEqual((r.max_V, r.max_V_at), (7.1927585e-02, (50, 2)))


class PointsReaderTest(TempDirCase):
    def test_points_in_file_order(self):
        r = zr.read_points(self.write("p.txt", handmade.POINTS_LINES))
        np.testing.assert_array_equal(r.X, [0.5, 0.5, 1.0, 1.0, 1.5, 1.5])
        np.testing.assert_array_equal(r.Z, [0.5, 1.0, 0.5, 1.0, 0.5, 1.0])
        self.assertEqual(r.Sz[0], 95.0)
        self.assertTrue(math.isnan(r.Sz[2]))
        self.assertEqual(r.Sz[3], math.inf)
        self.assertEqual(r.Sz[4], 5.0000001e-02)
        self.assertEqual(r.total_settlement, -6.576695e-03)


class LineEndingTest(TempDirCase):
    def test_cr_is_not_part_of_the_last_field(self):
        data = handmade.encode(handmade.POINTS_LINES)
        self.assertIn(b"\r\n", data)
        r = zr.read_points(self.write_bytes("p.txt", data))
        self.assertEqual(r.params["Q0"], 50000.0)

    def test_bare_line_feeds_are_read_alike(self):
        data = handmade.encode(handmade.POINTS_LINES).replace(b"\r\n", b"\n")
        r = zr.read_points(self.write_bytes("p.txt", data))
        self.assertEqual(r.Sz[0], 95.0)


class BrokenFileTest(TempDirCase):
    """Every fault names the file and comes as ResultFileError."""

    def check(self, reader, data, fragment):
        path = self.write_bytes("f.txt", data)
        with self.assertRaises(zr.ResultFileError) as caught:
            reader(path)
        message = str(caught.exception)
        self.assertIn(path, message)
        self.assertIn(fragment, message)
        self.assertNotIn("\n", message)

    def test_cases(self):
        history = handmade.encode(handmade.HISTORY_LINES)
        points = handmade.encode(handmade.POINTS_LINES)
        settlement = handmade.encode(handmade.SETTLEMENT_LINES)
        # A sample whose second line is lost leaves an odd line count.
        lost = handmade.HISTORY_LINES[:5] + handmade.HISTORY_LINES[6:]
        bad_field = list(handmade.POINTS_LINES)
        bad_field[1] = handmade.fixed("0.5000000") * 2 + "  ***********  "
        short_line = list(handmade.SETTLEMENT_LINES)
        short_line[2] = handmade.fixed("3.000000")
        cases = [
            ("empty", zr.read_points, b"", "empty"),
            ("cut inside a line", zr.read_history, history[:-10], "truncated"),
            ("cut inside the echo", zr.read_history,
             handmade.encode(handmade.HISTORY_LINES[:-5]), "truncated"),
            ("cut among the samples", zr.read_history,
             handmade.encode(handmade.HISTORY_LINES[:5]), "truncated"),
            ("points without their echo", zr.read_points,
             handmade.encode(handmade.POINTS_LINES[:4]), "truncated"),
            ("a sample line lost", zr.read_history, handmade.encode(lost),
             "cut after its first line"),
            ("not a real", zr.read_points, handmade.encode(bad_field),
             "not a real"),
            ("a record with a field missing", zr.read_settlement,
             handmade.encode(short_line), "line 3"),
            ("a settlement file read as points", zr.read_points, settlement,
             "line 1"),
            ("a points file read as history", zr.read_history, points,
             "line 1"),
        ]
        for name, reader, data, fragment in cases:
            with self.subTest(name):
                self.check(reader, data, fragment)

    def test_missing_file(self):
        path = os.path.join(self.dir, "acelero2.txt")
        with self.assertRaisesRegex(zr.ResultFileError, "not found"):
            zr.read_history(path)


class FootingMotionsReaderTest(TempDirCase):
    """zapataRigida.txt of --motion: three lines a record, the block's
    inertia and height after its width."""

    def test_three_lines_a_record_in_column_order(self):
        records = [[0.1 * r + 0.001 * k for k in range(12)] for r in range(4)]
        path = self.write("m.txt", handmade.motions_footing(
            records, mass=1500.0, inertia=800.0, height=1.2,
            options=("--footing=rigid", "--mass=1500", "--motion=rocking", "--inertia=800",
                     "--height=1.2")))
        f = zr.read_footing(path)
        np.testing.assert_array_equal(f.nt, [1, 21, 41, 61])
        columns = ("displacement", "velocity", "reaction", "force", "displacement_x",
                   "velocity_x", "reaction_x", "force_x", "rotation", "turn_rate",
                   "moment_soil", "moment")
        for k, name in enumerate(columns):
            np.testing.assert_allclose(getattr(f, name), [row[k] for row in records],
                                       rtol=1e-6, err_msg=name)
        self.assertEqual((f.mass, f.width, f.inertia), (1500.0, 2.0, 800.0))
        self.assertAlmostEqual(f.height, 1.2, delta=1e-6)
        self.assertIn("--motion=rocking", f.options)

    def test_a_record_cut_short_is_refused(self):
        lines = handmade.motions_footing([[0.0] * 12] * 3)
        del lines[5]  # the second line of the first record
        with self.assertRaises(zr.ResultFileError):
            zr.read_footing(self.write("cut.txt", lines))


class GridTest(unittest.TestCase):
    """The grid counts follow the program's single-precision arithmetic."""

    def grid(self, B, dx, dz):
        params = {"B": B, "Lx": float(np.float32(10.0) * np.float32(B)),
                  "Lz": float(np.float32(7.0) * np.float32(B)), "dx": dx, "dz": dz}
        return zr.grid_of(params)

    def test_cases(self):
        cases = [
            # B, dx, dz, (nx, nz, nB, nD)
            (2.0, 0.1, 0.1, (201, 141, 10, 100)),
            # 9.0 / 0.3 and 6.3 / 0.3 come out just below 30 and 21.
            (0.9, 0.3, 0.3, (30, 21, 1, 15)),
            # The smallest grid the program accepts: 26 columns, 41 rows.
            (2.5, 1.0, 0.4375, (26, 41, 1, 13)),
            (3.0, 0.3, 0.25, (100, 85, 5, 50)),
        ]
        for B, dx, dz, expected in cases:
            with self.subTest(B=B, dx=dx, dz=dz):
                g = self.grid(B, dx, dz)
                self.assertEqual((g.nx, g.nz, g.nB, g.nD), expected)

    def test_footing_covers_the_loaded_columns(self):
        # nD = 100, nB = 10: columns 90 to 109, at x = 8.9 m to 10.8 m.
        x0, x1 = self.grid(2.0, 0.1, 0.1).footing(0.1)
        self.assertAlmostEqual(x0, 8.9)
        self.assertAlmostEqual(x1, 10.8)

    def test_no_footing_and_no_grid(self):
        self.assertIsNone(self.grid(1.9, 1.0, 1.0).footing(1.0))  # nB = 0
        self.assertIsNone(self.grid(2.0, 0.0, 0.1))


if __name__ == "__main__":
    unittest.main()
