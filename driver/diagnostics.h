#pragma once
// Lines on standard error that are not the fatal line: warnings, and the
// lines that explain a fatal error. Each is one line ending in LF.

#include <cstddef>
#include <string>
#include <string_view>

#include "output/descriptor.h"

namespace zapata {

// Writes "zapata: warning: TEXT" and LF on standard error.
void writeWarning(std::string_view text);

// text between single quotes, cut to its first maxBytes bytes ("..." after
// the quote when cut), with control bytes, DEL, the quote and the backslash
// written as escapes (\t, \r, \\, \', \xNN), so that the line stays one line.
std::string quoteText(std::string_view text, std::size_t maxBytes = 40);

// x with at most `digits` significant digits, as %g writes it.
std::string formatNumber(double x, int digits = 3);

// x with `decimals` digits after the point, as %f writes it (NaN and
// Infinity as formatNumber writes them).
std::string formatFixed(double x, int decimals);

} // namespace zapata
