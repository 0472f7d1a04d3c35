"""zapata-validate and zapata_lamb: the strip reference against Flamant's
static solution and against its own damping, the harmonic fit at the grid's
time levels, and one steady surface velocity of a real run with the absorbing
layer against the half-space."""

import contextlib
import io
import importlib.util
import math
import os
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
sys.path.insert(0, TOOLS)
sys.path.insert(0, HERE)

from zapata.references import lamb  # noqa: E402
from zapata.references import strata  # noqa: E402
from test_sweep import built_zapata  # noqa: E402

from zapata.commands import validate  # noqa: E402


class StripReferenceTest(unittest.TestCase):
    def test_static_limit_is_flamant(self):
        # The settlement under the centre less that at 3 b: Flamant's strip
        # gives 6 ln 2 (1 - nu) / pi; the wavenumber integral at a0 = 1e-3
        # has it to 1e-4 (its real part: the damping turns the rest).
        for nu in (0.25, 0.3, 0.4):
            static = lamb.flamant_settlement_difference(nu, 3.0)
            self.assertAlmostEqual(static, 6.0 * math.log(2.0) * (1.0 - nu) / math.pi, places=12)
            d = lamb.strip_displacement(1e-3, nu, 0.0, 0.0) - lamb.strip_displacement(1e-3, nu, 3.0, 0.0)
            self.assertLess(abs(d.real / static - 1.0), 1e-3, nu)

    def test_little_damping_changes_little(self):
        # Halving the hysteretic damping moves the centre velocity by well
        # under the 10 % and 10 degrees the model is held to.
        for a0 in (0.5, 2.0, 8.0):
            v1 = lamb.strip_velocity(a0, 0.3, 0.05, 0.05, zeta=0.005)
            v2 = lamb.strip_velocity(a0, 0.3, 0.05, 0.05, zeta=0.0025)
            self.assertLess(abs(abs(v1) / abs(v2) - 1.0), 0.01, a0)
            self.assertLess(abs(math.degrees(np.angle(v1 / v2))), 1.0, a0)

    def test_high_frequency_limit_is_the_plane_wave(self):
        # Far above a0 = 1, half a strip width down under its middle, the
        # soil moves as under a uniform pressure: a plane P wave, v = p /
        # (ro Vp), so v mu / (p Vs) = Vs / Vp, lagging the pressure by the
        # travel time kp z. (At the surface itself the Rayleigh waves from the
        # edges, which do not spread in two dimensions, never die out.)
        ratio = math.sqrt(lamb.speed_ratio_squared(0.3))
        for a0 in (40.0, 60.0):
            v = lamb.strip_velocity(a0, 0.3, 0.0, 0.5)
            lag = np.exp(1j * a0 * ratio * 0.5)
            self.assertAlmostEqual(abs(v), ratio, delta=0.08 * ratio)
            self.assertLess(abs(math.degrees(np.angle(v * lag))), 10.0)


class GridStrataTest(unittest.TestCase):
    def test_normal_stresses_of_stratum_2_begin_half_a_row_up(self):
        # Row j is stratum 1 while float(j) < H_1 / dz + 1; the first row of
        # stratum 2, at depth D, stiffens the half row above it in
        # compression only.
        soft, stiff = (1800.0, 5.0e7, 0.3), validate.STIFF
        M2 = 5.0e9 * 0.75 / (1.25 * 0.5)
        mu1 = 5.0e7 / 2.6
        for H1, dz, D in ((2.0, 0.2, 2.0), (2.0, 0.5, 2.0), (2.1, 0.2, 2.2), (1.0, 0.3, 1.2)):
            (h1, s1), (h2, slab), (h3, s3) = validate.grid_strata(H1, dz, soft, stiff)
            self.assertAlmostEqual(h1, D - 0.5 * dz, places=9, msg=(H1, dz))
            self.assertAlmostEqual(h2, 0.5 * dz, places=9)
            self.assertEqual((s1, s3, h3), (soft, stiff, math.inf))
            ro, E, v = slab
            lam, mu = strata.complex_moduli(E, v, 0.0)
            self.assertAlmostEqual((lam + 2.0 * mu).real / M2, 1.0, places=12)
            self.assertAlmostEqual(mu.real / mu1, 1.0, places=12)
            self.assertEqual(ro, 1900.0)


    def test_each_strata_damping_and_the_slabs(self):
        # With the soil's damping the slab is stiff in compression with
        # stratum 2's damping and soft in shear with stratum 1's; one ratio
        # for both gives the reference of that zeta in every material.
        soft, stiff = (1800.0, 5.0e7, 0.3), validate.STIFF
        M2 = 5.0e9 * 0.75 / (1.25 * 0.5)
        mu1 = 5.0e7 / 2.6
        (_, s1), (_, slab), (_, s3) = validate.grid_strata(2.0, 0.2, soft, stiff, (0.05, 0.01))
        self.assertEqual((s1, s3), ((*soft, 0.05), (*stiff, 0.01)))
        lam, mu = strata.soil_moduli(slab, 0.3)  # its own damping, 0, not the call's
        self.assertLess(abs((lam + 2.0 * mu) / (M2 * (1.0 + 0.02j)) - 1.0), 1e-12)
        self.assertLess(abs(mu / (mu1 * (1.0 + 0.1j)) - 1.0), 1e-12)
        same = validate.grid_strata(2.0, 0.2, soft, stiff, (0.03, 0.03))
        given = validate.grid_strata(2.0, 0.2, soft, stiff)
        for fr in (12.0, 24.0):
            want = strata.strip_velocity(fr, 2.0, given, 0.1, 0.1, 0.03)
            got = strata.strip_velocity(fr, 2.0, same, 0.1, 0.1, 0.0)
            self.assertLess(abs(got / want - 1.0), 1e-9, fr)
        self.assertEqual(validate.damping_ratios("0.05,0.01"), (0.05, 0.01))
        self.assertEqual(validate.damping_ratios("0.02"), (0.02, 0.02))
        self.assertIsNone(validate.damping_ratios(None))


