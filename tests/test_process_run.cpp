// Complete analyses as processes on the smallest accepted grid (26 x 41):
// console and file layouts, counts and values the layout rules fix, the
// parameter echo, result files that cannot be written, and two runs sharing two
// CPUs.

#include "process_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace zapata::testing_support {
namespace {

// B = 2.5, dx = 1, dz = 0.4375: nx = 26, nz = 41, nD = 13, nB = 1.
std::string smallestGridInput() { return readFile(sourceDir() / "examples" / "malla-minima.txt"); }
constexpr int nx = 26, nz = 41, nD = 13;

std::vector<std::string> lastLines(const std::vector<std::string> &lines, std::size_t count) {
  return std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(count), lines.end());
}

TEST(CompleteRun, SmallestGridConsoleFilesAndEcho) {
  TempDir dir;
  // A file that existed before with longer content ends up with only this
  // run's lines.
  writeFile(dir.path / "acelero2.txt", std::string(2000000, 'x'));
  const Outcome outcome = runZapata(dir.path, smallestGridInput());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // B / dx = 2.5 loads 2 of the 2.5 m, 41 rows put row 41 in the damping band,
  // and the bands leave no column undamped.
  EXPECT_EQ(warningTopics(outcome.err),
            (std::vector<std::string>{"loaded width", "history row", "edges"}));
  EXPECT_EQ(withoutWarnings(outcome.err), "");

  const std::vector<std::string> console = crlfLines(outcome.out);
  const std::size_t points = (nx - 2) * (nz - 2);
  const std::size_t scanned = (nD - 1) * (nz - 1);
  ASSERT_EQ(console.size(), 6 + 13 + 2 * 100001 + points + 3 * scanned);
  // Step 1: q(1) = 50000 / -30000 and the state before any step.
  EXPECT_EQ(console[19],
            "           1  -1.666667      0.0000000E+00  0.0000000E+00  0.0000000E+00");
  EXPECT_EQ(console[20], "  0.0000000E+00");
  // Step 2 prints q(2), exactly twice q(1).
  EXPECT_EQ(console[21].substr(0, 27), "           2  -3.333333    ");
  EXPECT_EQ(console[19 + 2 * 100000].substr(0, 12), "      100001");
  // The point lines start at (2, 2) and end at (25, 40); the scan at (2, 1).
  const std::size_t firstPoint = 19 + 2 * 100001;
  EXPECT_EQ(console[firstPoint].substr(0, 24), "           2           2");
  EXPECT_EQ(console[firstPoint + points - 1].substr(0, 24), "          25          40");
  EXPECT_EQ(console[firstPoint + points].substr(0, 32), " Coordenada actual (           2");
  EXPECT_EQ(console[firstPoint + points].size(), 80u);
  EXPECT_EQ(console[firstPoint + points + 1].size(), 73u);
  EXPECT_EQ(console[firstPoint + points + 2].size(), 61u);

  std::vector<std::vector<std::string>> files;
  for (const char *name : {"asentamientosDominio.txt", "acelero2.txt", "puntosModelar.txt"}) {
    SCOPED_TRACE(name);
    files.push_back(crlfLines(readFile(dir.path / name)));
  }
  const auto &settlement = files[0], &history = files[1], &pointsFile = files[2];
  ASSERT_EQ(settlement.size(), 1u + (nx - 4) + 16u);
  ASSERT_EQ(history.size(), 10023u);
  ASSERT_EQ(pointsFile.size(), 1u + points + 1u + 16u);

  // The sixteen echo lines are the same in the three files.
  const std::vector<std::string> echo = lastLines(settlement, 16);
  EXPECT_EQ(lastLines(history, 16), echo);
  EXPECT_EQ(lastLines(pointsFile, 16), echo);
  EXPECT_EQ(echo[0], " Ancho faja de carga (m) =    2.500000    ");
  EXPECT_EQ(echo[1], " Ancho dominio de suelo (m) =    25.00000    ");
  EXPECT_EQ(echo[2], " Profundidad dominio de suelo (m) =    17.50000    ");
  EXPECT_EQ(echo[5], " Incrementos en Z, dz (m) =   0.4375000    ");
  EXPECT_EQ(echo[6], " Incrementos en el tiempo, dt (m) =   9.9999997E-06");
  EXPECT_EQ(echo[8], " M\xF3"
                     "dulo elasticidad estrato 1, E_1 (N/m3) =   5.0000000E+07");
  EXPECT_EQ(echo[15], " Carga muerta,peso m\xE1quina y cimentaci\xF3n, Q0 (N) =    50000.00    ");

  EXPECT_EQ(settlement[0], "         #columna        SumaAsentamientoColumna");
  EXPECT_EQ(settlement[1].substr(0, 15), "   2.000000    ");
  EXPECT_EQ(settlement[nx - 4].substr(0, 15), "   23.00000    ");
  // Columns right of the centre print the mirrored sums: 14 takes 12.
  EXPECT_EQ(settlement[13].substr(15), settlement[11].substr(15));

  EXPECT_EQ(history[0].size(), 80u);
  EXPECT_EQ(history[1], "        Asentamiento(nD,41)");
  // Row 1 of the history is all zeros, the step number included.
  const std::string zero = "  0.0000000E+00";
  EXPECT_EQ(history[2], zero + zero + zero + zero + zero);
  EXPECT_EQ(history[3], zero);
  EXPECT_EQ(history[4].substr(0, 15), "   21.00000    ");
  EXPECT_EQ(history[2 + 2 * 5000].substr(0, 15), "   100001.0    ");
  EXPECT_EQ(history[10004].substr(0, 26), " Asentamiento total (m) = ");
  EXPECT_EQ(history[10005].substr(0, 18), " M\xE1ximo de Szsig  ");
  EXPECT_EQ(history[10005].size(), 70u);
  EXPECT_EQ(history[10006].substr(0, 17), " M\xE1ximo de Vsig  ");
  EXPECT_EQ(history[10006].size(), 68u);

  EXPECT_EQ(pointsFile[0], "         X        Z       Sz");
  // First point (2, 2) at X = dx, Z = dz; last (25, 40) at 24 dx, 39 dz.
  EXPECT_EQ(pointsFile[1].substr(0, 30), "   1.000000      0.4375000    ");
  EXPECT_EQ(pointsFile[points].substr(0, 30), "   24.00000       17.06250    ");
  EXPECT_EQ(pointsFile[points + 1], history[10004]);
}

