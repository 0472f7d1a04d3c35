#include "driver/diagnostics.h"

#include <cmath>
#include <cstdio>

namespace zapata {

void writeWarning(std::string_view text) {
  writeAll(2, "zapata: warning: " + std::string(text) + "\n");
}

std::string formatFixed(double x, int decimals) {
  if (!std::isfinite(x)) {
    return formatNumber(x);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

std::string formatNumber(double x, int digits) {
  if (std::isnan(x)) {
    return "NaN";
  }
  if (std::isinf(x)) {
    return x > 0.0 ? "Infinity" : "-Infinity";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.*g", digits, x);
  return text;
}

std::string quoteText(std::string_view text, std::size_t maxBytes) {
  // The limit counts input bytes, so escapes can make the result longer.
  const bool cut = text.size() > maxBytes;
  if (cut) {
    text = text.substr(0, maxBytes);
  }
  std::string quoted = "'";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test below 0x20.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\\' || c == '\'') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char hex[] = "0123456789abcdef";
      quoted += "\\x";
      // Byte 0x1B becomes \x1b, high four bits first.
      quoted += hex[byte >> 4];
      quoted += hex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  if (cut) {
    quoted += "...";
  }
  return quoted;
}

} // namespace zapata
