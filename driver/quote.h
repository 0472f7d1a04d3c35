#pragma once
// Text typed by a user, shown back in a diagnostic line.

#include <cstddef>
#include <string>
#include <string_view>

namespace zapata {

// text between single quotes, cut to its first maxBytes bytes ("..." after
// the quote when cut), with control bytes, DEL, the quote and the backslash
// written as escapes (\t, \r, \\, \', \xNN), so that the line stays one line.
std::string quoteText(std::string_view text, std::size_t maxBytes = 40);

} // namespace zapata
