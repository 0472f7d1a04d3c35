#include "driver/analysis.h"

#include "driver/checks.h"
#include "driver/diagnostics.h"
#include "driver/dialogue.h"
#include "driver/progress.h"
#include "driver/reports.h"
#include "driver/setup.h"
#include "driver/terminal.h"
#include "model/error.h"
#include "model/fpenv.h"
#include "model/run.h"
#include "output/console.h"
#include "output/resultfiles.h"
#include "solver/postrun.h"
#include "solver/timeloop.h"

#include <memory>
#include <new>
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

} // namespace

// The time loop, each step's progress record on the console, and after it the
// console records of the post-run reductions and the three result files.
void runSteps(Run &run, TerminalProgress *terminal) {
  const int cpus = freeCpus();
  const int threads = solverThreads(run, cpus);
  ConsoleProgress observer(terminal);
  run.progress = &observer;
  {
    // Where a core is left over, the progress records go out from a thread of
    // their own, so that the sweeps do not wait for the console; on a machine
    // the sweeps fill, that thread would only take turns with one of them.
    // A run on one thread is how many analyses share a machine, one per core,
    // so it writes its records itself.
    std::optional<ConsoleWriter> console;
    if (threads > 1 && threads < cpus) {
      console.emplace();
    }
    try {
      runTimeLoop(run, threads);
    } catch (...) {
      run.progress = nullptr;
      throw;
    }
  }
  run.progress = nullptr;
  // The work after the steps writes a console record or two for every grid
  // point, laid out on the threads the sweeps had and handed to the OS many
  // records to a write.
  writePostRunRecords(run, runPostRunReductions(run), threads);
  writeSettlementFile(run);
  writeHistoryFile(run);
  writePointsFile(run, threads);
}

int runAnalysis(std::FILE *in, const Options &options) {
  setFloatingPointEnvironment();
  warnAboutUnusedOptions(options);
  // The fields of a fine grid run to gigabytes: the record lives on the heap.
  auto run = std::make_unique<Run>();
  run->ntTotal = options.steps;
  run->boundary = options.boundary;
  run->pmlCells = options.pmlCells;
  run->threads = options.threads;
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
    }
    runSteps(*run, progress ? &*progress : nullptr);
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
    return error.number;
  } catch (const std::bad_alloc &) {
    // Storage refused anywhere else in the run, on any of its threads: the
    // fatal error of a field that cannot be had, its line written without
    // asking for more. The result files closed before stay as they are, and
    // one still open was given up on the way here.
    if (progress) {
      progress->clear();
    }
    writeAll(2, "zapata: severe (41): insufficient virtual memory\n");
    return 41;
  }
  return 0;
}

} // namespace zapata
