// Real-field writer over many random float bit patterns: every field is 15
// characters, takes the form its magnitude calls for and shows the exact value
// of the single to within half a unit of its last digit.

#include "output/record.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace zapata {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 10^e for the exponents of a last printed digit of a single (-52 .. 32).
long double powerOfTen(int e) {
  static const auto table = [] {
    std::array<long double, 100> t{};
    for (int k = 0; k < 100; ++k) {
      t[k] = std::pow(10.0L, k - 60);
    }
    return t;
  }();
  return table[static_cast<std::size_t>(e + 60)];
}

// Checks one field against the rules; returns an empty string or what is wrong.
std::string checkField(float x) {
  char out[realWidth + 1];
  formatReal(out, x);
  out[realWidth] = '\0';
  const std::string_view f(out, realWidth);

  if (std::isnan(x)) {
    return f == " NaN           " ? "" : "NaN form";
  }
  if (std::isinf(x)) {
    return f == (x > 0.0f ? " Infinity      " : " -Infinity     ") ? "" : "infinity form";
  }
  if (x == 0.0f) {
    return f == "  0.0000000E+00" ? "" : "zero form";
  }

  const double exact = static_cast<double>(x);
  const double magnitude = std::fabs(exact);
  // Rounding to 7 digits gives at least 0.1 from 0.099999995 up and stays
  // below 10000000 up to 9999999.5 (both ties go up to the even digit). No
  // single lies near enough to either bound for the double comparison to err.
  const bool fixedExpected = magnitude >= 0.099999995 && magnitude < 9999999.5;

  const std::size_t first = f.find_first_not_of(' ');
  std::string_view number = f.substr(first);
  const bool negative = number.front() == '-';
  if (negative != std::signbit(x)) {
    return "sign";
  }
  std::string_view unsignedPart = negative ? number.substr(1) : number;

  int lastDigitExponent = 0;
  if (fixedExpected) {
    if (f.substr(11) != "    ") {
      return "fixed form without 4 trailing blanks";
    }
    number = f.substr(first, 11 - first);
    unsignedPart = negative ? number.substr(1) : number;
    const std::size_t point = unsignedPart.find('.');
    if (point == std::string_view::npos || point == 0) {
      return "fixed form without integer part and point";
    }
    int significant = 0;
    bool leading = true;
    for (std::size_t k = 0; k < unsignedPart.size(); ++k) {
      if (k == point) {
        continue;
      }
      if (!isDigit(unsignedPart[k])) {
        return "fixed form character";
      }
      if (leading && unsignedPart[k] == '0') {
        continue;
      }
      leading = false;
      ++significant;
    }
    if (point > 1 && unsignedPart[0] == '0') {
      return "fixed form leading zero";
    }
    if (point == 1 && unsignedPart[0] == '0' && unsignedPart[2] == '0') {
      return "fixed form below 0.1";
    }
    if (significant != 7) {
      return "fixed form without 7 significant digits";
    }
    lastDigitExponent = -static_cast<int>(unsignedPart.size() - point - 1);
  } else {
    // d.dddddddE+XX, right-aligned in the 15 characters.
    if (unsignedPart.size() != 13 || first != (negative ? 1u : 2u)) {
      return "exponent form length";
    }
    if (unsignedPart[0] < '1' || unsignedPart[0] > '9' || unsignedPart[1] != '.' ||
        unsignedPart[9] != 'E' || (unsignedPart[10] != '+' && unsignedPart[10] != '-') ||
        !isDigit(unsignedPart[11]) || !isDigit(unsignedPart[12])) {
      return "exponent form characters";
    }
    for (std::size_t k = 2; k < 9; ++k) {
      if (!isDigit(unsignedPart[k])) {
        return "exponent form digit";
      }
    }
    const int e = (unsignedPart[11] - '0') * 10 + (unsignedPart[12] - '0');
    lastDigitExponent = (unsignedPart[10] == '-' ? -e : e) - 7;
  }

  // The printed decimal, read back, lies within half a unit of its last digit
  // of the exact value; strtod's own rounding adds at most 2^-52 relative.
  const double parsed = std::strtod(number.data(), nullptr);
  const long double halfUnit = 0.5L * powerOfTen(lastDigitExponent);
  const long double error = std::fabs(static_cast<long double>(parsed) - exact);
  if (error > halfUnit + magnitude * 0x1p-52L) {
    return "digits not the rounded exact value";
  }
  return "";
}

TEST(RealFieldProperty, RandomBitPatterns) {
  std::mt19937 bits(20240611u);
  int failures = 0;
  for (int k = 0; k < 1000000 && failures < 20; ++k) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(bits());
    const std::string wrong = checkField(std::bit_cast<float>(pattern));
    if (!wrong.empty()) {
      ++failures;
      ADD_FAILURE() << wrong << ": bits 0x" << std::hex << pattern;
    }
  }
}

TEST(RealFieldProperty, EveryFixedFormMagnitude) {
  // Random patterns seldom land in the narrow band of the fixed form; here
  // singles are drawn evenly over 0.09 .. 1.1e7 by their bit patterns, and the
  // singles around both form bounds are all taken.
  std::mt19937 bits(7u);
  const std::uint32_t low = std::bit_cast<std::uint32_t>(0.09f);
  const std::uint32_t high = std::bit_cast<std::uint32_t>(1.1e7f);
  std::uniform_int_distribution<std::uint32_t> band(low, high);
  int failures = 0;
  auto check = [&](std::uint32_t pattern) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      const std::string wrong = checkField(std::bit_cast<float>(pattern | sign));
      if (!wrong.empty() && ++failures <= 20) {
        ADD_FAILURE() << wrong << ": bits 0x" << std::hex << (pattern | sign);
      }
    }
  };
  for (int k = 0; k < 200000; ++k) {
    check(band(bits));
  }
  for (float bound : {0.1f, 1.0f, 10.0f, 100.0f, 1.0e6f, 1.0e7f}) {
    const std::uint32_t centre = std::bit_cast<std::uint32_t>(bound);
    for (std::uint32_t p = centre - 1000; p <= centre + 1000; ++p) {
      check(p);
    }
  }
}

} // namespace
} // namespace zapata