TEST(CompleteRun, ReadOnlyDirectoryIsPermissionDenied) {
  if (otherPlatform()) {
    GTEST_SKIP() << "Wine runs only as the user whose prefix it is";
  }
  // Permissions do not bind root: run as the unprivileged user nobody.
  constexpr uid_t nobody = 65534;
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to switch to an unprivileged user";
  }
  TempDir dir;
  // The input and the working directory are opened before the switch.
  fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  RunOptions options;
  options.asUser = nobody;
  const Outcome outcome = runZapata(dir.path, smallestGridInput(), options);
  if (outcome.status == 126 || outcome.status == 127 || outcome.status == 125) {
    GTEST_SKIP() << "cannot run as an unprivileged user here";
  }
  EXPECT_EQ(outcome.status, 9);
  EXPECT_EQ(withoutWarnings(outcome.err),
            "zapata: severe (9): permission to access file denied, unit 1, file "
            "asentamientosDominio.txt\n");
  // Said before the first step, among the set-up's warnings.
  const std::vector<std::string> topics = warningTopics(outcome.err);
  EXPECT_NE(std::find(topics.begin(), topics.end(), "working directory"), topics.end())
      << outcome.err;
  EXPECT_NE(outcome.err.find("zapata: warning: working directory: it cannot be written "
                             "(Permission denied): the result files will fail with error 9 "
                             "(permission to access file denied) after the last step; run "
                             "zapata in a directory you can write\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_TRUE(fs::is_empty(dir.path));
}

// Answers that make the arithmetic leave the real numbers are not errors: the
// run goes to the end, prints the NaN and Infinity forms and writes every
// file, and then exits with status 3.
std::string smallestGridWith(int answer, const std::string &value) {
  std::istringstream in(smallestGridInput());
  std::string line, text;
  for (int k = 1; std::getline(in, line); ++k) {
    text += (k == answer ? value : line) + "\n";
  }
  return text;
}

// Each of the three files written to its end, the echo's last line.
void expectAllFiles(const TempDir &dir) {
  for (const char *name : {"asentamientosDominio.txt", "acelero2.txt", "puntosModelar.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(dir.path / name));
    EXPECT_TRUE(crlfLines(readFile(dir.path / name)).back().starts_with(" Carga muerta"));
  }
}

std::size_t count(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

TEST(CompleteRun, NonFiniteArithmeticRunsToTheEnd) {
  const std::string nanField = " NaN           ";
  std::string noLoad = smallestGridWith(11, "0");
  noLoad = noLoad.substr(0, noLoad.rfind("50000")) + "0\n";
  struct NonFinite {
    const char *name;
    std::string input;
    int status;
    // What the console and the files show of it.
    void (*expect)(const Outcome &outcome, const TempDir &dir, const std::string &nanField);
  };
  const NonFinite cases[] = {
      {"fr = 0: the amplitude is 0 / 0 once the oscillation starts", smallestGridWith(12, "0"), 3,
       [](const Outcome &outcome, const TempDir &dir, const std::string &nanField) {
         const std::vector<std::string> console = crlfLines(outcome.out);
         EXPECT_EQ(console[19 + 2 * 29999].substr(12, 15), "  -50000.00    ");
         EXPECT_EQ(console[19 + 2 * 30000].substr(0, 27), "       30001" + nanField);
         EXPECT_EQ(crlfLines(readFile(dir.path / "acelero2.txt"))[10004],
                   " Asentamiento total (m) = " + nanField);
       }},
      {"no load at all: qRef = 0 makes every percentage NaN", noLoad, 3,
       [](const Outcome &, const TempDir &dir, const std::string &nanField) {
         const std::vector<std::string> points =
             crlfLines(readFile(dir.path / "puntosModelar.txt"));
         EXPECT_EQ(points[1], "   1.000000      0.4375000    " + nanField);
         // The settlement is a strain, which does not divide by qRef: zero.
         EXPECT_EQ(count(readFile(dir.path / "puntosModelar.txt"), "NaN"), 24u * 39u);
         EXPECT_EQ(points[points.size() - 17], " Asentamiento total (m) =   0.0000000E+00");
       }},
      {"Poisson's ratio 0.5: an infinite Lame constant", smallestGridWith(7, "0.5"), 3,
       [](const Outcome &, const TempDir &dir, const std::string &) {
         EXPECT_GT(count(readFile(dir.path / "acelero2.txt"), "NaN"), 0u);
       }},
      // Stratum 1 never moves (dt / ro = 0): the files stay finite, numbers of
      // no soil, and the run fails all the same.
      {"an infinite density typed as Inf", smallestGridWith(5, "Inf"), 3,
       [](const Outcome &, const TempDir &dir, const std::string &) {
         const std::vector<std::string> echo = crlfLines(readFile(dir.path / "puntosModelar.txt"));
         EXPECT_EQ(echo[echo.size() - 16 + 7],
                   " Densidad estrato 1, ro_1 (kg/cm3) =  Infinity      ");
       }},
  };
  for (const NonFinite &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Outcome outcome = runZapata(dir.path, c.input);
    ASSERT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(withoutWarnings(outcome.err), "");
    expectAllFiles(dir);
    c.expect(outcome, dir, nanField);
  }
}

// Two analyses at once on two CPUs, two threads each: four threads on two
// cores, where each thread's neighbour is often off its core, waits end in
// sleep and the teams give threads up. Whatever the threads went through,
// both runs end whole with the console and the three files of a run alone.
// The 100 x 85 example, whose steps are long enough for the threads to be
// preempted mid-block. How long the pair takes against one alone is a
// measurement, not a test: `bench/shared-runs.sh pair` (bench/README.md).
TEST(CompleteRun, TwoRunsOfTwoThreadsShareTwoCpus) {
  cpu_set_t own;
  ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
  RunOptions options;
  for (int cpu = 0; cpu < CPU_SETSIZE && options.cpus.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &own)) {
      options.cpus.push_back(cpu);
    }
  }
  if (options.cpus.size() < 2) {
    GTEST_SKIP() << "needs two CPUs";
  }
  // Two threads each, whatever the other run leaves idle as it starts.
  options.environment = {{"OMP_NUM_THREADS", "2"}};
  const std::string input = readFile(sourceDir() / "examples" / "faja-3m-malla-gruesa.txt");
  const auto files = [](const TempDir &dir) {
    std::vector<std::string> bytes;
    for (const char *name : {"asentamientosDominio.txt", "acelero2.txt", "puntosModelar.txt"}) {
      bytes.push_back(readFile(dir.path / name));
    }
    return bytes;
  };
  // Both edges: the absorbing layer runs the same blocks as the bands.
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--boundary=pml"}}) {
    SCOPED_TRACE(arguments.empty() ? "damping bands" : "absorbing layer");
    options.arguments = arguments;
    TempDir alone;
    const Outcome single = runZapata(alone.path, input, options);
    ASSERT_EQ(single.status, 0) << single.err;
    ASSERT_FALSE(single.out.empty());

    TempDir first, second;
    const Started a = startZapata(first.path, input, options);
    const Started b = startZapata(second.path, input, options);
    const Outcome outcomeA = finishZapata(first.path, a);
    const Outcome outcomeB = finishZapata(second.path, b);
    for (const auto &[outcome, dir] :
         {std::pair{&outcomeA, &first}, std::pair{&outcomeB, &second}}) {
      EXPECT_EQ(outcome->status, 0) << outcome->err;
      EXPECT_EQ(outcome->err, single.err);
      EXPECT_TRUE(outcome->out == single.out) << "the console differs from a run alone";
      EXPECT_TRUE(files(*dir) == files(alone)) << "a result file differs from a run alone";
    }
  }
}

} // namespace
} // namespace zapata::testing_support
