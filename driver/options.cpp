// The command line. Each option is one row of the table below: its names, the
// name of its value (empty for a flag), its lines in --help and the function
// that applies it. Adding an option is a member of Options, a function and a
// row; the parser, --help and the record of the options a run was given take
// it from there. A value follows its name after '=' or as the next argument.

#include "driver/options.h"

#include "driver/analysis.h"
#include "driver/answers.h"
#include "driver/diagnostics.h"
#include "output/descriptor.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#ifndef ZAPATA_VERSION
#error "ZAPATA_VERSION is set by the build from the project version"
#endif

namespace zapata {
namespace {

// The command line while it is read.
struct Parsed {
  Options options;
  // Kept as flags because --help and --version do not end the parsing: a later argument can still
  // refuse the line, and which of the two wins is settled at the end.
  bool help = false;
  bool version = false;
};

// The address in apply doubles as the row's identity: isRecorded compares it to tell --help,
// --version and --settlement apart, so another row that reused one of those functions would be
// treated like it.
struct OptionRow {
  std::string_view name;      // "--version"
  std::string_view shortName; // "-h", or empty
  std::string_view valueName; // "N" for --name=N; empty for a flag, which takes no value
  std::string_view help;      // its text in --help; further lines begin with '\n'
  // Applies the option with its value (empty for a flag). Returns an empty
  // string, or why the value is refused (no line end).
  std::string (*apply)(Parsed &parsed, std::string_view value);
};

std::string askForHelp(Parsed &parsed, std::string_view) {
  parsed.help = true;
  return {};
}

std::string askForVersion(Parsed &parsed, std::string_view) {
  parsed.version = true;
  return {};
}

// A count written in decimal digits alone, from least to most; otherwise why
// it is refused.
std::string parseCount(std::string_view value, std::string_view option, int least, int most,
                       int &count) {
  // Ten digits at most, so that the value cannot overflow while it is read.
  bool digits = !value.empty() && value.size() <= 10;
  long long n = 0;
  // Once a character is no digit, digits stays false and n stops growing. A sign or a space is
  // such a character, so +5 is refused as well as -5.
  for (char ch : value) {
    digits = digits && ch >= '0' && ch <= '9';
    n = digits ? n * 10 + (ch - '0') : n;
  }
  // digits is also false for an empty value and for more than ten characters: 0000100001 is read
  // as 100001, but one more leading zero is refused. Both bounds are themselves allowed.
  if (!digits || n < least || n > most) {
    return "option " + std::string(option) + " takes a whole number from " + std::to_string(least) +
           " to " + std::to_string(most);
  }
  // The check above bounds n by most, an int, so the cast loses nothing. A refused value leaves
  // count as it was.
  count = static_cast<int>(n);
  return {};
}

std::string setSteps(Parsed &parsed, std::string_view value) {
  return parseCount(value, "--steps", ntDefault, ntLimit, parsed.options.steps);
}

std::string setBoundary(Parsed &parsed, std::string_view value) {
  if (value == "pml") {
    parsed.options.boundary = Boundary::Pml;
  } else if (value == "damping") {
    parsed.options.boundary = Boundary::Damping;
  } else {
    return "option --boundary takes pml or damping";
  }
  return {};
}

// The flag is kept beside the number because --pml-cells=10 equals the default:
// warnAboutUnusedOptions could not tell it from an option left out.
std::string setPmlCells(Parsed &parsed, std::string_view value) {
  // The grid decides at set-up whether the layer fits; this bounds the number.
  parsed.options.pmlCellsGiven = true;
  return parseCount(value, "--pml-cells", 1, 100000, parsed.options.pmlCells);
}

std::string setSettlement(Parsed &parsed, std::string_view value) {
  if (value == "elastic") {
    parsed.options.settlement = Settlement::Elastic;
  } else if (value == "specified") {
    parsed.options.settlement = Settlement::Specified;
  } else {
    return "option --settlement takes elastic or specified";
  }
  return {};
}

std::string setFooting(Parsed &parsed, std::string_view value) {
  if (value == "flexible") {
    parsed.options.footing = Footing::Flexible;
  } else if (value == "rigid") {
    parsed.options.footing = Footing::Rigid;
  } else {
    return "option --footing takes flexible or rigid";
  }
  return {};
}

// A finite number from 0 up, in single precision: the whole value read, and
// nothing beyond the range of a float (1e400 is refused, not made infinite).
bool parseMagnitude(std::string_view value, float &to) {
  float m = 0.0f;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), m, std::chars_format::general);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
      !std::isfinite(m) || !(m >= 0.0f)) {
    return false;
  }
  to = m;
  return true;
}

