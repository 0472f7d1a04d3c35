#pragma once
// The command line: options parsed once, before anything else, into a small
// record that the run sequence hands on. With no arguments the run is the
// interactive analysis and nothing else.

#include "model/loadshape.h"
#include "model/run.h"

#include <string>
#include <string_view>
#include <vector>

namespace zapata {

// What the options given change in a run. Every member's default is the
// behaviour with no arguments.
struct Options {
  int steps = ntDefault;                       // --steps=N: time steps of the run
  Boundary boundary = Boundary::Damping;       // --boundary=pml|damping
  int pmlCells = pmlCellsDefault;              // --pml-cells=N: width of the absorbing layer
  bool pmlCellsGiven = false;                  // whether --pml-cells was given
  Settlement settlement = Settlement::Elastic; // --settlement=elastic|specified
  Footing footing = Footing::Flexible;         // --footing=flexible|rigid
  float mass = 0.0f;                           // --mass=M: the rigid block, kg/m
  bool massGiven = false;                      // whether --mass was given
  float xi_1 = 0.0f, xi_2 = 0.0f;   // --damping=XI or XI1,XI2: the strata's damping ratios
  Motion motion = Motion::Vertical; // --motion=vertical|horizontal|rocking
  bool motionGiven = false;         // whether --motion was given
  float inertia = 0.0f;             // --inertia=J: the block's, kg m per metre
  bool inertiaGiven = false;        // whether --inertia was given
  float height = 0.0f;              // --height=H: its centre of gravity, m
  bool heightGiven = false;         // whether --height was given
  // --load=harmonic|pulse:FC|chirp:F1:F2, --load-history=FILE: the shape of
  // the oscillating load; the table of a history is read after the parse.
  LoadShape load;
  bool loadGiven = false;
  std::string loadHistoryPath;
  std::string answersFile;          // INPUT_FILE: the answers; empty: standard input
  std::string outputDir;            // --output-dir=DIR; empty: the working directory
  std::string consoleFile;          // --console=FILE; empty: standard output
  bool consoleDropped = false;      // --console=none
  int threads = 0;                  // OMP_NUM_THREADS: solver threads; 0: zapata's own count
  std::string threadsRefused;       // an OMP_NUM_THREADS that is no count, as given
  bool threadsRefusedGiven = false; // whether threadsRefused holds one
  // The options given, each once as --name=VALUE (its last value) in the
  // order --help lists them: what the result files record of the command
  // line. Empty for a run without options. Where the answers come from and
  // where the console and the files go change no number and are not
  // recorded.
  std::vector<std::string> given;
};

// The exit status of a command line refused: an argument not understood, or
// a file or directory named that will not do (driver/places.h).
inline constexpr int usageStatus = 2;

// What the command line asks for.
enum class Command { Analyse, ShowHelp, ShowVersion, Refuse };

struct CommandLine {
  Command command = Command::Analyse;
  Options options;
  std::string refusal; // one line (no line end) saying why, for Command::Refuse
};

// Parses the arguments after the program name. An argument that does not
// begin with '-', or the one after "--", names the file of answers (one at
// most). A malformed or unknown argument refuses the whole command line;
// otherwise --help wins over --version, which wins over an analysis. Whether
// the files named can be had is for the run to find out (driver/places.h).
CommandLine parseCommandLine(const std::vector<std::string_view> &arguments);

// The text of --help: what the program does, its options, the answers with
// their units, the result files and the exit statuses. Lines end in LF.
std::string helpText();

// Reads the thread count of the environment variable OMP_NUM_THREADS into
// options, once: `value` is the variable, null when it is unset. A whole
// number from 1 up is the count; anything else (0, -1, abc, an empty value,
// 4abc) is kept to be warned of, and zapata chooses the count itself.
void readThreadsVariable(Options &options, const char *value);

// The settings of a run as the options chose them.
Settings settingsOf(const Options &options);

// Warns on standard error of options given that the run will not use:
// --pml-cells without --boundary=pml, and an OMP_NUM_THREADS that is no count.
void warnAboutUnusedOptions(const Options &options);

// "zapata X.Y.Z" and LF.
std::string versionText();

// Carries out a command other than Command::Analyse: writes the help or the
// version on standard output (status 0), or the refusal on standard error
// (usageStatus). Returns the exit status.
int runCommand(const CommandLine &commandLine);

} // namespace zapata
