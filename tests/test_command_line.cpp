// The command line: the parser on its own, and --help, --version and a refused
// argument as the process shows them.

#include "driver/diagnostics.h"
#include "driver/options.h"
#include "process_util.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace zapata::testing_support {
namespace {

// Holds the command line to its contract at two levels. The first tests call parseCommandLine,
// quoteText and readThreadsVariable directly, with tables of arguments and the command, options,
// record or refusal text expected. The process tests go through runWith or runZapata, which run
// the built program in a fresh TempDir, and then compare exit status, both output streams and the
// result files. Several of them first make a run without options and use its streams and files as
// the reference, so they check what an option adds and not the numbers of the analysis.
struct ParseCase {
  const char *name;
  std::vector<std::string_view> arguments;
  Command command;
};

TEST(CommandLine, ParsesWhatIsGivenAndRefusesTheRest) {
  const ParseCase cases[] = {
      {"no arguments", {}, Command::Analyse},
      {"long help", {"--help"}, Command::ShowHelp},
      {"short help", {"-h"}, Command::ShowHelp},
      {"version", {"--version"}, Command::ShowVersion},
      {"help wins over version", {"--version", "--help"}, Command::ShowHelp},
      {"unknown option", {"--frobnicate"}, Command::Refuse},
      {"an unknown argument after help", {"--help", "--input.txt"}, Command::Refuse},
      {"a file of answers", {"caso.txt"}, Command::Analyse},
      {"a file of answers among the options",
       {"--steps=100041", "caso.txt", "--boundary=pml"},
       Command::Analyse},
      {"a file of answers after --", {"--", "-caso.txt"}, Command::Analyse},
      {"help with a file of answers", {"caso.txt", "--help"}, Command::ShowHelp},
      {"two files of answers", {"caso.txt", "otro.txt"}, Command::Refuse},
      {"a second file after --", {"caso.txt", "--", "otro.txt"}, Command::Refuse},
      {"an empty file name after --", {"--", ""}, Command::Refuse},
      {"output directory", {"--output-dir=salida"}, Command::Analyse},
      {"an empty output directory", {"--output-dir="}, Command::Refuse},
      {"console file", {"--console", "consola.txt"}, Command::Analyse},
      {"console dropped", {"--console=none"}, Command::Analyse},
      {"an empty console file", {"--console="}, Command::Refuse},
      {"a value for a flag", {"--help=yes"}, Command::Refuse},
      {"a single dash", {"-"}, Command::Refuse},
      {"an empty argument", {""}, Command::Refuse},
      {"a short name written long", {"--h"}, Command::Refuse},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.command, c.command);
    EXPECT_EQ(line.refusal.empty(), c.command != Command::Refuse) << line.refusal;
  }
}

TEST(CommandLine, RunOptionsTakeTheirValues) {
  // A row states all three values, also for options it does not give, so it also catches an option
  // that disturbs the default of another.
  struct ValueCase {
    const char *name;
    std::vector<std::string_view> arguments;
    int steps;
    Boundary boundary;
    int pmlCells;
  };
  const ValueCase cases[] = {
      {"defaults", {}, 100001, Boundary::Damping, 10},
      {"steps", {"--steps=250000"}, 250000, Boundary::Damping, 10},
      {"fewest steps", {"--steps=100001"}, 100001, Boundary::Damping, 10},
      {"most steps", {"--steps=1000000000"}, 1000000000, Boundary::Damping, 10},
      {"layer", {"--boundary=pml"}, 100001, Boundary::Pml, 10},
      {"layer width", {"--pml-cells=24", "--boundary=pml"}, 100001, Boundary::Pml, 24},
      {"the last given wins",
       {"--boundary=pml", "--boundary=damping"},
       100001,
       Boundary::Damping,
       10},
      {"values as the next argument",
       {"--steps", "250000", "--boundary", "pml", "--pml-cells", "24"},
       250000,
       Boundary::Pml,
       24},
      {"both forms mixed", {"--boundary", "pml", "--steps=250000"}, 250000, Boundary::Pml, 10},
  };
  for (const ValueCase &c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = parseCommandLine(c.arguments);
    // The options are compared only once the line has parsed as an analysis. The assertion leaves
    // the whole test, so the rows after a failing one are not run.
    ASSERT_EQ(line.command, Command::Analyse) << line.refusal;
    EXPECT_EQ(line.options.steps, c.steps);
    EXPECT_EQ(line.options.boundary, c.boundary);
    EXPECT_EQ(line.options.pmlCells, c.pmlCells);
  }
  // The steps stand one outside either end of the range (100000 and 1000000001), then at 20
  // digits, which no 64-bit integer holds, then in spellings that are not plain digits: a sign, an
  // exponent, a leading blank, nothing. The bare --steps and --boundary have no next argument to
  // take as their value.
  for (std::string_view refused :
       {"--steps=100000", "--steps=1000000001", "--steps=99999999999999999999",
        "--steps=", "--steps=+200000", "--steps=2e5", "--steps= 200000", "--steps",
        "--boundary=PML", "--boundary=", "--boundary=absorbing", "--pml-cells=0", "--pml-cells=-3",
        "--pml-cells=ten", "--boundary"}) {
    const CommandLine line = parseCommandLine({refused});
    EXPECT_EQ(line.command, Command::Refuse) << refused;
  }
  // The full text is pinned for one value, since the wording carries the range and has to change
  // together with the limits.
  EXPECT_EQ(parseCommandLine({"--steps=5"}).refusal,
            "zapata: option --steps takes a whole number from 100001 to 1000000000 (argument "
            "'--steps=5'); 'zapata --help' lists the options");
}

TEST(CommandLine, ValueAsTheNextArgumentIsCheckedAsAfterEquals) {
  struct RefusalCase {
    std::vector<std::string_view> arguments;
    const char *refusal;
  };
  const RefusalCase cases[] = {
      {{"--steps", "5"},
       "zapata: option --steps takes a whole number from 100001 to 1000000000 (argument "
       "'--steps 5'); 'zapata --help' lists the options"},
      // The next argument is the value even when it looks like an option.
      {{"--boundary", "--steps=200000"},
       "zapata: option --boundary takes pml or damping (argument '--boundary --steps=200000'); "
       "'zapata --help' lists the options"},
      {{"--steps=200000", "--steps"},
       "zapata: option --steps needs a value: --steps=N or --steps N (argument '--steps'); "
       "'zapata --help' lists the options"},
      // A flag does not take the next argument.
      {{"--version", "-2"},
       "zapata: unknown argument (argument '-2'); 'zapata --help' lists the "
       "options"},
  };
  for (const RefusalCase &c : cases) {
    SCOPED_TRACE(c.refusal);
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.command, Command::Refuse);
    EXPECT_EQ(line.refusal, c.refusal);
  }
}