std::string setMass(Parsed &parsed, std::string_view value) {
  parsed.options.massGiven = true;
  if (!parseMagnitude(value, parsed.options.mass)) {
    return "option --mass takes a finite number of kg per metre from 0 up, in single "
           "precision (at most 3.4e38)";
  }
  return {};
}

std::string setMotion(Parsed &parsed, std::string_view value) {
  parsed.options.motionGiven = true;
  if (value == "vertical") {
    parsed.options.motion = Motion::Vertical;
  } else if (value == "horizontal") {
    parsed.options.motion = Motion::Horizontal;
  } else if (value == "rocking") {
    parsed.options.motion = Motion::Rocking;
  } else {
    return "option --motion takes vertical, horizontal or rocking";
  }
  return {};
}

std::string setInertia(Parsed &parsed, std::string_view value) {
  parsed.options.inertiaGiven = true;
  if (!parseMagnitude(value, parsed.options.inertia)) {
    return "option --inertia takes a finite number of kg m per metre from 0 up, in single "
           "precision (at most 3.4e38)";
  }
  return {};
}

std::string setHeight(Parsed &parsed, std::string_view value) {
  parsed.options.heightGiven = true;
  if (!parseMagnitude(value, parsed.options.height)) {
    return "option --height takes a finite number of metres from 0 up, in single "
           "precision (at most 3.4e38)";
  }
  return {};
}

// One damping ratio for both strata, or one for each, separated by a comma:
// finite numbers from 0 to maxDampingRatio, in single precision.
std::string setDamping(Parsed &parsed, std::string_view value) {
  const std::size_t comma = value.find(',');
  const std::string_view parts[2] = {value.substr(0, comma),
                                     comma == value.npos ? value : value.substr(comma + 1)};
  float xi[2] = {0.0f, 0.0f};
  bool good = parts[1].find(',') == std::string_view::npos;
  for (int k = 0; k < 2 && good; ++k) {
    const std::string_view part = parts[k];
    const auto [end, error] =
        std::from_chars(part.data(), part.data() + part.size(), xi[k], std::chars_format::general);
    good = !part.empty() && error == std::errc() && end == part.data() + part.size() &&
           xi[k] >= 0.0f && xi[k] <= maxDampingRatio;
  }
  if (!good) {
    return "option --damping takes a damping ratio from 0 to 0.2 (a fraction of critical), "
           "or two separated by a comma, one for each stratum";
  }
  parsed.options.xi_1 = xi[0];
  parsed.options.xi_2 = xi[1];
  return {};
}

// The frequencies of the built-in loads: up to the step's Nyquist frequency;
// a pulse's centre from 0.001 Hz, whose pulse lasts 3000 s (3e8 steps), so
// that its centre in steps stays a finite single; a sweep's ends from 0.
inline constexpr float highestLoadFrequency = 50000.0f;
inline constexpr float lowestPulseFrequency = 0.001f;

bool readFrequency(std::string_view text, float least, float &f) {
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), f, std::chars_format::general);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
         std::isfinite(f) && f >= least && f <= highestLoadFrequency;
}

std::string setLoad(Parsed &parsed, std::string_view value) {
  LoadShape &load = parsed.options.load;
  parsed.options.loadGiven = true;
  const std::size_t colon = value.find(':');
  const std::string_view kind = value.substr(0, colon);
  const std::string_view rest = colon == value.npos ? std::string_view() : value.substr(colon + 1);
  const std::size_t second = rest.find(':');
  if (value == "harmonic") {
    load.kind = LoadKind::Harmonic;
  } else if (kind == "pulse" && colon != value.npos &&
             readFrequency(rest, lowestPulseFrequency, load.fc)) {
    load.kind = LoadKind::Pulse;
  } else if (kind == "chirp" && second != rest.npos &&
             readFrequency(rest.substr(0, second), 0.0f, load.f1) &&
             readFrequency(rest.substr(second + 1), 0.0f, load.f2) &&
             (load.f1 > 0.0f || load.f2 > 0.0f)) {
    load.kind = LoadKind::Chirp;
  } else {
    return "option --load takes harmonic, pulse:FC or chirp:F1:F2, frequencies in Hz up to "
           "50000 (FC from 0.001, F1 and F2 from 0, not both 0)";
  }
  return {};
}

