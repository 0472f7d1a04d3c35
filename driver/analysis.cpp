#include "driver/analysis.h"

#include "driver/checks.h"
#include "driver/diagnostics.h"
#include "driver/dialogue.h"
#include "driver/loadhistory.h"
#include "driver/places.h"
#include "driver/progress.h"
#include "driver/setup.h"
#include "driver/summary.h"
#include "driver/terminal.h"
#include "model/error.h"
#include "model/fpenv.h"
#include "model/run.h"
#include "output/console.h"
#include "output/reports.h"
#include "output/resultfiles.h"
#include "solver/postrun.h"
#include "solver/timeloop.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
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

// Written piece by piece: the line of an allocation failure must not need
// memory of its own.
void reportFatal(const FatalError &error) {
  char number[16];
  const char *end = std::to_chars(number, number + sizeof number, error.number).ptr;
  writeAll(2, "zapata: severe (");
  writeAll(2, std::string_view(number, static_cast<std::size_t>(end - number)));
  writeAll(2, "): ");
  writeAll(2, error.text);
  writeAll(2, "\n");
  if (!error.detail.empty()) {
    writeAll(2, "zapata: ");
    writeAll(2, error.detail);
    writeAll(2, "\n");
  }
}

// What --boundary=pml chose, in one line at the terminal beside the progress
// line (the files record it with the options), so that a run says what its
// edges were without reading them.
void writeLayerChoice(const Run &run) {
  writeAll(2, "zapata: absorbing layer of " + std::to_string(run.pmlCells) +
                  " cells, as thick as the loaded strip is wide (at least " +
                  std::to_string(pmlCellsDefault) + "); --pml-cells=N sets another\n");
}

// The working directory must take the three result files after the steps:
// said before the first of them, while the run can still be stopped.
void warnIfDirectoryUnwritable(const Options &options) {
  if (::faccessat(AT_FDCWD, ".", W_OK, AT_EACCESS) == 0) {
    return;
  }
  const int cause = errno;
  const bool refused = cause == EACCES || cause == EPERM || cause == EROFS;
  const bool elsewhere = !options.outputDir.empty();
  writeWarning(std::string(elsewhere ? "output directory" : "working directory") +
               ": it cannot be written (" + std::strerror(cause) + "): the result files will fail" +
               (refused ? " with error 9 (permission to access file denied)" : "") +
               " after the last step; " +
               (elsewhere ? "give --output-dir a directory you can write"
                          : "run zapata in a directory you can write"));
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

// One line when standard output failed, and one when the file of --console
// did: the error, and the bytes of the console written and lost there. The
// analysis and its files went on; a run that would have ended with status 0
// ends with status 4.
int reportConsoleLoss(int status, const Options &options) {
  bool lost = false;
  for (const bool file : {false, true}) {
    const ConsoleLoss loss = file ? consoleFileLoss() : consoleLoss();
    if (loss.error == 0) {
      continue;
    }
    lost = true;
    const std::string why =
        loss.error == EBADF ? "standard output is closed" : std::strerror(loss.error);
    writeWarning(std::string("console: ") +
                 (file ? "the file " + quoteText(options.consoleFile) + " of --console"
                       : std::string("standard output")) +
                 " failed after " + std::to_string(loss.written) + " bytes (" + why +
                 "): " + std::to_string(loss.lost) + " of the console's " +
                 std::to_string(loss.written + loss.lost) + " bytes were lost" +
                 (status == 0 ? "; the result files are complete" : ""));
  }
  return lost && status == 0 ? consoleLostStatus : status;
}

// While one of these exists the console records go where --console sends
// them: the banner and the prompts before it go to standard output, the
// summary after it to the terminal.
struct ConsoleRedirect {
  explicit ConsoleRedirect(int fd) { setConsoleTarget(fd); }
  ~ConsoleRedirect() { setConsoleTarget(1); }
  ConsoleRedirect(const ConsoleRedirect &) = delete;
  ConsoleRedirect &operator=(const ConsoleRedirect &) = delete;
};

// The terminal the summary of a finished run goes to: that of the progress
// line, else standard output when it is one; -1 for none.
int summaryTerminal(bool progressShown) { return progressShown ? 2 : isTerminal(1) ? 1 : -1; }

void reportFindings(const std::vector<Finding> &findings) {
  for (const Finding &finding : findings) {
    writeWarning(finding.topic + ": " + finding.text);
  }
}

// Reads the history of --load-history into load, and records its digest in
// `given` right after the option's own line; false, with the refusal written
// on standard error, when the file cannot serve.
bool readLoadShape(const std::string &path, LoadShape &load, std::vector<std::string> &given) {
  LoadHistoryRead read = readLoadHistory(path);
  if (!read.refusal.empty()) {
    writeAll(2, "zapata: " + read.refusal + "\n");
    return false;
  }
  load.history = std::move(read.history);
  for (auto at = given.begin(); at != given.end(); ++at) {
    if (at->starts_with("--load-history=")) {
      // The first half of the digest: the whole one would not fit the
      // 80 columns of the record beside its label.
      given.insert(at + 1, "--load-history-sha256=" + read.sha256.substr(0, 32));
      break;
    }
  }
  return true;
}

// The exit status of a run that went to its end but whose history or result
// files hold a value that is not finite: its files are written all the same.
constexpr int notFiniteStatus = 3;

} // namespace