TEST(CommandLine, OptionsGivenAreRecordedOnceEachInTheOrderOfHelp) {
  struct RecordCase {
    const char *name;
    std::vector<std::string_view> arguments;
    std::vector<std::string> given;
  };
  const RecordCase cases[] = {
      {"none", {}, {}},
      {"as given", {"--boundary=pml"}, {"--boundary=pml"}},
      {"either form, in the order of --help",
       {"--pml-cells", "12", "--boundary", "pml", "--steps=200000"},
       {"--steps=200000", "--boundary=pml", "--pml-cells=12"}},
      {"the last value", {"--steps=300000", "--steps", "200000"}, {"--steps=200000"}},
      {"a default given is still given", {"--boundary=damping"}, {"--boundary=damping"}},
      // The earlier formula gives the files of earlier versions byte for
      // byte, and those had no line of it.
      {"the earlier formula leaves no line",
       {"--settlement", "specified", "--boundary=pml"},
       {"--boundary=pml"}},
      {"the elastic rule is recorded", {"--settlement", "elastic"}, {"--settlement=elastic"}},
      // Where the answers come from and the output goes changes no number.
      {"places leave no record",
       {"caso.txt", "--output-dir=salida", "--console", "consola.txt", "--boundary=pml"},
       {"--boundary=pml"}},
      {"nor does a dropped console", {"--console=none"}, {}},
  };
  for (const RecordCase &c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = parseCommandLine(c.arguments);
    ASSERT_EQ(line.command, Command::Analyse) << line.refusal;
    EXPECT_EQ(line.options.given, c.given);
  }
}

// The record keeps the mass as it was typed: 2.5e4 is stored as 25000 in the options but stays
// 2.5e4 in the list of options given.
TEST(CommandLine, FootingAndMassTakeTheirValues) {
  struct FootingCase {
    std::vector<std::string_view> arguments;
    Footing footing;
    float mass;
    std::vector<std::string> given;
  };
  const FootingCase cases[] = {
      {{}, Footing::Flexible, 0.0f, {}},
      {{"--footing=flexible"}, Footing::Flexible, 0.0f, {"--footing=flexible"}},
      // Without --mass the rigid footing is massless.
      {{"--footing=rigid"}, Footing::Rigid, 0.0f, {"--footing=rigid"}},
      {{"--mass", "2.5e4", "--footing", "rigid"},
       Footing::Rigid,
       25000.0f,
       {"--footing=rigid", "--mass=2.5e4"}},
      {{"--footing=rigid", "--mass=0"}, Footing::Rigid, 0.0f, {"--footing=rigid", "--mass=0"}},
      {{"--footing=rigid", "--mass=1500.75"},
       Footing::Rigid,
       1500.75f,
       {"--footing=rigid", "--mass=1500.75"}},
      {{"--footing=rigid", "--mass=3e38"},
       Footing::Rigid,
       3e38f,
       {"--footing=rigid", "--mass=3e38"}},
  };
  for (const FootingCase &c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    ASSERT_EQ(line.command, Command::Analyse) << line.refusal;
    EXPECT_EQ(line.options.footing, c.footing);
    // Exact equality is meant. 25000 and 1500.75 have exact single-precision values, and 3e38 is
    // still below the largest float, about 3.4028e38.
    EXPECT_EQ(line.options.mass, c.mass);
    EXPECT_EQ(line.options.given, c.given);
  }
  // A mass that is no finite number from 0 up, in single precision, and a
  // mass without the rigid footing it belongs to: one line each.
  const std::string massRefusal = "option --mass takes a finite number of kg per metre from 0 up, "
                                  "in single precision (at most 3.4e38)";
  struct Refused {
    std::vector<std::string_view> arguments;
    std::string why;
  };
  // The limits are those of single precision: 3.5e38 is above the largest float, 1e400 is beyond
  // even a double, and 1e-50 is below the smallest positive float, about 1.4e-45. That last one is
  // refused and not rounded to 0, although a typed 0 is accepted. Hexadecimal, units after the
  // number and a leading blank are refused as well.
  const Refused refused[] = {
      {{"--footing=rigid", "--mass=-1"}, massRefusal},
      {{"--footing=rigid", "--mass=nan"}, massRefusal},
      {{"--footing=rigid", "--mass=inf"}, massRefusal},
      {{"--footing=rigid", "--mass=1e400"}, massRefusal},
      {{"--footing=rigid", "--mass=3.5e38"}, massRefusal},
      {{"--footing=rigid", "--mass=1e-50"}, massRefusal},
      {{"--footing=rigid", "--mass=abc"}, massRefusal},
      {{"--footing=rigid", "--mass="}, massRefusal},
      {{"--footing=rigid", "--mass=12kg"}, massRefusal},
      {{"--footing=rigid", "--mass= 5"}, massRefusal},
      {{"--footing=rigid", "--mass=0x10"}, massRefusal},
      {{"--footing=stiff"}, "option --footing takes flexible or rigid"},
      {{"--footing="}, "option --footing takes flexible or rigid"},
  };
  for (const Refused &c : refused) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.command, Command::Refuse) << c.arguments.back();
    // The comparison stops at the opening quote of the argument, because what follows differs from
    // row to row.
    EXPECT_TRUE(line.refusal.starts_with("zapata: " + c.why + " (argument '")) << line.refusal;
    // The refusal is kept without a line end. The process adds the one that the tests of standard
    // error expect.
    EXPECT_EQ(line.refusal.find('\n'), std::string::npos);
  }
  // In the third list --mass follows --footing=rigid and would be valid at that point, but the
  // later --footing=flexible wins and leaves the mass without its footing. So the check belongs
  // after the last argument and not where --mass is read.
  for (const std::vector<std::string_view> &alone :
       {std::vector<std::string_view>{"--mass=100"},
        std::vector<std::string_view>{"--footing=flexible", "--mass=100"},
        std::vector<std::string_view>{"--footing=rigid", "--mass=100", "--footing=flexible"}}) {
    const CommandLine line = parseCommandLine(alone);
    EXPECT_EQ(line.command, Command::Refuse);
    EXPECT_EQ(line.refusal, "zapata: option --mass is the mass of the rigid footing and needs "
                            "--footing=rigid; 'zapata --help' lists the options");
  }
}