std::string setLoadHistory(Parsed &parsed, std::string_view value) {
  if (value.empty()) {
    return "option --load-history takes the name of a file";
  }
  parsed.options.loadHistoryPath = value;
  return {};
}

// A file or directory named by an option: any name but an empty one.
std::string takeName(std::string_view value, std::string_view option, std::string_view what,
                     std::string &name) {
  if (value.empty()) {
    return "option " + std::string(option) + " takes the name of " + std::string(what);
  }
  name = value;
  return {};
}

std::string setOutputDir(Parsed &parsed, std::string_view value) {
  return takeName(value, "--output-dir", "a directory", parsed.options.outputDir);
}

// "none" drops the console records; a file of that name is ./none.
std::string setConsole(Parsed &parsed, std::string_view value) {
  parsed.options.consoleDropped = value == "none";
  parsed.options.consoleFile.clear();
  return parsed.options.consoleDropped
             ? std::string()
             : takeName(value, "--console", "a file, or none", parsed.options.consoleFile);
}

constexpr OptionRow optionRows[] = {
    {"--help", "-h", "", "show this text and exit", askForHelp},
    {"--version", "", "", "show the version and exit", askForVersion},
    // The options of a run come here, in the order --help lists them.
    {"--steps", "", "N",
     "run N time steps, from 100001 (the default) to\n"
     "1000000000, with the same load ramps; acelero2.txt\n"
     "then holds every twentieth step up to N",
     setSteps},
    {"--boundary", "", "KIND",
     "what meets the waves at the sides and the bottom:\n"
     "damping, the exponential bands of 25 cells (the\n"
     "default), or pml, an absorbing layer (convolutional\n"
     "perfectly matched layer) that sends back 3 % of a\n"
     "wave or less; the ground surface stays free",
     setBoundary},
    {"--pml-cells", "", "N",
     "width of the absorbing layer of --boundary=pml,\n"
     "in cells (default: as thick as the loaded strip\n"
     "is wide, 2 nB cells, and at least 10; recorded\n"
     "with the options)",
     setPmlCells},
    {"--settlement", "", "RULE",
     "how the column settlements and the total are\n"
     "worked out from the final stresses: elastic (the\n"
     "default), the elastic vertical strain summed over\n"
     "the depth of the column, the soil's own settlement\n"
     "(with --boundary=pml: above the bottom layer); or\n"
     "specified, the formula of earlier versions, for\n"
     "comparing with studies made with them",
     setSettlement},
    {"--footing", "", "KIND",
     "what stands on the loaded strip: flexible, the\n"
     "load as a pressure on the strip (the default), or\n"
     "rigid, a rigid block (with --mass) that the load\n"
     "moves down as one, Newton's law against the soil's\n"
     "reaction, the contact free of shear; its motion\n"
     "goes to zapataRigida.txt",
     setFooting},
    {"--mass", "", "M",
     "mass of the rigid block of --footing=rigid, with\n"
     "its machine, in kg per metre of footing length\n"
     "(default 0, a massless rigid strip)",
     setMass},
    {"--damping", "", "XI",
     "the soil's own damping ratio, a fraction of\n"
     "critical from 0 (the default, an elastic soil) to\n"
     "0.2; XI1,XI2 gives one to each stratum: a soil of\n"
     "constant Q over the frequencies the grid resolves,\n"
     "its moduli E those at the frequency fr",
     setDamping},
    {"--motion", "", "KIND",
     "where the oscillating load acts on the rigid block:\n"
     "vertical (the default), a force down; horizontal,\n"
     "a force Qe W along the base, the contact welded\n"
     "horizontally; or rocking, a moment Qe W^2/6 about\n"
     "the centre of the base, the base a rigid line; the\n"
     "dead load stays vertical, and zapataRigida.txt then\n"
     "holds the block's three motions",
     setMotion},
    {"--inertia", "", "J",
     "the rigid block's mass moment of inertia about its\n"
     "centre of gravity, kg m per metre (default 0)",
     setInertia},
    {"--height", "", "H",
     "height of the rigid block's centre of gravity above\n"
     "its base, m (default 0)",
     setHeight},
    {"--load", "", "SHAPE",
     "the shape in time of the oscillating load, of\n"
     "amplitude Qe: harmonic, the load of frequency fr\n"
     "(the default); pulse:FC, a Ricker pulse of centre\n"
     "frequency FC Hz, centred 1.5/FC s after the dead\n"
     "load's ramp; chirp:F1:F2, a sine swept linearly\n"
     "from F1 Hz at the end of the ramp to F2 Hz at the\n"
     "last step. fr then only names the run",
     setLoad},
    {"--load-history", "", "FILE",
     "the oscillating load from FILE in place of the\n"
     "harmonic one: a time (s) and a stress (N/m2, the\n"
     "sign of Qe) a line, '#' comments, interpolated to\n"
     "each step (step n at n x 1e-5 s) and zero outside\n"
     "its times; the files record its SHA-256",
     setLoadHistory},
    {"--output-dir", "", "DIR",
     "write the result files (and take the lock of the\n"
     "directory) in DIR, an existing directory, instead\n"
     "of the working directory",
     setOutputDir},
    {"--console", "", "FILE",
     "send the console records (a progress record per\n"
     "step, the lines of every grid point after the\n"
     "last) to FILE, a regular file that is replaced,\n"
     "or drop them with --console=none; the banner and\n"
     "the prompts stay on standard output",
     setConsole},
};

