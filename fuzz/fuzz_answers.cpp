// Fuzzing harness of the answer reader: the input bytes are a whole console
// input, answered to up to thirteen successive reads as the dialogue does.
// Every read must end in 0, 24, 59 or 64, a failed read must leave its
// variable alone, and the first failure ends the input. The first line is
// also converted as one item and checked against the C library's reading
// where the two accept the same form.

#include "driver/dialogue.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>
#include <xmmintrin.h>

// The program converts with flush-to-zero of results on; so does the harness.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  constexpr unsigned int flushToZero = 0x8000u;
  _mm_setcsr(_mm_getcsr() | flushToZero);
  return 0;
}

// True for the plain decimal forms that the C library's correctly rounded
// strtof reads the same way: [sign] digits with at most one point, at least
// one digit, then optionally e or E, [sign], digits.
bool isPlainDecimal(std::string_view s) {
  std::size_t i = 0;
  const auto digitsFrom = [&s](std::size_t k) {
    std::size_t n = 0;
    while (k + n < s.size() && s[k + n] >= '0' && s[k + n] <= '9') {
      ++n;
    }
    return n;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    ++i;
  }
  std::size_t mantissa = digitsFrom(i);
  i += mantissa;
  if (i < s.size() && s[i] == '.') {
    const std::size_t fraction = digitsFrom(i + 1);
    mantissa += fraction;
    i += 1 + fraction;
  }
  if (mantissa == 0) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      ++i;
    }
    const std::size_t exponent = digitsFrom(i);
    if (exponent == 0) {
      return false;
    }
    i += exponent;
  }
  return i == s.size();
}

// The first line of the input, taken as one value item: where strtof reads it
// too, both must give the same single, or both an overflow.
void compareWithStrtof(const std::uint8_t *data, std::size_t size) {
  std::size_t n = 0;
  while (n < size && data[n] != '\n') {
    ++n;
  }
  const std::string item(reinterpret_cast<const char *>(data), n);
  float value = 0.0f;
  const int outcome = zapata::convertValueItem(item, value);
  if (!isPlainDecimal(item)) {
    return;
  }
  errno = 0;
  const float expected = std::strtof(item.c_str(), nullptr);
  const bool overflow = errno == ERANGE && std::isinf(expected);
  if (overflow ? outcome != 64
               : (outcome != 0 ||
                  std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(expected))) {
    std::fprintf(stderr, "item \"%s\": outcome %d value %a, strtof %a\n", item.c_str(), outcome,
                 static_cast<double>(value), static_cast<double>(expected));
    std::abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  compareWithStrtof(data, size);

  // A private copy: the stream wants writable storage, and one byte more keeps
  // its address valid for an empty input.
  std::vector<char> bytes(data, data + size);
  bytes.push_back('\0');
  std::FILE *in = fmemopen(bytes.data(), size, "r");
  if (in == nullptr) {
    return 0;
  }
  for (int k = 0; k < 13; ++k) {
    // A failed read stores nothing: the variable keeps its bits.
    constexpr std::uint32_t before = 0x7F80DEADu;
    float value = std::bit_cast<float>(before);
    const int outcome = zapata::readReal(in, value);
    if (outcome != 0 && outcome != 24 && outcome != 59 && outcome != 64) {
      std::fprintf(stderr, "read %d ended in %d\n", k + 1, outcome);
      std::abort();
    }
    if (outcome != 0 && std::bit_cast<std::uint32_t>(value) != before) {
      std::fprintf(stderr, "read %d ended in %d but stored a value\n", k + 1, outcome);
      std::abort();
    }
    if (outcome != 0) {
      break;
    }
  }
  std::fclose(in);
  return 0;
}