TEST(CommandLine, MotionInertiaAndHeightTakeTheirValues) {
  struct MotionCase {
    std::vector<std::string_view> arguments;
    Motion motion;
    float inertia, height;
    std::vector<std::string> given;
  };
  const MotionCase cases[] = {
      {{"--footing=rigid"}, Motion::Vertical, 0.0f, 0.0f, {"--footing=rigid"}},
      {{"--footing=rigid", "--motion=vertical"},
       Motion::Vertical,
       0.0f,
       0.0f,
       {"--footing=rigid", "--motion=vertical"}},
      {{"--motion", "horizontal", "--footing=rigid"},
       Motion::Horizontal,
       0.0f,
       0.0f,
       {"--footing=rigid", "--motion=horizontal"}},
      {{"--height=1.5", "--inertia=2e4", "--motion=rocking", "--mass=9000", "--footing=rigid"},
       Motion::Rocking,
       2.0e4f,
       1.5f,
       {"--footing=rigid", "--mass=9000", "--motion=rocking", "--inertia=2e4", "--height=1.5"}},
      {{"--footing=rigid", "--inertia=0", "--height", "0"},
       Motion::Vertical,
       0.0f,
       0.0f,
       {"--footing=rigid", "--inertia=0", "--height=0"}},
  };
  for (const MotionCase &c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    ASSERT_EQ(line.command, Command::Analyse) << line.refusal;
    EXPECT_EQ(line.options.motion, c.motion);
    EXPECT_EQ(line.options.inertia, c.inertia);
    EXPECT_EQ(line.options.height, c.height);
    EXPECT_EQ(line.options.given, c.given);
    const Settings settings = settingsOf(line.options);
    EXPECT_EQ(settings.motion, c.motion);
    EXPECT_EQ(settings.motionGiven, line.options.motionGiven);
    EXPECT_EQ(settings.inertia, c.inertia);
    EXPECT_EQ(settings.height, c.height);
  }
  const std::string inertiaRefusal = "option --inertia takes a finite number of kg m per metre "
                                     "from 0 up, in single precision (at most 3.4e38)";
  const std::string heightRefusal = "option --height takes a finite number of metres from 0 up, "
                                    "in single precision (at most 3.4e38)";
  const std::string motionRefusal = "option --motion takes vertical, horizontal or rocking";
  struct Refused {
    std::vector<std::string_view> arguments;
    std::string why;
  };
  const Refused refused[] = {
      {{"--footing=rigid", "--inertia=-1"}, inertiaRefusal},
      {{"--footing=rigid", "--inertia=nan"}, inertiaRefusal},
      {{"--footing=rigid", "--inertia=1e40"}, inertiaRefusal},
      {{"--footing=rigid", "--inertia="}, inertiaRefusal},
      {{"--footing=rigid", "--height=-0.5"}, heightRefusal},
      {{"--footing=rigid", "--height=inf"}, heightRefusal},
      {{"--footing=rigid", "--height=2m"}, heightRefusal},
      {{"--footing=rigid", "--motion=sliding"}, motionRefusal},
      {{"--footing=rigid", "--motion=Rocking"}, motionRefusal},
      {{"--footing=rigid", "--motion="}, motionRefusal},
  };
  for (const Refused &c : refused) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.command, Command::Refuse) << c.arguments.back();
    EXPECT_TRUE(line.refusal.starts_with("zapata: " + c.why + " (argument '")) << line.refusal;
    EXPECT_EQ(line.refusal.find('\n'), std::string::npos);
  }
  // The block's options without the rigid footing they belong to.
  struct Alone {
    std::vector<std::string_view> arguments;
    std::string what;
  };
  const Alone alone[] = {
      {{"--motion=rocking"}, "--motion is the motion"},
      {{"--footing=flexible", "--inertia=100"}, "--inertia is the inertia"},
      {{"--height=2", "--footing=flexible"}, "--height is the height"},
      {{"--footing=rigid", "--motion=horizontal", "--footing=flexible"}, "--motion is the motion"},
  };
  for (const Alone &c : alone) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.command, Command::Refuse);
    EXPECT_EQ(line.refusal, "zapata: option " + c.what +
                                " of the rigid footing and needs --footing=rigid; 'zapata --help' "
                                "lists the options");
  }
}

TEST(CommandLine, DampingTakesOneRatioOrOnePerStratum) {
  struct DampingCase {
    std::vector<std::string_view> arguments;
    float xi_1, xi_2;
    std::vector<std::string> given;
  };
  // One value for both strata, one for each, the ends of the range; a
  // damping of 0 is the elastic soil and leaves no line in the files.
  const DampingCase cases[] = {
      {{"--damping=0.03"}, 0.03f, 0.03f, {"--damping=0.03"}},
      {{"--damping", "0.01,0.05"}, 0.01f, 0.05f, {"--damping=0.01,0.05"}},
      {{"--damping=0.2"}, 0.2f, 0.2f, {"--damping=0.2"}},
      {{"--damping=0,2e-2"}, 0.0f, 0.02f, {"--damping=0,2e-2"}},
      {{"--damping=0"}, 0.0f, 0.0f, {}},
      {{"--damping=0,0"}, 0.0f, 0.0f, {}},
  };
  for (const DampingCase &c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    ASSERT_EQ(line.command, Command::Analyse) << line.refusal;
    EXPECT_EQ(line.options.xi_1, c.xi_1);
    EXPECT_EQ(line.options.xi_2, c.xi_2);
    EXPECT_EQ(line.options.given, c.given);
    const Settings settings = settingsOf(line.options);
    EXPECT_EQ(settings.xi_1, c.xi_1);
    EXPECT_EQ(settings.xi_2, c.xi_2);
  }
  // Negative, above 0.2, not a number, three values, an empty one: one line,
  // and the status of a refused command line.
  for (std::string_view value : {"-0.01", "0.21", "1", "abc", "nan", "inf", "0.01,0.02,0.03", "",
                                 "0.01,", ",0.01", "0.05 ", "3%", "0.01;0.02"}) {
    const std::string argument = "--damping=" + std::string(value);
    const CommandLine line = parseCommandLine({argument});
    EXPECT_EQ(line.command, Command::Refuse) << argument;
    EXPECT_TRUE(line.refusal.starts_with("zapata: option --damping takes a damping ratio from 0 "
                                         "to 0.2 (a fraction of critical), or two separated by "
                                         "a comma, one for each stratum (argument '"))
        << line.refusal;
    EXPECT_EQ(line.refusal.find('\n'), std::string::npos);
    EXPECT_EQ(runCommand(line), 2);
  }
}