// Whether an option given leaves its line after the parameter echo of each
// result file. The earlier settlement formula is asked for to reproduce the
// files of earlier versions byte for byte, and those had no such line; a set
// whose files mix the two rules is told apart by its numbers instead (the
// settlement of the centre column is the total the other two files print),
// and a run replaces its set whole. Nor do the places a run reads and writes,
// which change no number: the files of a run in another directory are those
// of a run in the working directory. A damping of 0 is the elastic soil of a
// run without the option, whose files it gives byte for byte.
bool isRecorded(const OptionRow &row, const Options &options) {
  return row.apply != askForHelp && row.apply != askForVersion && row.apply != setOutputDir &&
         row.apply != setConsole &&
         !(row.apply == setSettlement && options.settlement == Settlement::Specified) &&
         !(row.apply == setDamping && options.xi_1 == 0.0f && options.xi_2 == 0.0f);
}

const OptionRow *findOption(std::string_view name) {
  for (const OptionRow &row : optionRows) {
    // An empty shortName must not take part: an empty argument would otherwise match --version,
    // the first row without a short name.
    if (name == row.name || (!row.shortName.empty() && name == row.shortName)) {
      return &row;
    }
  }
  return nullptr;
}

std::string refusalOf(std::string_view argument, const std::string &why) {
  return "zapata: " + why + " (argument " + quoteText(argument) +
         "); 'zapata --help' lists the options";
}

// Puts the names on the left and the help text from column 26 on, counted from 0. Without a short
// name four blanks stand in for "-h, ", so that the long names line up.
std::string optionsHelp() {
  std::string text;
  for (const OptionRow &row : optionRows) {
    std::string line = "  ";
    line.append(row.shortName.empty() ? "    " : row.shortName);
    line.append(row.shortName.empty() ? "" : ", ");
    line.append(row.name);
    if (!row.valueName.empty()) {
      line.append("=").append(row.valueName);
    }
    std::string_view help = row.help;
    for (bool first = true; first || !help.empty(); first = false) {
      const std::size_t end = help.find('\n');
      // Pads to 26 characters but leaves at least two blanks after the name: --settlement=RULE
      // ends at 23 and is padded to 26, while a name ending at 30 would push its text to 32.
      // Further lines start empty and get 26 blanks.
      line.resize(std::max<std::size_t>(line.size() + 2, 26), ' ');
      text += line + std::string(help.substr(0, end)) + "\n";
      line.clear();
      // The case of npos has to be caught: npos + 1 wraps round to 0, and substr would return the
      // same text for ever.
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
  }
  return text;
}

constexpr std::string_view helpBefore = R"(Usage: zapata [OPTION]... [ANSWERS]
  or:  zapata [OPTION]... < ANSWERS

Dynamic analysis of a machine foundation: a strip footing of width B on two
horizontal elastic soil strata, under a dead load Q0 and an oscillating load of
amplitude Qe and frequency fr. zapata models a vertical section of the soil
10 B wide and 7 B deep on a staggered grid of spacings dx by dz and advances
the particle velocities and stresses through 100001 time steps of 1e-5 s
(1 s of response; --steps for more), damping the waves that reach the sides
and the bottom (or absorbing them, --boundary=pml).

Options:
)";

