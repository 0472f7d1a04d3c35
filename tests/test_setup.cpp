// Derived scalars, grid counts, the refusal of small grids, field creation and
// the material fill by stratum.

#include "driver/setup.h"
#include "model/error.h"
#include "model/run.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace zapata {
namespace {

zapata::Run runWith(float B, float dx, float dz) {
  zapata::Run run;
  run.B = B;
  run.dx = dx;
  run.dz = dz;
  computeDerivedConstants(run);
  computeGridCounts(run);
  return run;
}

struct GridCase {
  float B, dx, dz;
  int nx, nz, nB, nD;
};

TEST(GridCounts, SinglePrecisionTruncation) {
  const GridCase cases[] = {
      {2.0f, 0.1f, 0.1f, 201, 141, 10, 100},
      // 9.0 / 0.3 and 6.3 / 0.3 come out just below 30 and 21 in single precision.
      {0.9f, 0.3f, 0.3f, 30, 21, 1, 15},
      // 1.3 / 0.05 is 25.999998, so the half width is 12, not 13.
      {1.3f, 0.05f, 0.05f, 261, 182, 12, 130},
      // B / dx = 1.9: no loaded column.
      {0.19f, 0.1f, 0.1f, 20, 14, 0, 10},
      // 30 / 0.3 is 99.99999 in single precision: 100 columns, not 101.
      {3.0f, 0.3f, 0.25f, 100, 85, 5, 50},
      {2.5f, 1.0f, 0.4375f, 26, 41, 1, 13},
  };
  for (const GridCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "B=" << c.B << " dx=" << c.dx << " dz=" << c.dz);
    const zapata::Run run = runWith(c.B, c.dx, c.dz);
    EXPECT_EQ(run.nx, c.nx);
    EXPECT_EQ(run.nz, c.nz);
    EXPECT_EQ(run.nB, c.nB);
    EXPECT_EQ(run.nD, c.nD);
  }
  // The dead-load ramp is 0.3 s / dt in single precision, truncated.
  EXPECT_EQ(zapata::truncToInt(30000.001953125f), zapata::loadRampSteps);
  const zapata::Run run = runWith(2.0f, 0.1f, 0.1f);
  EXPECT_EQ(run.Lx, 20.0f);
  EXPECT_EQ(run.Lz, 14.0f);
}

TEST(DerivedConstants, LameConstantsAsWritten) {
  zapata::Run run;
  run.E_1 = 1.0e8f;
  run.v_1 = 0.25f;
  run.E_2 = 3.0e7f;
  run.v_2 = 0.5f;
  computeDerivedConstants(run);
  EXPECT_EQ(run.lambda_1, 4.0e7f);
  EXPECT_EQ(run.mu_1, 4.0e7f);
  // A Poisson's ratio of 0.5 makes the denominator zero: no error, an infinity.
  EXPECT_EQ(run.lambda_2, std::numeric_limits<float>::infinity());
  EXPECT_EQ(run.mu_2, 3.0e7f / 3.0f);
}

TEST(TruncToInt, NaNAndOutOfRangeGiveTheIndefiniteInteger) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(truncToInt(29.999998f), 29);
  EXPECT_EQ(truncToInt(-2.7f), -2);
  EXPECT_EQ(truncToInt(-2147483648.0f), INT32_MIN);
  EXPECT_EQ(truncToInt(2147483520.0f), 2147483520);
  EXPECT_EQ(truncToInt(2147483648.0f), INT32_MIN);
  EXPECT_EQ(truncToInt(inf), INT32_MIN);
  EXPECT_EQ(truncToInt(-inf), INT32_MIN);
  EXPECT_EQ(truncToInt(std::nanf("")), INT32_MIN);
}

int refusalOf(float B, float dx, float dz, std::string *text = nullptr) {
  zapata::Run run;
  run.B = B;
  run.dx = dx;
  run.dz = dz;
  computeDerivedConstants(run);
  try {
    setUpModel(run);
  } catch (const FatalError &e) {
    if (text != nullptr) {
      *text = e.text;
    }
    return e.number;
  }
  return 0;
}

TEST(SetUp, RefusesGridsTheSolverCannotIndex) {
  std::string text;
  EXPECT_EQ(refusalOf(1.0f, 0.3f, 0.3f, &text), 1);
  EXPECT_EQ(text, "grid of 34 columns and 24 rows is too small: the model needs at least 26 "
                  "columns and 41 rows");
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float B, dx, dz;
  } refused[] = {
      {2.0f, 0.0f, 0.1f},          {2.0f, -0.1f, 0.1f},   {2.0f, 0.1f, 0.0f},
      {2.0f, std::nanf(""), 0.1f}, {2.0f, inf, 0.1f},     {0.0f, 0.1f, 0.1f},
      {-2.0f, 0.1f, 0.1f},         {2.4f, 1.0f, 0.4375f}, {2.5f, 1.0f, 0.44f},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(testing::Message() << "B=" << c.B << " dx=" << c.dx << " dz=" << c.dz);
    EXPECT_EQ(refusalOf(c.B, c.dx, c.dz), 1);
  }
  // The smallest accepted grid, 26 x 41.
  EXPECT_EQ(refusalOf(2.5f, 1.0f, 0.4375f), 0);
}

TEST(SetUp, FieldByteSizeBeyond32BitsIsError179) {
  std::string text;
  // 100001 x 70001 points: the byte size of the first field overflows 32 bits.
  EXPECT_EQ(refusalOf(1000.0f, 0.1f, 0.1f, &text), 179);
  EXPECT_EQ(text, "Cannot allocate array - overflow on array size calculation.");
}