// An argument can hold line feeds and terminal escape sequences. Written as \x0a and \x1b they
// neither break the refusal into two lines nor reach the terminal as control codes.
TEST(CommandLine, RefusalNamesTheArgumentOnOneLine) {
  const CommandLine line = parseCommandLine({"--colour\n\x1b[31m"});
  EXPECT_EQ(line.refusal, "zapata: unknown argument (argument '--colour\\x0a\\x1b[31m'); "
                          "'zapata --help' lists the options");
}

TEST(CommandLine, QuotedTextIsCutAndEscaped) {
  EXPECT_EQ(quoteText("0,35"), "'0,35'");
  // Tab and carriage return have short escapes, the backslash and the quote get a backslash before
  // them, and the delete character 0x7F is written in hexadecimal.
  EXPECT_EQ(quoteText("a\tb\rc\\d'e\x7F"), "'a\\tb\\rc\\\\d\\'e\\x7f'");
  const std::string forty(40, '7');
  // Forty characters are kept. The dots stand outside the closing quote, so they cannot be taken
  // for part of the text; exactly forty characters get no dots.
  EXPECT_EQ(quoteText(forty + "8"), "'" + forty + "'...");
  EXPECT_EQ(quoteText(forty), "'" + forty + "'");
  // The literal is split after \xF3 because d is a hexadecimal digit: written in one piece, the
  // compiler would read it as part of the escape.
  EXPECT_EQ(quoteText("m\xF3"
                      "dulo"),
            "'m\xF3"
            "dulo'"); // Latin-1 letters stay as they are
}

// The project version as the top-level CMakeLists.txt declares it.
std::string projectVersion() {
  // Reading the version from the build file means a new version needs no change here. The pattern
  // wants project(zapata VERSION and three numbers in just this spelling, on one line with single
  // blanks.
  const std::string cmake = readFile(sourceDir() / "CMakeLists.txt");
  std::smatch match;
  if (!std::regex_search(cmake, match,
                         std::regex(R"(project\(zapata VERSION ([0-9]+\.[0-9]+\.[0-9]+))"))) {
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // string. The failure is recorded here and the caller goes on with an empty version.
    ADD_FAILURE() << "no project version in CMakeLists.txt";
    return {};
  }
  // The match points into the text of cmake, so it has to become a string of its own before the
  // function returns; the return type sees to that.
  return match[1];
}

// Runs zapata with arguments and a complete analysis waiting on standard
// input, which none of these commands may read.
Outcome runWith(const TempDir &dir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  // The answers are those of a grid of 26 columns and 41 rows, small enough to run the whole
  // analysis in a test. Tests below rely on that size and on its loads.
  return runZapata(dir.path, readFile(sourceDir() / "examples" / "malla-minima.txt"), options);
}

TEST(CommandLineProcess, HelpDescribesTheRunAndExitsZero) {
  for (const char *flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    TempDir dir;
    const Outcome outcome = runWith(dir, {flag});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(fs::is_empty(dir.path));
    EXPECT_TRUE(outcome.out.starts_with("Usage: zapata [OPTION]... [ANSWERS]\n"));
    for (const char *needle : {"--version", "N/m2", "13  Q0", "acelero2.txt", "Exit status",
                               "OMP_NUM_THREADS", "2 nB dx"}) {
      EXPECT_NE(outcome.out.find(needle), std::string::npos) << needle;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = outcome.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      EXPECT_LE(end - start, 79u) << outcome.out.substr(start, end - start);
    }
    EXPECT_EQ(start, outcome.out.size()) << "the text ends in a line end";
  }
}

