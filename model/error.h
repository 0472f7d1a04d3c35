#pragma once
// Fatal errors of a run. Every error is fatal: the part that meets it throws
// FatalError, and the run entry point writes the one message line
// "zapata: severe (N): TEXT" to standard error, then the detail line if there
// is one, and exits with status N.

#include <string>

namespace zapata {

// The error numbers, each also the exit status of the run it ends.
enum ErrorNumber : int {
  errorGridTooSmall = 1,
  errorPermissionDenied = 9,
  errorEndOfFile = 24,
  errorFileNotFound = 29,
  errorOpenFailure = 30,
  errorDuringWrite = 38,
  errorNoMemory = 41,
  errorNoSuchDevice = 42,
  errorFileName = 43,
  errorSyntax = 59,
  errorConversion = 64,
  errorArraySize = 179,
};

struct FatalError {
  int number;              // error number, also the exit status
  std::string text;        // message text, unit and file already filled in
  std::string detail = {}; // what went wrong in the user's terms, one line, or empty
};

} // namespace zapata
