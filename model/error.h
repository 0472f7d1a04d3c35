#pragma once
// Fatal errors of a run. Every error is fatal: the part that meets it throws
// FatalError, and the run entry point writes the one message line
// "zapata: severe (N): TEXT" to standard error, then the detail line if there
// is one, and exits with status N.

#include <string>

namespace zapata {

struct FatalError {
  int number;              // error number, also the exit status
  std::string text;        // message text, unit and file already filled in
  std::string detail = {}; // what went wrong in the user's terms, one line, or empty
};

} // namespace zapata