constexpr std::string_view helpAfter = R"(
A value follows its option after '=' or as the next argument: --steps=200000
or --steps 200000. The result files of a run with options end with one line
for each option given, after the parameter echo; --settlement=specified,
which gives the files of earlier versions byte for byte, adds none.

zapata asks thirteen questions (in Spanish) on standard output and reads one
answer per line from the file ANSWERS, or from standard input without one
(an ANSWERS that begins with '-' follows "--"; the prompts are written all the
same, so the console is that of zapata < ANSWERS):

)";

constexpr std::string_view helpAfterAnswers = R"(
Qe and Q0 are applied as a vertical stress, in N/m2, on the loaded strip of
2 nB columns (nB = B / dx / 2, whole part), whatever the prompts say: the force
per metre of footing length is that stress times the loaded width 2 nB dx.
E is in N/m2 (Pa, not MPa); Poisson's ratio lies between -1 and 0.5 (a nearly
incompressible soil is 0.49). The dead load is ramped in over the first 0.3 s
(30000 steps); the oscillating load is added at step 30001 with half its
amplitude, Qe/2, at once, a jump in the load, and its amplitude then grows in
a straight line to Qe at 0.6 s (step 60000). An answer is a number such as
30, -2, .5, 2.1E+10 or 7d-3; the decimal point is a period, and a comma ends
the number (0,35 is read as 0).

Signs: depth grows downwards, and a settlement is negative when the ground
moves down. A compressive stress is negative in the console's progress lines
(the surface load of the step and the stress at row 41) and in the settlement
increments; acelero2.txt reverses the sign of its two stress columns
(compression positive), and the percentages of puntosModelar.txt are positive
in compression under a downward load.

Result files, written to the working directory or to the DIR of --output-dir
(Latin-1 text, CR LF):
  asentamientosDominio.txt  settlement of each grid column
  acelero2.txt              the response under the centre of the footing
                            every twentieth step, the total settlement and the
                            largest vertical velocity and stress with their
                            grid points
  puntosModelar.txt         position and vertical stress (percent of the
                            surface load) of every interior grid point
  zapataRigida.txt          with --footing=rigid only: the block's
                            displacement and velocity (downward), the soil's
                            reaction (upward) and the applied force, per
                            metre, every twentieth step; its mass and width;
                            with --motion also its horizontal motion, its
                            turning, the soil's force and moment on it and
                            the applied ones
A run replaces them whole or not at all: written under temporary names and
renamed into place once all are complete, so that a run that fails or is
killed leaves the earlier ones as they were. A name in their place that is not
a regular file (a directory, a FIFO, a symbolic link) is refused before the
first step.

When standard output or standard error is a terminal, the run ends there with
a short summary in Spanish: the total settlement, the two maxima with their
grid points and the files written.

