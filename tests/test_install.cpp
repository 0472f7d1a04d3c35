// cmake --install into a prefix of its own, then the installed program and
// companion tools run from there, found on PATH, with nothing of the source
// or build tree.

#include "process_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zapata::testing_support {
namespace {

struct Shell {
  int status;
  std::string output; // standard output and standard error
};

// Runs a shell command in dir with only prefix/bin and the system's
// directories on PATH.
Shell shellIn(const fs::path &dir, const fs::path &prefix, const std::string &command) {
  const std::string line = "cd '" + dir.string() + "' && env PATH='" + (prefix / "bin").string() +
                           ":/usr/bin:/bin' OMP_NUM_THREADS=1 " + command + " 2>&1";
  Shell shell{-1, {}};
  FILE *pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) {
    return shell;
  }
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    shell.output.append(buffer, n);
  }
  const int wstatus = ::pclose(pipe);
  shell.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return shell;
}

TEST(Install, InstalledProgramAndToolsRunFromThePath) {
  TempDir prefix, work;
  const Shell install =
      shellIn(work.path, prefix.path,
              std::string("'") + ZAPATA_CMAKE + "' --install '" + ZAPATA_BINARY_DIR +
                  "' --prefix '" + prefix.path.string() + "'");
  ASSERT_EQ(install.status, 0) << install.output;
  for (const char *file : {"bin/zapata", "bin/zapata-sweep", "bin/zapata-plot", "bin/zapata-report",
                           "share/man/man1/zapata.1"}) {
    EXPECT_TRUE(fs::exists(prefix.path / file)) << file;
  }

  const Shell version = shellIn(work.path, prefix.path, "zapata --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.output, std::regex("zapata [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.output;

  // An analysis of the smallest grid, then each tool on what it left.
  writeFile(work.path / "answers.txt", readFile(sourceDir() / "examples" / "malla-minima.txt"));
  fs::create_directory(work.path / "run");
  const Shell run =
      shellIn(work.path / "run", prefix.path, "zapata < ../answers.txt > consola.txt");
  ASSERT_EQ(run.status, 0) << run.output;
  const Shell plot = shellIn(work.path, prefix.path, "zapata-plot run");
  EXPECT_EQ(plot.status, 0) << plot.output;
  EXPECT_TRUE(fs::exists(work.path / "run" / "historia.png"));
  const Shell report = shellIn(work.path, prefix.path, "zapata-report run");
  EXPECT_EQ(report.status, 0) << report.output;
  EXPECT_TRUE(fs::exists(work.path / "run" / "informe.pdf"));
  // The sweep finds the installed zapata on PATH.
  const Shell sweep =
      shellIn(work.path, prefix.path, "zapata-sweep --fr 10 --jobs 1 --out sweep answers.txt");
  EXPECT_EQ(sweep.status, 0) << sweep.output;
  EXPECT_TRUE(fs::exists(work.path / "sweep" / "sweep.csv"));
  EXPECT_TRUE(fs::exists(work.path / "sweep" / "fr_10" / "acelero2.txt"));
}

// The lines of each EXAMPLES block (.EX to .EE) of a manual page, as a
// shell reads them: the page's escapes taken out.
std::vector<std::string> examplesOf(const std::string &page) {
  std::vector<std::string> blocks;
  std::istringstream lines(page);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == ".EX") {
      inside = true;
      blocks.emplace_back();
    } else if (line == ".EE") {
      inside = false;
    } else if (inside) {
      // "\-" is a hyphen: the backslash goes.
      for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) {
        line.erase(at, 1);
      }
      blocks.back() += line + "\n";
    }
  }
  return blocks;
}

TEST(Install, EveryToolHasItsVersionAndAManualPageWhoseExamplesRun) {
  TempDir prefix, work;
  const Shell install =
      shellIn(work.path, prefix.path,
              std::string("'") + ZAPATA_CMAKE + "' --install '" + ZAPATA_BINARY_DIR +
                  "' --prefix '" + prefix.path.string() + "'");
  ASSERT_EQ(install.status, 0) << install.output;
  const std::string version = shellIn(work.path, prefix.path, "zapata --version").output;
  const char *pages[] = {"zapata",       "zapata-plot",     "zapata-report",
                         "zapata-sweep", "zapata-validate", "zapata-design"};
  for (const char *name : pages) {
    SCOPED_TRACE(name);
    const std::string tool(name);
    EXPECT_TRUE(fs::exists(prefix.path / "bin" / tool));
    const Shell shown = shellIn(work.path, prefix.path, tool + " --version");
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.output, tool + version.substr(std::string("zapata").size()));
    const std::string page = readFile(prefix.path / "share/man/man1" / (tool + ".1"));
    ASSERT_FALSE(page.empty());
    // SEE ALSO names pages by section, and the project's are installed.
    const std::string seeAlso = page.substr(page.find(".SH SEE ALSO"));
    const std::regex reference(R"(\.BR (zapata[a-z\\-]*) \(1\))");
    int references = 0;
    for (std::sregex_iterator it(seeAlso.begin(), seeAlso.end(), reference), end; it != end;
         ++it, ++references) {
      std::string other = (*it)[1];
      other.erase(std::remove(other.begin(), other.end(), '\\'), other.end());
      EXPECT_TRUE(fs::exists(prefix.path / "share/man/man1" / (other + ".1"))) << other;
    }
    EXPECT_GT(references, 0);
    // Each example runs as written, in an empty directory of its own: the
    // page names the examples of the prefix it was installed to.
    const std::string installed = (prefix.path / "share/zapata/examples").string();
    if (page.find("/zapata/examples") != std::string::npos) {
      EXPECT_NE(page.find(installed), std::string::npos) << installed;
    }
    const std::vector<std::string> examples = examplesOf(page);
    EXPECT_FALSE(examples.empty());
    for (const std::string &example : examples) {
      SCOPED_TRACE(example);
      TempDir dir;
      writeFile(dir.path / "example.sh", example);
      const Shell ran = shellIn(dir.path, prefix.path, "sh -e example.sh");
      EXPECT_EQ(ran.status, 0) << ran.output;
    }
  }
  // The installed validation tool finds the installed program.
  const Shell validate =
      shellIn(work.path, prefix.path, "zapata-validate --help | grep -A1 -e --zapata");
  EXPECT_NE(validate.output.find("zapata on PATH"), std::string::npos) << validate.output;
}

// Every option that --help lists is in the manual page too.
TEST(Install, ManualPageNamesEveryOption) {
  const std::string page = readFile(fs::path(ZAPATA_BINARY_DIR) / "zapata.1");
  ASSERT_FALSE(page.empty());
  RunOptions options;
  options.arguments = {"--help"};
  TempDir dir;
  const Outcome help = runZapata(dir.path, "", options);
  // The option lines: two blanks, maybe a short name, then the long one.
  const std::regex option("  (-[a-z], |    )--([a-z-]+).*");
  std::istringstream lines(help.out);
  int found = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, option)) {
      continue;
    }
    std::string escaped;
    for (const char c : match[2].str()) {
      escaped += c == '-' ? "\\-" : std::string(1, c);
    }
    EXPECT_NE(page.find("\\-\\-" + escaped), std::string::npos) << line;
    ++found;
  }
  EXPECT_GE(found, 2);
}

} // namespace
} // namespace zapata::testing_support
