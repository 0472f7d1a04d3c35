#pragma once
// Where a run reads its answers and writes its console and its result files,
// as the command line names them (the file of answers, --console,
// --output-dir). They are opened before the banner, so that a name that will
// not do is a usage error: one line, with nothing asked and nothing written.

#include "driver/options.h"

#include <cstdio>
#include <string>

namespace zapata {

struct RunPlaces {
  std::FILE *answers = nullptr; // the file of answers; null: standard input
  int consoleFd = 1;            // where the console records go (setConsoleTarget)
  std::string refusal;          // one line (no line end) when a name will not do
};

// Opens the file of answers (a regular file), opens and empties the file of
// --console (a regular file, not a link, neither the file of answers, nor
// that of --load-history, nor a result file of the run), and makes the directory of --output-dir
// the working directory, in that order: the two files are named from the directory the run was
// started in. On a refusal nothing is left open or changed, and a console file made here is removed
// again.
RunPlaces openRunPlaces(const Options &options);

// Closes what openRunPlaces opened.
void closeRunPlaces(RunPlaces &places);

// What the system has to say of a name (places_linux.cpp, places_windows.cpp).
// Whether path is a symbolic link (on Windows, any reparse point).
bool isSymbolicLink(const char *path);
// Whether path names the file open on the descriptor fd; false when path
// names nothing.
bool isSameFile(int fd, const char *path);

} // namespace zapata