TEST(CommandLineProcess, VersionIsTheProjectVersion) {
  TempDir dir;
  const Outcome outcome = runWith(dir, {"--version"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "zapata " + projectVersion() + "\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(CommandLineProcess, StepsLengthenTheHistory) {
  // Every twentieth step from step 1 to the last: 100041 is the 5003rd row.
  TempDir dir;
  const Outcome outcome = runWith(dir, {"--steps=100041", "--boundary=pml"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string history = readFile(dir.path / "acelero2.txt");
  // The three searches fix the end of the table: 100041 is there, the row 20 steps before it is
  // there, and the one that would come 20 steps later is not. The blanks around the number keep it
  // from matching inside a longer one.
  EXPECT_NE(history.find("   100041.0    "), std::string::npos);
  EXPECT_NE(history.find("   100021.0    "), std::string::npos);
  EXPECT_EQ(history.find("   100061.0    "), std::string::npos);
}

TEST(CommandLineProcess, OptionsGivenEndEachResultFileAfterTheEcho) {
  // The run without options ends its files with the echo (the golden bytes);
  // a run with options adds one line an option, whichever form gave them,
  // and the width of the layer --boundary=pml chose where --pml-cells would
  // stand (10 cells on the smallest grid).
  TempDir plainDir;
  ASSERT_EQ(runWith(plainDir, {}).status, 0);
  const std::string added = " Opci\xF3n de la orden: --steps=100041\r\n"
                            " Opci\xF3n de la orden: --boundary=pml\r\n"
                            " Opci\xF3n de la orden: --pml-cells=10\r\n";
  std::string files[2][3];
  const std::vector<std::string> forms[2] = {{"--boundary=pml", "--steps=100041"},
                                             {"--steps", "100041", "--boundary", "pml"}};
  const char *names[3] = {"acelero2.txt", "asentamientosDominio.txt", "puntosModelar.txt"};
  for (int form = 0; form < 2; ++form) {
    TempDir dir;
    const Outcome outcome = runWith(dir, forms[form]);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(names[k]);
      files[form][k] = readFile(dir.path / names[k]);
      ASSERT_TRUE(files[form][k].ends_with(added));
      const std::string plain = readFile(plainDir.path / names[k]);
      const std::string plainEcho = plain.substr(plain.rfind(" Ancho faja de carga"));
      const std::string body = files[form][k].substr(0, files[form][k].size() - added.size());
      EXPECT_TRUE(body.ends_with(plainEcho)) << "the echo is the same sixteen lines";
    }
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(files[0][k], files[1][k]) << names[k];
  }
}

TEST(CommandLineProcess, LayerWidthChosenForTheGridUnlessGiven) {
  // --boundary=pml alone takes a layer as thick as the loaded strip is wide,
  // at least 10 cells, and records it; --pml-cells overrides the choice; with
  // Qe = 0 the choice is the same at any fr. Said on the terminal only: a run
  // whose stderr goes to a file leaves it empty.
  // The typical strip (B = 2 on dx = 0.1, 20 columns) on rows of 0.3 m, a
  // third of the typical grid's.
  const std::string strip = "2\n3\n0.1\n0.3\n1800\n5e7\n0.3\n2000\n1e8\n0.25\n";
  const std::string smallest = readFile(sourceDir() / "examples" / "malla-minima.txt");
  const struct {
    const char *name;
    std::string input;
    std::vector<std::string> arguments;
    std::string recorded;
  } cases[] = {
      {"strip of 20 columns",
       strip + "5000\n10\n50000\n",
       {"--boundary=pml"},
       "--boundary=pml|--pml-cells=20|"},
      {"dead load at another fr",
       strip + "0\n97\n50000\n",
       {"--boundary=pml"},
       "--boundary=pml|--pml-cells=20|"},
      {"given", smallest, {"--pml-cells=11", "--boundary=pml"}, "--boundary=pml|--pml-cells=11|"},
      {"smallest grid", smallest, {"--boundary=pml"}, "--boundary=pml|--pml-cells=10|"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunOptions options;
    options.arguments = c.arguments;
    const Outcome outcome = runZapata(dir.path, c.input, options);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("zapata: absorbing layer of"), std::string::npos) << outcome.err;
    const std::string history = readFile(dir.path / "acelero2.txt");
    std::string recorded;
    const std::string label = " Opci\xF3n de la orden: ";
    for (std::size_t at = history.find(label); at != std::string::npos;
         at = history.find(label, at + 1)) {
      const std::size_t from = at + label.size();
      recorded += history.substr(from, history.find('\r', from) - from) + "|";
    }
    EXPECT_EQ(recorded, c.recorded);
  }
}

TEST(CommandLineProcess, RefusedArgumentIsOneLineAndStatusTwo) {
  // Refused before the first prompt: nothing on standard output, nothing in
  // the directory. The history keeps the rows acelero2.txt prints, so every
  // run length --steps takes fits its table; one more is refused.
  struct Refused {
    std::vector<std::string> arguments;
    std::string err;   // the whole line, when given
    std::string start; // how the line starts, otherwise
  };
  const Refused cases[] = {
      {{"--footing=rigid", "--mass=-5"}, "", "zapata: option --mass "},
      {{"--footing=rigid", "--mass", "nan"}, "", "zapata: option --mass "},
      {{"--mass=500"}, "", "zapata: option --mass "},
      {{"--steps=1000000001"},
       "zapata: option --steps takes a whole number from 100001 to 1000000000 "
       "(argument '--steps=1000000001'); 'zapata --help' lists the options\n",
       ""},
      {{"--input.txt"},
       "zapata: unknown argument (argument '--input.txt'); 'zapata --help' lists the options\n",
       ""},
  };
  for (const Refused &c : cases) {
    SCOPED_TRACE(c.arguments.back());
    TempDir dir;
    const Outcome outcome = runWith(dir, c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(outcome.err, c.err);
    }
    EXPECT_TRUE(outcome.err.starts_with(c.start)) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line";
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
}

// Splits a file into its lines, each without its CR LF; false in `crlf` when a
// line ends otherwise.
std::vector<std::string> crlfLines(const std::string &text, bool &crlf) {
  std::vector<std::string> lines;
  // The last line must end in CR LF too. An empty text gives false and no lines, and text after
  // the last line end is not returned but makes this false.
  crlf = text.ends_with("\r\n");
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    // The test of end > start comes first so that text[end - 1] is not read for an empty line,
    // where it would belong to the line before or lie outside the text.
    crlf = crlf && end > start && text[end - 1] == '\r';
    // The character before the line end is dropped whatever it is. For "ab\r\n", end is 3 and the
    // piece is 2 long, "ab"; a line without CR loses its last letter, so the lines are to be used
    // only when crlf is true.
    lines.push_back(text.substr(start, end > start ? end - 1 - start : 0));
  }
  return lines;
}

TEST(CommandLineProcess, RigidFootingWritesItsMotionToAFourthFile) {
  // zapataRigida.txt only with the rigid footing: the header of titles, step
  // 1 and every twentieth after it, five fields of 15 characters, the block's
  // mass and width, the echo of the other files and the options given.
  TempDir plainDir;
  ASSERT_EQ(runWith(plainDir, {}).status, 0);
  EXPECT_FALSE(fs::exists(plainDir.path / "zapataRigida.txt"));
  TempDir dir;
  const Outcome outcome = runWith(dir, {"--footing=rigid", "--mass=1500"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string text = readFile(dir.path / "zapataRigida.txt");
  bool crlf = false;
  const std::vector<std::string> lines = crlfLines(text, crlf);
  EXPECT_TRUE(crlf);
  // One line of titles, 5001 rows ((100001 - 1) / 20 + 1), two lines for the block, sixteen of
  // echo and two of options: 5022. It is an assertion because the fixed indices below would
  // otherwise run past the end.
  ASSERT_EQ(lines.size(), 1u + 5001u + 2u + 16u + 2u);
  EXPECT_EQ(lines[0],
            "         nt     Desplazamiento      Velocidad       Reacci\xF3n         Fuerza");
  for (std::size_t r = 1; r <= 5001; ++r) {
    const std::string &line = lines[r];
    ASSERT_EQ(line.size(), 75u) << line;
    // Row r holds step 20 (r - 1) + 1: row 1 is step 1 and row 5001 is step 100001.
    EXPECT_EQ(std::stod(line.substr(0, 15)), static_cast<double>(20 * (r - 1) + 1)) << line;
    for (int field = 1; field < 5; ++field) {
      std::size_t used = 0;
      const std::string value = line.substr(static_cast<std::size_t>(15 * field), 15);
      // Leading blanks are skipped, and stod throws if a field holds no number, which fails the
      // test. It also reads nan and inf, so the fields are held to be readable here, not finite.
      std::stod(value, &used);
      EXPECT_GT(used, 0u) << line;
    }
  }
  // The force of step 100001 is the dead load Q0 = 50000 N/m2 less the
  // oscillating one (Qe = 5000, cos of a whole number of turns) on 2 m.
  EXPECT_NEAR(std::stod(lines[5001].substr(60, 15)), 2.0 * 55000.0, 1.0);
  EXPECT_EQ(lines[5002], " Masa del bloque (kg/m) =    1500.000    ");
  EXPECT_EQ(lines[5003], " Ancho del bloque (m) =    2.000000    ");
  const std::string history = readFile(dir.path / "acelero2.txt");
  // Cut from this run's own history file and not from the plain run, so the piece includes the two
  // lines of options after the sixteen of the echo.
  const std::string echo = history.substr(history.rfind(" Ancho faja de carga"));
  EXPECT_TRUE(text.ends_with(echo));
  EXPECT_TRUE(echo.ends_with(" Opci\xF3n de la orden: --footing=rigid\r\n"
                             " Opci\xF3n de la orden: --mass=1500\r\n"));
}

TEST(CommandLineProcess, BlockMotionsTakeThreeLinesARecord) {
  // With --motion each record of zapataRigida.txt holds the five values of
  // the vertical block and then the eight of its horizontal motion and its
  // turning: three lines of five, five and three fields, under three lines
  // of titles; then the block's mass, width, inertia and height. With
  // --motion=vertical the first line of every record is the record of the
  // run without it, byte for byte.
  TempDir plainDir, verticalDir, rockingDir;
  ASSERT_EQ(runWith(plainDir, {"--footing=rigid", "--mass=1500"}).status, 0);
  const Outcome vertical =
      runWith(verticalDir, {"--footing=rigid", "--mass=1500", "--motion=vertical"});
  ASSERT_EQ(vertical.status, 0) << vertical.err;
  const Outcome rocking = runWith(rockingDir, {"--footing=rigid", "--mass=1500", "--motion=rocking",
                                               "--inertia=800", "--height=1.2"});
  ASSERT_EQ(rocking.status, 0) << rocking.err;
  bool crlf = false;
  const std::vector<std::string> plain =
      crlfLines(readFile(plainDir.path / "zapataRigida.txt"), crlf);
  for (const TempDir *dir : {&verticalDir, &rockingDir}) {
    const std::vector<std::string> lines =
        crlfLines(readFile(dir->path / "zapataRigida.txt"), crlf);
    EXPECT_TRUE(crlf);
    ASSERT_EQ(lines.size(), 3u + 3u * 5001u + 4u + 16u + 3u + (dir == &rockingDir ? 2u : 0u));
    EXPECT_EQ(lines[0], plain[0]);
    EXPECT_EQ(lines[1], " DesplazamientoX    VelocidadX      Reacci\xF3nX        FuerzaX  "
                        "         Giro");
    EXPECT_EQ(lines[2], "  VelocidadGiro   MomentoSuelo        Momento");
    for (std::size_t r = 1; r <= 5001; ++r) {
      const std::size_t at = 3 * r;
      ASSERT_EQ(lines[at].size(), 75u) << lines[at];
      ASSERT_EQ(lines[at + 1].size(), 75u) << lines[at + 1];
      ASSERT_EQ(lines[at + 2].size(), 45u) << lines[at + 2];
      if (dir == &verticalDir) {
        ASSERT_EQ(lines[at], plain[r]) << "record " << r;
        // Neither slide nor turn, nor any horizontal load or moment.
        for (int field = 0; field < 5; ++field) {
          ASSERT_EQ(std::stod(lines[at + 1].substr(static_cast<std::size_t>(15 * field), 15)), 0.0);
        }
      }
    }
    const std::size_t labels = 3 * 5001 + 3;
    EXPECT_EQ(lines[labels], " Masa del bloque (kg/m) =    1500.000    ");
    EXPECT_EQ(lines[labels + 1], " Ancho del bloque (m) =    2.000000    ");
    EXPECT_EQ(lines[labels + 2], dir == &rockingDir
                                     ? " Inercia del bloque (kg m) =    800.0000    "
                                     : " Inercia del bloque (kg m) =   0.0000000E+00");
    EXPECT_EQ(lines[labels + 3], dir == &rockingDir
                                     ? " Altura del centro de gravedad (m) =    1.200000    "
                                     : " Altura del centro de gravedad (m) =   0.0000000E+00");
  }
  // The rocking block's last record: the moment Qe W^2 / 6 = 5000 x 4 / 6
  // (cos of a whole number of turns), no horizontal force, the dead load's
  // force down, and the base sliding by -H times the turn.
  const std::vector<std::string> lines =
      crlfLines(readFile(rockingDir.path / "zapataRigida.txt"), crlf);
  const std::size_t last = 3 * 5001;
  const auto field = [&](std::size_t line, int k) {
    return std::stod(lines[line].substr(static_cast<std::size_t>(15 * k), 15));
  };
  EXPECT_NEAR(field(last + 2, 2), 5000.0 * 4.0 / 6.0, 0.01);
  EXPECT_EQ(field(last + 1, 3), 0.0);
  EXPECT_NEAR(field(last, 4), 2.0 * 50000.0, 0.5);
  // (Each displacement is its own running sum, rounded step by step.)
  EXPECT_NEAR(field(last + 1, 0), -1.2 * field(last + 1, 4),
              1.0e-5 * std::fabs(field(last + 1, 4)));
  EXPECT_NE(field(last + 1, 4), 0.0);
}

TEST(CommandLineProcess, LayerTooWideForTheGridIsRefusedAtSetUp) {
  // malla-minima is 26 columns wide: two layers of 13 leave no column.
  TempDir dir;
  // The parser accepts 13, since it does not know the grid. The clash, 13 + 13 = 26 columns, shows
  // only after the answers are read, hence status 1 and another form of message.
  const Outcome outcome = runWith(dir, {"--boundary=pml", "--pml-cells=13"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "zapata: severe (1): grid of 26 columns and 41 rows is too small for an "
                         "absorbing layer of 13 cells\n");
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(CommandLineProcess, LayerWidthWithoutTheLayerIsAWarningAndChangesNothing) {
  // The same console, set-up warnings and result files as the run without
  // options, after one warning line of its own; with the layer, no such line.
  TempDir plainDir;
  const Outcome plain = runWith(plainDir, {});
  ASSERT_EQ(plain.status, 0) << plain.err;
  struct Ignored {
    std::vector<std::string> arguments;
    std::string record; // the lines the files end with after the echo
  };
  // Asking for the damping bands by name does not silence the warning. The second row is typed in
  // the opposite order to its record, which follows the order of the help text.
  const Ignored ignored[] = {
      {{"--pml-cells=13"}, " Opci\xF3n de la orden: --pml-cells=13\r\n"},
      {{"--pml-cells=5", "--boundary=damping"},
       " Opci\xF3n de la orden: --boundary=damping\r\n Opci\xF3n de la orden: --pml-cells=5\r\n"}};
  for (const Ignored &c : ignored) {
    SCOPED_TRACE(c.arguments.front());
    TempDir dir;
    const Outcome outcome = runWith(dir, c.arguments);
    EXPECT_EQ(outcome.status, 0);
    // Equality with the plain run's text appended fixes the order as well: the warning on the
    // option comes before those of the set-up.
    EXPECT_EQ(outcome.err, "zapata: warning: --pml-cells has no effect without --boundary=pml: "
                           "the edges are the damping bands\n" +
                               plain.err);
    EXPECT_EQ(outcome.out, plain.out);
    // The files differ only by the record of the options given.
    for (const char *file : {"acelero2.txt", "asentamientosDominio.txt", "puntosModelar.txt"}) {
      EXPECT_EQ(readFile(dir.path / file), readFile(plainDir.path / file) + c.record) << file;
    }
  }
  TempDir layerDir;
  const Outcome layer = runWith(layerDir, {"--boundary=pml", "--pml-cells=5"});
  EXPECT_EQ(layer.status, 0);
  // The layer may bring set-up warnings of its own, so only the name of the option is searched for
  // and the text is not required to be empty.
  EXPECT_EQ(layer.err.find("--pml-cells"), std::string::npos) << layer.err;
}

// Unset and empty are different: a null pointer means no wish and no warning, while an empty
// string is a value that is not a count. The rule is digits alone, so a leading blank, a sign or a
// fraction is refused, as is 99999999999, which a 32-bit int cannot hold.
TEST(CommandLine, ThreadsVariableIsACountOrWarnedOf) {
  struct ThreadsCase {
    const char *value; // null: unset
    int threads;       // 0: zapata's own count
    bool warned;
  };
  const ThreadsCase cases[] = {
      {nullptr, 0, false},      {"1", 1, false}, {"4", 4, false},  {"15", 15, false},
      {"0", 0, true},           {"-1", 0, true}, {"abc", 0, true}, {"", 0, true},
      {"4abc", 0, true},        {" 4", 0, true}, {"+4", 0, true},  {"4.0", 0, true},
      {"99999999999", 0, true},
  };
  for (const ThreadsCase &c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    // New options for each value, so that a warning raised by one case cannot carry over to the
    // next.
    Options options;
    readThreadsVariable(options, c.value);
    EXPECT_EQ(options.threads, c.threads);
    EXPECT_EQ(options.threadsRefusedGiven, c.warned);
  }
}

TEST(CommandLineProcess, ThreadsVariableThatIsNoCountIsOneWarning) {
  // One warning line naming the value, then the run of zapata's own count:
  // the console, the set-up warnings and the files of a run without it.
  TempDir plainDir;
  const Outcome plain = runWith(plainDir, {});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char *value : {"0", "-1", "abc", "", "4abc"}) {
    SCOPED_TRACE(value);
    TempDir dir;
    RunOptions options;
    // Set through RunOptions directly, because runWith passes arguments only.
    options.environment = {{"OMP_NUM_THREADS", value}};
    const Outcome outcome =
        runZapata(dir.path, readFile(sourceDir() / "examples" / "malla-minima.txt"), options);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "zapata: warning: OMP_NUM_THREADS=\"" + std::string(value) +
                               "\" is not a number of threads (a whole number from 1 up): "
                               "zapata chooses the count itself\n" +
                               plain.err);
    EXPECT_EQ(outcome.out, plain.out);
    for (const char *file : {"acelero2.txt", "asentamientosDominio.txt", "puntosModelar.txt"}) {
      // No record is added here, unlike for an option: the files must equal those of the plain run
      // byte for byte.
      EXPECT_EQ(readFile(dir.path / file), readFile(plainDir.path / file)) << file;
    }
  }
}

TEST(CommandLine, PlacesTakeTheirNames) {
  struct PlaceCase {
    const char *name;
    std::vector<std::string_view> arguments;
    const char *answersFile, *outputDir, *consoleFile;
    bool consoleDropped;
  };
  const PlaceCase cases[] = {
      {"none", {}, "", "", "", false},
      {"all three",
       {"caso.txt", "--output-dir=salida", "--console", "c.txt"},
       "caso.txt",
       "salida",
       "c.txt",
       false},
      {"none drops the console", {"--console=none"}, "", "", "", true},
      {"a file called none", {"--console=./none"}, "", "", "./none", false},
      {"the last console wins", {"--console=none", "--console=c.txt"}, "", "", "c.txt", false},
      {"and the other way round", {"--console=c.txt", "--console=none"}, "", "", "", true},
      {"a name beginning with '-' after --", {"--", "-caso.txt"}, "-caso.txt", "", "", false},
      {"-- twice: the second is the file", {"--", "--"}, "--", "", "", false},
  };
  for (const PlaceCase &c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = parseCommandLine(c.arguments);
    ASSERT_EQ(line.command, Command::Analyse) << line.refusal;
    EXPECT_EQ(line.options.answersFile, c.answersFile);
    EXPECT_EQ(line.options.outputDir, c.outputDir);
    EXPECT_EQ(line.options.consoleFile, c.consoleFile);
    EXPECT_EQ(line.options.consoleDropped, c.consoleDropped);
  }
}

// Every file a directory holds, by its path inside it, with its bytes.
std::map<std::string, std::string> filesIn(const fs::path &dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    files[name] = entry.is_symlink()     ? "-> " + fs::read_symlink(entry.path()).string()
                  : entry.is_directory() ? "(directory)"
                  : entry.is_fifo()      ? "(fifo)"
                                         : readFile(entry.path());
  }
  return files;
}

TEST(CommandLineProcess, PlacesGiveTheBytesOfTheRunWithoutThem) {
  const std::string answers = readFile(sourceDir() / "examples" / "malla-minima.txt");
  TempDir plainDir;
  const Outcome plain = runWith(plainDir, {});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::map<std::string, std::string> results = filesIn(plainDir.path);
  ASSERT_EQ(results.size(), 3u);
  // The banner and the prompts; the console records are the rest.
  const std::string dialogue = dialogueUpTo(13);
  ASSERT_TRUE(plain.out.starts_with(dialogue));
  const std::string records = plain.out.substr(dialogue.size());
  struct PlaceCase {
    const char *name;
    std::vector<std::string> arguments;
    std::string input;       // on standard input
    const char *resultsIn;   // the directory of the result files, inside the run's
    const char *consoleFile; // where the console records are to be, or null
    std::string out;         // standard output
  };
  const PlaceCase cases[] = {
      {"the answers from a file", {"caso.txt"}, "", ".", nullptr, plain.out},
      {"the results in another directory",
       {"--output-dir=salida"},
       answers,
       "salida",
       nullptr,
       plain.out},
      {"the console records to a file",
       {"--console", "consola.txt"},
       answers,
       ".",
       "consola.txt",
       dialogue},
      {"the console records dropped", {"--console=none"}, answers, ".", nullptr, dialogue},
      {"all at once, the console named from where the run started",
       {"--output-dir", "salida", "--console=salida/consola.txt", "--", "caso.txt"},
       "",
       "salida",
       "salida/consola.txt",
       dialogue},
  };
  for (const PlaceCase &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir.path / "salida");
    writeFile(dir.path / "caso.txt", answers);
    // What the console file held before is replaced.
    writeFile(dir.path / "consola.txt", std::string(records.size() + 100, 'x'));
    writeFile(dir.path / "salida" / "consola.txt", std::string(10, 'x'));
    RunOptions options;
    options.arguments = c.arguments;
    const Outcome outcome = runZapata(dir.path, c.input, options);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, plain.err);
    EXPECT_TRUE(outcome.out == c.out)
        << "standard output of " << outcome.out.size() << " bytes, " << c.out.size() << " expected";
    for (const auto &[name, bytes] : results) {
      EXPECT_TRUE(readFile(dir.path / c.resultsIn / name) == bytes) << name;
    }
    if (c.consoleFile != nullptr) {
      EXPECT_TRUE(readFile(dir.path / c.consoleFile) == records)
          << c.consoleFile << " holds " << readFile(dir.path / c.consoleFile).size() << " bytes, "
          << records.size() << " expected";
    }
    // Nothing else is written: salida, caso.txt, the two console files and
    // the three results, wherever they are.
    EXPECT_EQ(filesIn(dir.path).size(), 7u);
  }
}

TEST(CommandLineProcess, ConsoleFileThatFillsUpLosesItsRecordsAndNothingElse) {
  // Files of at most 1 MiB: the result files fit, the console's 9 MB do not.
  // The analysis goes on; at the end one line says what the file lost.
  if (otherPlatform()) {
    GTEST_SKIP() << "a limit on the size of files is of this platform";
  }
  TempDir plainDir;
  const Outcome plain = runWith(plainDir, {});
  ASSERT_EQ(plain.status, 0) << plain.err;
  TempDir dir;
  RunOptions options;
  options.arguments = {"--console=consola.txt"};
  options.fileSizeLimit = 1 << 20;
  const Outcome outcome =
      runZapata(dir.path, readFile(sourceDir() / "examples" / "malla-minima.txt"), options);
  EXPECT_EQ(outcome.status, 4);
  EXPECT_EQ(outcome.out, dialogueUpTo(13));
  const std::size_t records = plain.out.size() - dialogueUpTo(13).size();
  const std::string console = readFile(dir.path / "consola.txt");
  EXPECT_EQ(console, plain.out.substr(dialogueUpTo(13).size(), console.size()));
  EXPECT_EQ(outcome.err, plain.err +
                             "zapata: warning: console: the file 'consola.txt' of --console "
                             "failed after " +
                             std::to_string(console.size()) + " bytes (File too large): " +
                             std::to_string(records - console.size()) + " of the console's " +
                             std::to_string(records) +
                             " bytes were lost; the result files are complete\n");
  for (const char *name : {"asentamientosDominio.txt", "acelero2.txt", "puntosModelar.txt"}) {
    EXPECT_TRUE(readFile(dir.path / name) == readFile(plainDir.path / name)) << name;
  }
}

TEST(CommandLineProcess, PlacesThatWillNotDoAreRefusedWithOneLineAndChangeNothing) {
  const std::string answers = readFile(sourceDir() / "examples" / "malla-minima.txt");
  const std::string help = "; 'zapata --help' lists the options\n";
  struct RefusalCase {
    std::vector<std::string> arguments;
    std::string err;
    bool posixOnly = false; // FIFOs and links of a kind Windows does not have
  };
  const RefusalCase cases[] = {
      {{"nada.txt"},
       "zapata: the file of answers, 'nada.txt', cannot be read (No such file or directory)" +
           help},
      {{"sub"}, "zapata: the file of answers, 'sub', is a directory, not a file" + help},
      {{"fifo"},
       "zapata: the file of answers, 'fifo', is not a regular file (a pipe or a device)" + help,
       true},
      {{"caso.txt", "otro.txt"},
       "zapata: one file of answers at most (argument 'otro.txt')" + help},
      {{"--output-dir=nada"},
       "zapata: the directory of --output-dir, 'nada', does not exist" + help},
      {{"--output-dir", "caso.txt"},
       "zapata: the directory of --output-dir, 'caso.txt', is not a directory" + help},
      {{"--output-dir="},
       "zapata: option --output-dir takes the name of a directory (argument "
       "'--output-dir=')" +
           help},
      {{"--console=sub"},
       "zapata: the file of --console, 'sub', is a directory, not a file" + help},
      {{"--console=fifo"},
       "zapata: the file of --console, 'fifo', is not a regular file (a pipe or a device)" + help,
       true},
      {{"--console=enlace"},
       "zapata: the file of --console, 'enlace', is a symbolic link: zapata writes no file "
       "through a link" +
           help,
       true},
      {{"--console=nada/consola.txt"},
       "zapata: the file of --console, 'nada/consola.txt', cannot be written (No such file or "
       "directory)" +
           help},
      {{"--console=caso.txt", "caso.txt"},
       "zapata: the file of --console, 'caso.txt', is the file of answers" + help},
      {{"--load-history=carga.txt", "--console=carga.txt"},
       "zapata: the file of --console, 'carga.txt', is the file of --load-history" + help},
      {{"--output-dir=sub", "--console=sub/acelero2.txt"},
       "zapata: the file of --console, 'sub/acelero2.txt', is the result file acelero2.txt of "
       "the run" +
           help},
      // Made to be compared, and removed again.
      {{"--console=puntosModelar.txt"},
       "zapata: the file of --console, 'puntosModelar.txt', is the result file puntosModelar.txt "
       "of the run" +
           help},
      {{"--console=zapataRigida.txt"},
       "zapata: the file of --console, 'zapataRigida.txt', is the result file zapataRigida.txt "
       "of the run" +
           help},
      {{"--console="},
       "zapata: option --console takes the name of a file, or none (argument '--console=')" + help},
  };
  for (const RefusalCase &c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    if (c.posixOnly && otherPlatform()) {
      continue;
    }
    TempDir dir;
    fs::create_directory(dir.path / "sub");
    writeFile(dir.path / "caso.txt", answers);
    writeFile(dir.path / "sub" / "acelero2.txt", "the history of an earlier run\r\n");
    writeFile(dir.path / "carga.txt", "0 0\n0.5 1000\n");
    if (!otherPlatform()) {
      ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0666), 0);
      fs::create_symlink("consola.txt", dir.path / "enlace");
    }
    const std::map<std::string, std::string> before = filesIn(dir.path);
    RunOptions options;
    options.arguments = c.arguments;
    const Outcome outcome = runZapata(dir.path, answers, options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(filesIn(dir.path), before);
  }
}

} // namespace
} // namespace zapata::testing_support