TEST(CreateField, ExtentsAndLimits) {
  Field f;
  createField(f, 3, -2);
  EXPECT_EQ(f.n1, 3);
  EXPECT_EQ(f.n2, 0);
  EXPECT_EQ(f.size(), 0);
  // 2^30 - 1 elements is the largest size whose byte count fits in 32 bits;
  // it is not created here, only the one just past it is refused.
  try {
    createField(f, 1 << 15, 1 << 15);
    FAIL() << "expected error 179";
  } catch (const FatalError &e) {
    EXPECT_EQ(e.number, 179);
  }
  createField(f, 4, 5);
  // Every column on whole cache lines of 16 floats.
  EXPECT_EQ(f.stride, 16);
  EXPECT_EQ(f.size(), 80);
  createField(f, 201, 3);
  EXPECT_EQ(f.stride, 208);
  createField(f, 4, 5);
  for (int j = 1; j <= 5; ++j) {
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(f(i, j), 0.0f);
    }
  }
  // Column-major: (i, j) lies at (i - 1) + (j - 1) * stride, and the padding
  // is zero.
  f(2, 3) = 7.0f;
  EXPECT_EQ(f.data()[1 + 2 * 16], 7.0f);
  EXPECT_EQ(f.row(3)[1], 7.0f);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f.row(2)) % 64, 0u);
  for (int k = 4; k < 16; ++k) {
    EXPECT_EQ(f.data()[k], 0.0f);
  }
}

TEST(CreateField, SuccessiveFieldsStartAtDifferentPageOffsets) {
  // Large enough for blocks of their own from the OS, which all start at the
  // same offset within a page unless the fields are placed apart.
  std::array<Field, 5> fields;
  std::set<std::uintptr_t> offsets;
  for (Field &f : fields) {
    createField(f, 401, 281);
    offsets.insert(reinterpret_cast<std::uintptr_t>(f.data()) % 4096);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f.data()) % 64, 0u);
    EXPECT_EQ(f(1, 1), 0.0f);
    EXPECT_EQ(f(401, 281), 0.0f);
    f(401, 281) = 1.0f;
  }
  EXPECT_EQ(offsets.size(), fields.size());
}

zapata::Run setUpStrata(float H_1, float dz) {
  zapata::Run run;
  run.B = 2.5f;
  run.dx = 1.0f;
  run.dz = dz;
  run.H_1 = H_1;
  run.ro_1 = 1700.0f;
  run.E_1 = 3.0e7f;
  run.v_1 = 0.35f;
  run.ro_2 = 1950.0f;
  run.E_2 = 8.0e7f;
  run.v_2 = 0.28f;
  computeDerivedConstants(run);
  setUpModel(run);
  return run;
}

int firstStratum2Row(const zapata::Run &run) {
  for (int j = 1; j <= run.nz; ++j) {
    if (run.ro(1, j) == run.ro_2) {
      return j;
    }
  }
  return run.nz + 1;
}

TEST(SetUp, MaterialFillByStratum) {
  zapata::Run run = setUpStrata(1.75f, 0.4375f);
  // t = 1.75 / 0.4375 + 1 = 5: rows 1-4 stratum 1, row 5 (depth exactly H_1)
  // stratum 2.
  EXPECT_EQ(firstStratum2Row(run), 5);
  for (int j = 1; j <= run.nz; ++j) {
    const bool upper = j < 5;
    for (int i = 1; i <= run.nx; ++i) {
      ASSERT_EQ(run.ro(i, j), upper ? run.ro_1 : run.ro_2);
      ASSERT_EQ(run.lambda(i, j), upper ? run.lambda_1 : run.lambda_2);
      ASSERT_EQ(run.mu(i, j), upper ? run.mu_1 : run.mu_2);
      ASSERT_EQ(run.v(i, j), upper ? run.v_1 : run.v_2);
      ASSERT_EQ(run.E(i, j), upper ? run.E_1 : run.E_2);
    }
  }
  // H_1 = 0 puts every row in stratum 2; a NaN boundary every row in stratum 1;
  // t = nz leaves only the last row in stratum 2.
  EXPECT_EQ(firstStratum2Row(setUpStrata(0.0f, 0.4375f)), 1);
  EXPECT_EQ(firstStratum2Row(setUpStrata(std::nanf(""), 0.4375f)), 42);
  EXPECT_EQ(firstStratum2Row(setUpStrata(40.0f * 0.4375f, 0.4375f)), 41);
  EXPECT_EQ(firstStratum2Row(setUpStrata(100.0f, 0.4375f)), 42);
}

TEST(SetUp, FieldsAndLoopStart) {
  const zapata::Run run = setUpStrata(1.75f, 0.4375f);
  EXPECT_EQ(run.Hist.steps, ntDefault);
  EXPECT_EQ(run.Hist.apart, 20);
  EXPECT_EQ(run.Pts.n1, 24 * 39);
  EXPECT_EQ(run.Pts.n2, 3);
  EXPECT_EQ(run.AsentCol.n1, 26);
  EXPECT_EQ(run.AsentCol.n2, 2);
  EXPECT_EQ(run.SzD.n1, 26);
  EXPECT_EQ(run.SzD.n2, 41);
  EXPECT_EQ(run.nt, 1);
  EXPECT_EQ(run.maxVsig, 0.0f);
  EXPECT_EQ(run.iSzsig, 0);
}

} // namespace
} // namespace zapata
