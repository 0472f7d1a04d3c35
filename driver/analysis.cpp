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

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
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

// A standard stream that is closed is held by /dev/null, opened the other
// way round, so that no file the run opens takes its number (the console would
// then be written into a result file) while its reads or writes still fail as
// on a closed stream.
void holdClosedStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
      if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
      }
    }
  }
}

// One line when standard output failed: the error, and the bytes of the
// console written and lost. The analysis and its files went on; a run that
// would have ended with status 0 ends with status 4.
int reportConsoleLoss(int status) {
  const ConsoleLoss loss = consoleLoss();
  if (loss.error == 0) {
    return status;
  }
  const std::string why =
      loss.error == EBADF ? "standard output is closed" : std::strerror(loss.error);
  writeWarning("console: standard output failed after " + std::to_string(loss.written) +
               " bytes (" + why + "): " + std::to_string(loss.lost) + " of the console's " +
               std::to_string(loss.written + loss.lost) + " bytes were lost" +
               (status == 0 ? "; the result files are complete" : ""));
  return status == 0 ? consoleLostStatus : status;
}

void reportFindings(const std::vector<Finding> &findings) {
  for (const Finding &finding : findings) {
    writeWarning(finding.topic + ": " + finding.text);
  }
}

} // namespace

int runAnalysis(std::FILE *in, const Options &options) {
  setFloatingPointEnvironment();
  holdClosedStreams();
  warnAboutUnusedOptions(options);
  // The fields of a fine grid run to gigabytes: the record lives on the heap.
  auto run = std::make_unique<Run>();
  run->ntTotal = options.steps;
  run->boundary = options.boundary;
  run->pmlCells = options.pmlCells;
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
    reportFindings(checkResults(*run));
    if (progress) {
      progress->finish(*run);
    }
  } catch (const FatalError &error) {
    if (progress) {
      progress->clear();
    }
    reportFatal(error);
    return reportConsoleLoss(error.number);
  }
  return reportConsoleLoss(0);
}

} // namespace zapata