class HarmonicFitTest(unittest.TestCase):
    def test_amplitude_and_phase_at_the_half_steps(self):
        fr, A = 37.0, 2.0 * np.exp(0.7j)
        nt = np.arange(60001, 100002, 20)
        t = (nt + 0.5) * 1.0e-5
        values = (A * np.exp(2j * math.pi * fr * t)).real + 0.25
        fitted = lamb.harmonic_fit(nt, values, fr)
        self.assertAlmostEqual(abs(fitted - A), 0.0, places=9)


@unittest.skipUnless(built_zapata(), "zapata is not built: set ZAPATA_EXE or build build/release/zapata")
class CompliancePointTest(unittest.TestCase):
    def test_absorbing_layer_matches_the_half_space(self):
        # E = 2e9 on the 201 x 141 grid at a0 = 2 (208 Hz): the steady
        # velocity under the centre within 10 % and 10 degrees of the
        # half-space, where the damping bands are off by more.
        args = validate.argparse.Namespace(zapata=built_zapata(), jobs=1, threads=0, E="2e9",
                                           a0="2", boundary="pml", pml_cells=0, table=None,
                                           figure=None)
        with tempfile.TemporaryDirectory() as tmp:
            args.work = tmp
            rows = validate.strip_rows(args)
        ratio, phase, _ = rows[(2.0e9, 2.0)]["pml"]
        self.assertLess(abs(ratio - 1.0), 0.10)
        self.assertLess(abs(phase), 10.0)

    def test_the_massless_rigid_footing_meets_the_rigid_strip(self):
        # a0 = 2 on the soil of `zapata-validate rigid` (32 Hz, 100001
        # steps): the block's compliance within 10 % and 10 degrees of the
        # rigid strip on the half-space, and the table says so.
        args = validate.argparse.Namespace(zapata=built_zapata(), jobs=1, threads=0, a0="2",
                                           pml_cells=0, table=None)
        with tempfile.TemporaryDirectory() as tmp:
            args.work = tmp
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = validate.command_rigid(args)
        self.assertEqual(status, 0, out.getvalue())
        row = next(ln for ln in out.getvalue().splitlines() if ln.startswith("| 2 |"))
        ratio, phase = (float(x) for x in row.split("|")[5:7])
        self.assertLess(abs(ratio - 1.0), 0.10)
        self.assertLess(abs(phase), 10.0)
        self.assertTrue(row.rstrip().endswith("| yes |"), row)

    def test_the_rigid_footing_on_a_layered_site_meets_the_layered_strip(self):
        # Below the cut-offs and above them on 4 m of soft soil over a stiff
        # one of impedance ratio 10, with the layer --boundary=pml chooses
        # (20 periods past the ramps): within 3 % and 7 degrees of the rigid
        # strip on those strata; with the stiff stratum's frequency shift and
        # profile of before, 10 % and 14 degrees off at 1.5 Vp / (4 H_1).
        args = validate.argparse.Namespace(zapata=built_zapata(), jobs=2, threads=1,
                                           site="ratio10", ratios="0.5,1.5", periods=20.0,
                                           pml_cells=0, zeta=0.0025, table=None, figure=None)
        with tempfile.TemporaryDirectory() as tmp:
            args.work = tmp
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = validate.command_layered(args)
        self.assertEqual(status, 0, out.getvalue())
        rows = [ln for ln in out.getvalue().splitlines() if ln.startswith(("| 0.5 |", "| 1.5 |"))]
        self.assertEqual(len(rows), 2, out.getvalue())
        for row in rows:
            ratio, phase = (float(x) for x in row.split("|")[5:7])
            self.assertLess(abs(ratio - 1.0), 0.03, row)
            self.assertLess(abs(phase), 7.0, row)

    def test_the_rigid_footing_on_a_damped_site_meets_the_same_damping(self):
        # At the stratum's resonance Vp / (4 H_1) on the ratio-10 site, 5 %
        # damping in the soft stratum and 1 % in the stiff one (runs of 20
        # periods; the damping settles them): within 5 % and 3 degrees of the
        # rigid strip on those strata with each one's hysteretic damping.
        args = validate.argparse.Namespace(zapata=built_zapata(), jobs=1, threads=1,
                                           site="ratio10", ratios="1", periods=20.0,
                                           pml_cells=0, zeta=0.0025, damping="0.05,0.01",
                                           table=None, figure=None)
        with tempfile.TemporaryDirectory() as tmp:
            args.work = tmp
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = validate.command_layered(args)
        self.assertEqual(status, 0, out.getvalue())
        row = next(ln for ln in out.getvalue().splitlines() if ln.startswith("| 1 |"))
        cells = row.split("|")
        self.assertEqual(len(cells), 10, row)  # no extrapolation to zeta -> 0
        ratio, phase = (float(x) for x in cells[5:7])
        self.assertLess(abs(ratio - 1.0), 0.05, row)
        self.assertLess(abs(phase), 3.0, row)
        self.assertIn("--damping=0.05,0.01", out.getvalue())


if __name__ == "__main__":
    unittest.main()
