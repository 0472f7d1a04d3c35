"""zapata.references.layered: the rigid strip on strata against its limits: the
half-space (rigid_strip, an independent quadrature of the same problem), a
stratum of the half-space's own soil, a stratum far thicker than the strip
over a rigid base, the one-dimensional stratum under a strip far wider than
it is thick, and the reference's own convergence."""

import cmath
import math
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from zapata.references import layered  # noqa: E402
from zapata.references import rigid_strip as rigid  # noqa: E402
from zapata.references import strata  # noqa: E402

SOIL = (1800.0, 5.0e7, 1.0 / 3.0)
VS = layered.shear_speed(SOIL)


def frequency(a0, b=1.0):
    return a0 * VS / (2.0 * math.pi * b)


class HalfSpaceTest(unittest.TestCase):
    def test_half_space_limit_is_the_rigid_strip(self):
        # The damped compliance at zeta = 0.002 and 0.001, extrapolated
        # linearly to zeta = 0, against the undamped rigid strip (its pole
        # taken by a principal value), both with 48 sub-strips.
        for a0 in (0.25, 1.0, 4.0):
            C = [layered.rigid_compliance(frequency(a0), 1.0, [(math.inf, SOIL)], zeta=z)
                 for z in (0.002, 0.001)]
            want = rigid.rigid_compliance(a0, 1.0 / 3.0, elements=48)
            self.assertLess(abs((2.0 * C[1] - C[0]) / want - 1.0), 2e-5, a0)

    def test_strata_of_one_soil_are_the_half_space(self):
        fr = frequency(1.5)
        half_space = layered.rigid_compliance(fr, 1.0, [(math.inf, SOIL)], zeta=0.01)
        for strata in ([(0.7, SOIL), (math.inf, SOIL)], [(0.3, SOIL), (2.0, SOIL), (math.inf, SOIL)]):
            got = layered.rigid_compliance(fr, 1.0, strata, zeta=0.01)
            self.assertLess(abs(got / half_space - 1.0), 1e-8, strata)

    def test_a_deep_stratum_over_rock_is_the_half_space(self):
        # 40 b of soil over a rigid base: with 5 % damping the waves that
        # come back from the base have lost exp(-zeta k 2 H) ~ 1e-3.
        fr = frequency(2.0)
        half_space = layered.rigid_compliance(fr, 1.0, [(math.inf, SOIL)], zeta=0.05)
        deep = layered.rigid_compliance(fr, 1.0, [(40.0, SOIL)], base="rigid", zeta=0.05)
        self.assertLess(abs(deep / half_space - 1.0), 5e-3)
        shallow = layered.rigid_compliance(fr, 1.0, [(2.0, SOIL)], base="rigid", zeta=0.05)
        self.assertGreater(abs(shallow / half_space - 1.0), 0.1)


class StratumTest(unittest.TestCase):
    site = [(4.0, (1800.0, 2.0e8, 1.0 / 3.0))]

    def test_static_limit_of_a_wide_strip_is_the_constrained_stratum(self):
        # Far below the cut-offs a strip of half width b on a stratum of
        # thickness H over a rigid base takes K = 2 b M / H, less an edge
        # correction that falls as H / b.
        fr = 0.02 * layered.cutoffs(self.site)[1]
        static = layered.one_dimensional_stiffness(fr, self.site, base="rigid", zeta=1e-3)
        lam, mu = layered.strata_module.complex_moduli(2.0e8, 1.0 / 3.0, 1e-3)
        self.assertLess(abs(static / ((lam + 2.0 * mu) / 4.0) - 1.0), 1e-3)
        excess = []
        for b in (50.0, 100.0):
            K = layered.rigid_impedance(fr, b, self.site, base="rigid", zeta=1e-3)
            excess.append(K / (2.0 * b * static) - 1.0)
        self.assertLess(abs(excess[0]), 0.01)
        self.assertGreater(excess[0].real, 0.0)
        self.assertAlmostEqual(excess[0].real / excess[1].real, 2.0, delta=0.05)
        self.assertLess(abs(excess[1].imag), 1e-4)

    def test_below_the_cut_off_nothing_radiates(self):
        # Below Vs / 4 H no wave travels in a stratum on a rigid base: Im K
        # is the material damping's alone and halves with it. Above the
        # cut-offs the guided waves carry energy away whatever the damping.
        f_p = layered.cutoffs(self.site)[1]
        for ratio, radiates in ((0.3, False), (1.5, True)):
            K = [layered.rigid_impedance(ratio * f_p, 1.0, self.site, base="rigid", zeta=z)
                 for z in (0.005, 0.0025)]
            self.assertGreater(K[0].real, 0.0)
            if radiates:
                self.assertAlmostEqual(K[1].imag / K[0].imag, 1.0, delta=0.05)
            else:
                self.assertAlmostEqual(K[1].imag / K[0].imag, 0.5, delta=0.01)


