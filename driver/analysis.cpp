#include "driver/analysis.h"

#include "driver/checks.h"
#include "driver/diagnostics.h"
#include "driver/dialogue.h"
#include "driver/progress.h"
#include "driver/setup.h"
#include "driver/terminal.h"
#include "model/error.h"
#include "model/fpenv.h"
#include "model/run.h"
#include "output/record.h"
#include "solver/timeloop.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zapata {

namespace {

constexpr std::string_view blankLine =
    "                                                                        ";
constexpr std::string_view banner[6] = {
    blankLine,
    "Tessaryne                                                               ",
    "Trabajo de grado para optar titulo de maestr\xED"
    "a Ingenieria Civil         ",
    "Quorvane                                                                ",
    blankLine,
    blankLine,
};

constexpr bool bannerLinesAre72() {
  for (std::string_view line : banner) {
    if (line.size() != 72) {
      return false;
    }
  }
  return true;
}
static_assert(bannerLinesAre72());

void writeBanner() {
  for (std::string_view line : banner) {
    writeRecord(Destination::Console, {Item::txt(line)});
  }
}

void reportFatal(const FatalError &error) {
  abandonResultFile();
  writeAll(2, "zapata: severe (" + std::to_string(error.number) + "): " + error.text + "\n");
  if (!error.detail.empty()) {
    writeAll(2, "zapata: " + error.detail + "\n");
  }
}

void reportFindings(const std::vector<Finding> &findings) {
  for (const Finding &finding : findings) {
    writeWarning(finding.topic + ": " + finding.text);
  }
}

// The exit status of a run that went to its end but whose history or result
// files hold a value that is not finite: its files are written all the same.
constexpr int notFiniteStatus = 3;

} // namespace

int runAnalysis(std::FILE *in, const Options &options) {
  setFloatingPointEnvironment();
  warnAboutUnusedOptions(options);
  // The fields of a fine grid run to gigabytes: the record lives on the heap.
  auto run = std::make_unique<Run>();
  run->ntTotal = options.steps;
  run->boundary = options.boundary;
  run->pmlCells = options.pmlCells;
  run->settlement = options.settlement;
  std::optional<TerminalProgress> progress;
  if (consoleIsUtf8Terminal()) {
    setConsoleUtf8(true);
  }
  try {
    writeBanner();
    runDialogue(*run, in);
    setUpModel(*run);
    reportFindings(checkSetUp(*run));
    if (progressWanted()) {
      progress.emplace(2, *run);
      run->progress = &*progress;
    }
    runTimeLoop(*run);
    if (progress) {
      progress->clear();
    }
    const std::vector<Finding> results = checkResults(*run);
    reportFindings(results);
    if (progress) {
      progress->finish(*run);
    }
    if (!results.empty()) {
      return notFiniteStatus;
    }
  } catch (const FatalError &error) {
    if (progress) {
      progress->clear();
    }
    reportFatal(error);
    return error.number;
  }
  return 0;
}

} // namespace zapata