Exit status:
  0    the analysis ran to its end
  1    the grid is too small (at least 26 columns and 41 rows, and room for
       two interior columns and rows beside the absorbing layer), or its
       counts are not numbers below 2147483648 (a spacing of 0, say)
  2    a command-line argument was not understood, or the file of answers,
       the directory of --output-dir or the file of --console will not do
       (missing, not a regular file or not a directory, a link, the file of
       answers itself); nothing is asked and nothing written
  3    the analysis ran to its end, but the history or a result file holds a
       value that is not finite (NaN or Infinity), or an answer it used is
       not a finite number; the files are written
  4    standard output, or the file of --console, could not be written (the
       analysis and its files went on to the end), or the text of --help or
       --version
  24   the input ended before the thirteenth answer
  59   an answer is not a number
  64   an answer is beyond single precision, or a logical value
  41   there is not enough memory for the fields
  179  a field would be larger than 4 GB
  9, 29, 30, 38, 42, 43  a result file could not be created or written, or
       its name is not a regular file, or the working directory cannot be
       locked (the message names the file; the earlier files stay)

Environment:
  OMP_NUM_THREADS  number of solver threads, a whole number from 1 up (default,
                   and for any other value: one per 4096 grid points, at most
                   one per free core)
)";

} // namespace

CommandLine parseCommandLine(const std::vector<std::string_view> &arguments) {
  Parsed parsed;
  CommandLine result;
  constexpr std::size_t rowCount = sizeof(optionRows) / sizeof(optionRows[0]);
  // The value each option was last given, for the record of the run.
  std::string_view givenValue[rowCount];
  bool given[rowCount] = {};
  bool optionsEnded = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    if (argument == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || (!argument.empty() && argument[0] != '-')) {
      if (!parsed.options.answersFile.empty() || argument.empty()) {
        result.command = Command::Refuse;
        result.refusal = refusalOf(argument, argument.empty() ? "an empty name of a file of answers"
                                                              : "one file of answers at most");
        return result;
      }
      parsed.options.answersFile = argument;
      continue;
    }
    const std::size_t equals = argument.starts_with("--") ? argument.find('=') : argument.npos;
    const std::string_view name = argument.substr(0, equals);
    const OptionRow *row = findOption(name);
    std::string why;
    std::string shown(argument);
    if (row == nullptr) {
      why = "unknown argument";
    } else if (row->valueName.empty() && equals != argument.npos) {
      why = "option " + std::string(row->name) + " takes no value";
    } else if (!row->valueName.empty() && equals == argument.npos && k + 1 == arguments.size()) {
      why = "option " + std::string(row->name) + " needs a value: " + std::string(row->name) + "=" +
            std::string(row->valueName) + " or " + std::string(row->name) + " " +
            std::string(row->valueName);
    } else {
      std::string_view value;
      if (equals != argument.npos) {
        value = argument.substr(equals + 1);
      } else if (!row->valueName.empty()) {
        // --name VALUE: the next argument is the value, whatever it holds.
        value = arguments[++k];
        shown += " " + std::string(value);
      }
      why = row->apply(parsed, value);
      const auto index = static_cast<std::size_t>(row - optionRows);
      given[index] = true;
      givenValue[index] = value;
    }
    if (!why.empty()) {
      result.command = Command::Refuse;
      result.refusal = refusalOf(shown, why);
      return result;
    }
  }
  if (parsed.options.footing != Footing::Rigid) {
    // The block's options, in the order --help lists them.
    const std::pair<bool, std::string_view> blockOptions[] = {
        {parsed.options.massGiven, "--mass is the mass"},
        {parsed.options.motionGiven, "--motion is the motion"},
        {parsed.options.inertiaGiven, "--inertia is the inertia"},
        {parsed.options.heightGiven, "--height is the height"}};
    for (const auto &[given, what] : blockOptions) {
      if (given) {
        result.command = Command::Refuse;
        result.refusal = "zapata: option " + std::string(what) +
                         " of the rigid footing and needs --footing=rigid; 'zapata --help' "
                         "lists the options";
        return result;
      }
    }
  }
  if (parsed.options.loadGiven && !parsed.options.loadHistoryPath.empty()) {
    result.command = Command::Refuse;
    result.refusal = "zapata: options --load and --load-history both give the shape of the "
                     "load: give one of them; 'zapata --help' lists the options";
    return result;
  }
  if (!parsed.options.loadHistoryPath.empty()) {
    parsed.options.load.kind = LoadKind::History;
  }
  result.options = parsed.options;
  for (std::size_t index = 0; index < rowCount; ++index) {
    const OptionRow &row = optionRows[index];
    if (given[index] && isRecorded(row, result.options)) {
      result.options.given.push_back(std::string(row.name) + (row.valueName.empty() ? "" : "=") +
                                     std::string(givenValue[index]));
    }
  }
  result.command = parsed.help      ? Command::ShowHelp
                   : parsed.version ? Command::ShowVersion
                                    : Command::Analyse;
  return result;
}

