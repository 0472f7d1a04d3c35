#pragma once
// The summary a person at a terminal reads when a run ends: its key numbers
// and where its files went, a few lines in the language of the prompts.

#include "driver/options.h"
#include "model/run.h"

#include <string>
#include <vector>

namespace zapata {

// One line of the summary: its Latin-1 text, then a name as the command line
// gave it (a directory, a file), whose bytes are shown as they are.
struct SummaryLine {
  std::string text;
  std::string name;
};

// The lines of the summary of a finished run that took elapsedSeconds: the
// steps and the time, the total settlement, the two maxima of the scan with
// their grid points and places, the result files with their directory, and
// where the console records went.
std::vector<SummaryLine> summaryLines(const Answers &answers, const Settings &settings,
                                      const Results &results, double elapsedSeconds,
                                      const Options &options);

// Writes the lines to the terminal on the descriptor fd, the text in UTF-8
// where the terminal shows UTF-8; each line ends as the stream's lines do,
// in CR LF on standard output, in LF on standard error.
void writeSummary(int fd, const std::vector<SummaryLine> &lines);

} // namespace zapata