class DampingOfEachStratumTest(unittest.TestCase):
    def test_a_soils_own_damping_and_complex_moduli_are_the_calls_zeta(self):
        # The ratio-10 site with 5 % in every material, given three ways:
        # as the call's zeta, as each soil's own, and as complex moduli.
        site = layered.RATIO_10_SITE
        fr = 1.1 * layered.cutoffs(site)[1]
        want = layered.rigid_impedance(fr, 1.0, site, zeta=0.05, elements=24)
        own = [(h, (*soil, 0.05)) for h, soil in site]
        moduli = []
        for h, soil in site:
            lam, mu = strata.complex_moduli(soil[1], soil[2], 0.05)
            moduli.append((h, (*strata.soil_of_moduli(soil[0], lam, mu), 0.0)))
        for given in (own, moduli):
            got = layered.rigid_impedance(fr, 1.0, given, zeta=0.0, elements=24)
            self.assertLess(abs(got / want - 1.0), 1e-9, given)

    def test_two_strata_of_one_soil_damp_as_their_compliances_add(self):
        # A strip far wider than the two strata are thick, far below the
        # cut-offs, on a rigid base: each stratum a spring of M / H with its
        # own complex modulus, in series, so that the loss angle of K is that
        # of 1 / (H_a / (1 + 2 i xi_a) + H_b / (1 + 2 i xi_b)), between the
        # two strata's own; the constrained stratum's within its edge share.
        soil = (1800.0, 2.0e8, 1.0 / 3.0)
        xi_a, xi_b = 0.05, 0.01
        site = [(1.0, (*soil, xi_a)), (3.0, (*soil, xi_b))]
        fr = 0.02 * layered.cutoffs([(4.0, soil)])[1]
        b = 100.0
        K = layered.rigid_impedance(fr, b, site, base="rigid", zeta=0.0)
        lam, mu = strata.complex_moduli(soil[1], soil[2], 0.0)
        series = 2.0 * b * (lam + 2.0 * mu).real / (1.0 / (1.0 + 2j * xi_a)
                                                     + 3.0 / (1.0 + 2j * xi_b))
        self.assertLess(abs(abs(K) / abs(series) - 1.0), 0.01)
        self.assertAlmostEqual(cmath.phase(K) / cmath.phase(series), 1.0, delta=0.01)
        uniform = [cmath.phase(layered.rigid_impedance(fr, b, [(4.0, soil)], base="rigid",
                                                       zeta=x)) for x in (xi_b, xi_a)]
        self.assertTrue(uniform[0] * 1.5 < cmath.phase(K) < uniform[1] / 1.5, uniform)


class ConvergenceTest(unittest.TestCase):
    def test_sub_strips_and_panels(self):
        site = layered.RATIO_10_SITE
        f_p = layered.cutoffs(site)[1]
        for ratio in (0.5, 1.5, 3.0):
            rule = layered.Rule(ratio * f_p, 1.0, site, 0.005)
            C = {n: layered.rigid_solution(rule, n)[0] for n in (12, 24, 48)}
            # The subdivision converges as N^-3 or so (rigid_strip).
            self.assertLess(abs(C[24] / C[48] - 1.0), 2e-3, ratio)
            self.assertGreater(abs(C[12] / C[48] - 1.0), 2.0 * abs(C[24] / C[48] - 1.0))
            finer = layered.Rule(ratio * f_p, 1.0, site, 0.005, fine=rule.fine / 2.0,
                                 coarse=0.125, k_max=2.0 * rule.k_max)
            self.assertLess(abs(layered.rigid_solution(finer, 24)[0] / C[24] - 1.0), 1e-4, ratio)

    def test_bad_damping_refused(self):
        with self.assertRaises(ValueError):
            layered.Rule(10.0, 1.0, layered.ROCK_SITE, 0.0)


if __name__ == "__main__":
    unittest.main()