// The time loop, each step's progress record on the console, and after it the
// console records of the post-run reductions and the three result files.
void runSteps(Run &run, TerminalProgress *terminal, ResultSet &resultSet) {
  const int cpus = freeCpus();
  const int threads = solverThreads(run, run, cpus);
  ConsoleProgress observer(terminal);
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
    runTimeLoop(run, threads, &observer);
  }
  // The work after the steps writes a console record or two for every grid
  // point, laid out on the threads the sweeps had and handed to the OS many
  // records to a write.
  writePostRunRecords(run, run, runPostRunReductions(run), threads);
  writeResultFiles(run, run, run, run, threads, resultSet);
}

namespace {

// The analysis once the places are open, with the load's shape and the
// options to record: the console records go to consoleFd (setConsoleTarget)
// while the steps run.
int runAnalysisIn(std::FILE *in, const Options &options, LoadShape load,
                  std::vector<std::string> given, int consoleFd);

} // namespace

int runAnalysis(std::FILE *in, const Options &options) {
  setFloatingPointEnvironment();
  holdClosedStreams();
  // A history is read whole before anything else, so that a file that cannot
  // serve ends the run at once, as a malformed option does; and before the
  // run enters the directory of --output-dir, since its name is given from
  // where zapata was started.
  LoadShape load = options.load;
  std::vector<std::string> given = options.given;
  if (load.kind == LoadKind::History && !readLoadShape(options.loadHistoryPath, load, given)) {
    return usageStatus;
  }
  // After the streams are held, so that no file named here takes their number.
  RunPlaces places = openRunPlaces(options);
  if (!places.refusal.empty()) {
    writeAll(2, places.refusal + "\n");
    return usageStatus;
  }
  // In the directory of the result files, which --output-dir may have made
  // another.
  restoreInterruptedSet();
  const int status = runAnalysisIn(places.answers != nullptr ? places.answers : in, options,
                                   std::move(load), std::move(given), places.consoleFd);
  closeRunPlaces(places);
  return status;
}

namespace {

int runAnalysisIn(std::FILE *in, const Options &options, LoadShape load,
                  std::vector<std::string> given, int consoleFd) {
  warnAboutUnusedOptions(options);
  std::unique_ptr<Run> run;
  std::optional<TerminalProgress> progress;
  if (consoleIsUtf8Terminal()) {
    setConsoleUtf8(true);
  }
  try {
    // The fields of a fine grid run to gigabytes: the record lives on the heap.
    run = std::make_unique<Run>();
    static_cast<Settings &>(*run) = settingsOf(options);
    // With the history's table and the line of its digest.
    run->load = std::move(load);
    run->optionsGiven = std::move(given);
    writeBanner();
    runDialogue(*run, in);
    setUpModel(*run);
    if (run->choosePmlCells && progressWanted()) {
      writeLayerChoice(*run);
    }
    reportFindings(checkSetUp(*run, *run, *run));
    warnIfDirectoryUnwritable(options);
    ResultSet resultSet = prepareResultFiles(*run);
    if (progressWanted(consoleFd == 1)) {
      progress.emplace(2, *run);
    }
    const auto start = std::chrono::steady_clock::now();
    {
      const ConsoleRedirect redirect(consoleFd);
      runSteps(*run, progress ? &*progress : nullptr, resultSet);
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (progress) {
      progress->clear();
    }
    const std::vector<Finding> results = checkResults(*run, *run, *run, *run);
    reportFindings(results);
    if (const int terminal = summaryTerminal(progress.has_value()); terminal >= 0) {
      writeSummary(terminal, summaryLines(*run, *run, *run, elapsed, options));
    }
    if (!results.empty()) {
      return reportConsoleLoss(notFiniteStatus, options);
    }
  } catch (const FatalError &error) {
    if (progress) {
      progress->clear();
    }
    reportFatal(error);
    return reportConsoleLoss(error.number, options);
  } catch (const std::bad_alloc &) {
    // Storage refused anywhere else in the run, on any of its threads: the
    // fatal error of a field that cannot be had, its line written without
    // asking for more. The result files closed before stay as they are, and
    // one still open was given up on the way here.
    if (progress) {
      progress->clear();
    }
    writeAll(2, "zapata: severe (41): insufficient virtual memory\n");
    return errorNoMemory;
  }
  return reportConsoleLoss(0, options);
}

} // namespace

} // namespace zapata
