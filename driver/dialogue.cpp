// Reading one answer of the console dialogue: the answer line, the kind of
// answer its first character gives, the accepted forms of a value and their
// conversion to the nearest single.

#include "driver/dialogue.h"

#include "model/error.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace zapata {
namespace {

constexpr int endOfInput = errorEndOfFile;
constexpr int syntaxError = errorSyntax;
constexpr int conversionError = errorConversion;

// Decimal exponents beyond these bounds are saturated while their digits are
// read: any value scaled that far is already an overflow or a zero.
constexpr std::int64_t exponentLimit = 1000000000000000;
// Scientific exponents (of the first significant digit) beyond which the
// outcome is known without converting: 1e39 exceeds the largest single plus
// half its spacing, and 1e-46 is below half the smallest denormal.
constexpr std::int64_t overflowExponent = 39;
constexpr std::int64_t zeroExponent = -46;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char toUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isSign(char c) { return c == '+' || c == '-'; }

bool isExponentLetter(char c) {
  const char u = toUpper(c);
  return u == 'E' || u == 'D' || u == 'Q';
}

bool isLogicalLetter(char c) {
  const char u = toUpper(c);
  return u == 'T' || u == 'F';
}

// Case-insensitive comparison with an upper-case word.
bool equalsWord(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) {
    return false;
  }
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (toUpper(s[k]) != word[k]) {
      return false;
    }
  }
  return true;
}

// Reads one line of input without its line end into line. A CR right before
// the LF, or before the end of the input, belongs to the line end. Returns
// false when the input has ended before any character of a new line. Only the
// current line is read: the next prompt must be on the console before the user
// types the next answer.
bool readLine(std::FILE *in, std::string &line) {
  line.clear();
  int c = std::getc(in);
  if (c == EOF) {
    return false;
  }
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::getc(in);
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return true;
}

// Infinity and not-a-number words after the optional sign.
bool convertInfinityOrNaN(std::string_view word, bool negative, float &value) {
  if (equalsWord(word, "INF") || equalsWord(word, "INFINITY")) {
    value =
        negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return true;
  }
  const bool nanWord = word.size() >= 3 && equalsWord(word.substr(0, 3), "NAN");
  const bool bare = word.size() == 3;
  const bool withText = word.size() >= 5 && word[3] == '(' && word.back() == ')';
  if (nanWord && (bare || withText)) {
    value = negative ? -std::numeric_limits<float>::quiet_NaN()
                     : std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  return false;
}

// Converts a value (the item after any repeat count): sign, digits with at
// most one point, optional exponent; or an infinity or not-a-number word.
int convertValue(std::string_view s, float &value) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  bool negative = false;
  if (i < n && isSign(s[i])) {
    negative = s[i] == '-';
    ++i;
  }
  if (convertInfinityOrNaN(s.substr(i), negative, value)) {
    return 0;
  }

  // Mantissa: the digits before and after the point, gathered into one run
  // of digits scaled by a power of ten.
  std::string digits;
  std::int64_t fractionDigits = 0;
  bool seenPoint = false;
  for (; i < n; ++i) {
    const char c = s[i];
    if (isDigit(c)) {
      digits.push_back(c);
      fractionDigits += seenPoint ? 1 : 0;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (digits.empty()) {
    return syntaxError;
  }

  // Exponent: a letter with an optional sign, or a sign alone, then at least
  // one digit and nothing else.
  std::int64_t exponent = 0;
  if (i < n) {
    if (isExponentLetter(s[i])) {
      ++i;
    } else if (!isSign(s[i])) {
      return syntaxError;
    }
    bool exponentNegative = false;
    if (i < n && isSign(s[i])) {
      exponentNegative = s[i] == '-';
      ++i;
    }
    if (i == n) {
      return syntaxError;
    }
    for (; i < n; ++i) {
      if (!isDigit(s[i])) {
        return syntaxError;
      }
      if (exponent < exponentLimit) {
        exponent = exponent * 10 + (s[i] - '0');
      }
    }
    exponent = exponentNegative ? -exponent : exponent;
  }

  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    value = negative ? -0.0f : 0.0f;
    return 0;
  }
  const std::int64_t significant = static_cast<std::int64_t>(digits.size() - first);
  const std::int64_t scale = exponent - fractionDigits;
  const std::int64_t leading = scale + significant - 1;
  if (leading >= overflowExponent) {
    return conversionError;
  }
  if (leading < zeroExponent) {
    value = negative ? -0.0f : 0.0f;
    return 0;
  }

  // The normalised text goes to the correctly rounded decimal-to-single
  // conversion in one step; a detour through double would round twice. The
  // conversion composes the bits of its result, so a denormal (1e-40 gives
  // 71362 x 2^-149) is stored as such although results of arithmetic are
  // flushed to zero in a run.
  std::string text = negative ? "-" : "";
  text.append(digits, first, std::string::npos);
  text.push_back('e');
  text += std::to_string(scale);
  float converted = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), converted);
  if (ec == std::errc::result_out_of_range) {
    // The value is left untouched on a range error: the exponent tells an
    // overflow from a value too small even for the smallest denormal.
    if (leading > 0) {
      return conversionError;
    }
    value = negative ? -0.0f : 0.0f;
    return 0;
  }
  if (ec != std::errc() || end != text.data() + text.size()) {
    return syntaxError;
  }
  value = converted;
  return 0;
}

} // namespace

int convertValueItem(std::string_view item, float &value) {
  // Repeat form r*c: r is a decimal count of at least 1, never converted, so a
  // count of any length is harmless; only the value c is used.
  std::string_view c = item;
  const std::size_t star = item.find('*');
  if (star != std::string_view::npos) {
    const std::string_view count = item.substr(0, star);
    bool allDigits = !count.empty();
    bool nonZero = false;
    for (char d : count) {
      allDigits = allDigits && isDigit(d);
      nonZero = nonZero || (d >= '1' && d <= '9');
    }
    if (!allDigits || !nonZero) {
      return syntaxError;
    }
    c = item.substr(star + 1);
    if (c.empty()) {
      return 0;
    }
  }
  // A logical value is well formed list-directed input, but not a real.
  if (!c.empty() &&
      (isLogicalLetter(c[0]) || (c[0] == '.' && c.size() > 1 && isLogicalLetter(c[1])))) {
    return conversionError;
  }
  return convertValue(c, value);
}

int readReal(std::FILE *in, float &value) {
  std::string line;
  return readReal(in, value, line);
}

bool hasDecimalComma(std::string_view line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos) {
    return false;
  }
  i += isSign(line[i]) ? 1 : 0;
  const std::size_t digits = i;
  while (i < line.size() && isDigit(line[i])) {
    ++i;
  }
  return i > digits && i + 1 < line.size() && line[i] == ',' && isDigit(line[i + 1]);
}

int readReal(std::FILE *in, float &value, std::string &line) {
  for (;;) {
    if (!readLine(in, line)) {
      return endOfInput;
    }
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) {
      continue;
    }
    const char first = line[start];
    if (first == ',' || first == '/') {
      return 0;
    }
    const std::size_t stop = line.find_first_of(" \t,/", start);
    const std::size_t length = stop == std::string::npos ? std::string::npos : stop - start;
    return convertValueItem(std::string_view(line).substr(start, length), value);
  }
}

} // namespace zapata