// The 13 here must not exceed the length of answerNames and has to agree with the thirteen
// questions named in helpAfter.
std::string answersHelp() {
  std::string text;
  for (int k = 0; k < 13; ++k) {
    const AnswerName &a = answerNames[k];
    std::string line =
        (k < 9 ? "   " : "  ") + std::to_string(k + 1) + "  " + std::string(a.symbol);
    // Starts the meaning at column 13. resize would also cut a longer line, so a symbol has room
    // for seven characters, or six if a blank is to follow.
    line.resize(13, ' ');
    text +=
        line + std::string(a.meaning) + (a.unit.empty() ? "" : ", " + std::string(a.unit)) + "\n";
  }
  return text;
}

std::string helpText() {
  return std::string(helpBefore) + optionsHelp() + std::string(helpAfter) + answersHelp() +
         std::string(helpAfterAnswers);
}

void readThreadsVariable(Options &options, const char *value) {
  if (value == nullptr) {
    return;
  }
  const std::string_view text(value);
  int n = 0;
  // Takes the whole text or nothing: 4abc stops before the end, an empty value or +4 gives an
  // error, and a count too large for int is out of range. 0 and -1 are read but fail n >= 1.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error == std::errc() && end == text.data() + text.size() && n >= 1) {
    options.threads = n;
    return;
  }
  // threads is left alone; its default 0 stands for zapata's own count. The flag beside the text
  // is needed because the refused value may be empty.
  options.threadsRefused = text;
  options.threadsRefusedGiven = true;
}

// Unlike --mass without --footing=rigid, which refuses the line, these cases only warn and the run
// goes on.
void warnAboutUnusedOptions(const Options &options) {
  if (options.pmlCellsGiven && options.boundary != Boundary::Pml) {
    writeWarning("--pml-cells has no effect without --boundary=pml: the edges are the damping "
                 "bands");
  }
  if (options.threadsRefusedGiven) {
    writeWarning("OMP_NUM_THREADS=\"" + options.threadsRefused +
                 "\" is not a number of threads (a whole number from 1 up): zapata chooses "
                 "the count itself");
  }
}

std::string versionText() { return std::string("zapata ") + ZAPATA_VERSION + "\n"; }

namespace {

// The text of --help or --version on standard output: status 0 only when it
// got there whole, else one line on standard error and the status of a
// console that cannot be written.
int showText(const std::string &text, const char *what) {
  const int cause = writeAll(1, text).error;
  if (cause == 0) {
    return 0;
  }
  writeAll(2, std::string("zapata: ") + what + ": standard output failed (" +
                  (cause == EBADF ? "standard output is closed" : std::strerror(cause)) +
                  "): the text was not written\n");
  return consoleLostStatus;
}

} // namespace

int runCommand(const CommandLine &commandLine) {
  switch (commandLine.command) {
  case Command::ShowHelp:
    return showText(helpText(), "--help");
  case Command::ShowVersion:
    return showText(versionText(), "--version");
  case Command::Refuse:
    writeAll(2, commandLine.refusal + "\n");
    return usageStatus;
  case Command::Analyse:
    break;
  }
  return 0;
}

Settings settingsOf(const Options &options) {
  Settings settings;
  settings.ntTotal = options.steps;
  settings.boundary = options.boundary;
  settings.pmlCells = options.pmlCells;
  settings.choosePmlCells = options.boundary == Boundary::Pml && !options.pmlCellsGiven;
  settings.threads = options.threads;
  settings.settlement = options.settlement;
  settings.footing = options.footing;
  settings.mass = options.mass;
  settings.xi_1 = options.xi_1;
  settings.xi_2 = options.xi_2;
  settings.motion = options.motion;
  settings.motionGiven = options.motionGiven;
  settings.inertia = options.inertia;
  settings.height = options.height;
  settings.load = options.load;
  settings.optionsGiven = options.given;
  return settings;
}

} // namespace zapata
