#pragma once
// The one way bytes reach a descriptor (the console, standard error, the
// result files), and whether a descriptor is a terminal.

#include <cstddef>
#include <string_view>

namespace zapata {

// What became of a write: the bytes the descriptor took, and the error that
// stopped it short (0 when it took them all; EIO when a write took nothing).
struct Written {
  std::size_t bytes = 0;
  int error = 0;
};

// Writes all of data to fd: again after a signal, and after waiting for room
// when whoever shares the descriptor left it non-blocking; stops at the first
// other failure.
Written writeAll(int fd, std::string_view data);

// The descriptor is a terminal (on Windows, a console).
bool isTerminal(int fd);

} // namespace zapata
