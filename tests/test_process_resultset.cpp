// A run's result set is replaced whole or not at all: a full disk or a kill
// at each file's open, write, sync and rename leaves the earlier set byte for
// byte and nothing a tool would read; a name in the set's place that is not a
// regular file is refused before the steps and never written through.

#include "process_util.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zapata::testing_support {
namespace {

const std::vector<std::string> setNames = {"asentamientosDominio.txt", "acelero2.txt",
                                           "puntosModelar.txt", "zapataRigida.txt"};

// The smallest grid, with the amplitude Qe (answer 11) given.
std::string smallestGrid(const std::string &Qe) {
  std::istringstream in(readFile(sourceDir() / "examples" / "malla-minima.txt"));
  std::string line, text;
  for (int k = 1; std::getline(in, line); ++k) {
    text += (k == 11 ? Qe : line) + "\n";
  }
  return text;
}

// The files of a directory, by name, the dot files included.
std::map<std::string, std::string> contents(const fs::path &dir) {
  std::map<std::string, std::string> files;
  for (const auto &entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? readFile(entry.path()) : std::string("(not a file)");
  }
  return files;
}

// An earlier set of three files, from a plain run with another amplitude:
// the runs under test write four, and differ from it in every file.
const std::map<std::string, std::string> &earlierSet() {
  static const std::map<std::string, std::string> files = [] {
    TempDir dir;
    const Outcome outcome = runZapata(dir.path, smallestGrid("6000"));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return contents(dir.path);
  }();
  return files;
}

void placeEarlierSet(const fs::path &dir) {
  for (const auto &[name, bytes] : earlierSet()) {
    writeFile(dir / name, bytes);
  }
}

TEST(ResultSet, AFaultAtAnyStepLeavesTheEarlierSet) {
  ASSERT_EQ(earlierSet().size(), 3u);
  const std::vector<std::string> arguments = {"--footing=rigid"};
  struct Point {
    const char *name;
    int failStatus; // of the operation failing as on a full disk
    const char *failText;
  };
  const Point points[] = {{"open", 30, "open failure"},
                          {"write", 38, "error during write"},
                          {"sync", 38, "error during write"},
                          {"rename", 38, "error during write"}};
  for (const std::string &file : setNames) {
    for (const Point &point : points) {
      for (const std::string action : {"fail", "kill"}) {
        const std::string fault = action + ":" + point.name + ":" + file;
        SCOPED_TRACE(fault);
        TempDir dir;
        placeEarlierSet(dir.path);
        RunOptions options;
        options.faults = true;
        options.arguments = arguments;
        options.environment = {{"ZAPATA_FAULT", fault}};
        const Outcome outcome = runZapata(dir.path, smallestGrid("5000"), options);
        if (action == "fail") {
          EXPECT_EQ(outcome.status, point.failStatus);
          EXPECT_EQ(withoutWarnings(outcome.err),
                    "zapata: severe (" + std::to_string(point.failStatus) + "): " + point.failText +
                        ", unit 1, file " + file + "\n");
          // Put back before the run ended.
          EXPECT_EQ(contents(dir.path), earlierSet());
        } else {
          EXPECT_EQ(outcome.status, 128 + 9) << outcome.err;
          if (std::string(point.name) != "rename") {
            EXPECT_EQ(contents(dir.path).count(".zapata-commit"), 0u);
          }
        }
        // The next run puts back a set left half replaced, first of all,
        // even one that ends at its first prompt.
        const Outcome next = runZapata(dir.path, "");
        EXPECT_EQ(next.status, 24);
        EXPECT_EQ(contents(dir.path), earlierSet());
      }
    }
  }
}

TEST(ResultSet, ANameThatIsNotARegularFileIsRefusedBeforeTheSteps) {
  struct Kind {
    const char *name;
    int status;
    const char *text, *is;
  };
  const Kind kinds[] = {
      {"a directory", 30, "open failure", "a directory"},
      {"a FIFO", 42, "no such device", "a FIFO"},
      {"a link to a file outside", 30, "open failure", "a symbolic link"},
      {"a dangling link", 30, "open failure", "a symbolic link"},
  };
  for (const std::string &file : setNames) {
    for (const Kind &kind : kinds) {
      SCOPED_TRACE(file + " is " + kind.name);
      const std::string k = kind.name;
      if (otherPlatform() && k != "a directory") {
        continue; // Wine shows a FIFO or a link as the file behind it
      }
      TempDir dir, outside;
      placeEarlierSet(dir.path);
      const fs::path victim = outside.path / "victim.txt";
      writeFile(victim, "not to be written\n");
      const fs::path place = dir.path / file;
      fs::remove(place);
      if (k == "a directory") {
        fs::create_directory(place);
      } else if (k == "a FIFO") {
        ASSERT_EQ(::mkfifo(place.c_str(), 0644), 0);
      } else {
        fs::create_symlink(k == "a dangling link" ? outside.path / "absent.txt" : victim, place);
      }
      std::map<std::string, std::string> before = contents(dir.path);
      RunOptions options;
      options.arguments = {"--footing=rigid"};
      const Outcome outcome = runZapata(dir.path, smallestGrid("5000"), options);
      EXPECT_EQ(outcome.status, kind.status);
      EXPECT_EQ(withoutWarnings(outcome.err),
                "zapata: severe (" + std::to_string(kind.status) + "): " + kind.text +
                    ", unit 1, file " + file + "\nzapata: " + file + " is " + kind.is +
                    ", not a regular file: zapata replaces its result files whole and never "
                    "writes through a link or into a FIFO; remove it or run zapata in another "
                    "directory\n");
      // Before the first step: the console ends with the last prompt.
      EXPECT_EQ(outcome.out, dialogueUpTo(13));
      EXPECT_EQ(contents(dir.path), before);
      EXPECT_EQ(readFile(victim), "not to be written\n");
      EXPECT_FALSE(fs::exists(outside.path / "absent.txt"));
    }
  }
}

TEST(ResultSet, AHardLinkedResultFileKeepsItsContent) {
  TempDir dir, backup;
  placeEarlierSet(dir.path);
  fs::create_hard_link(dir.path / "acelero2.txt", backup.path / "acelero2.txt");
  const Outcome outcome = runZapata(dir.path, smallestGrid("5000"));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(readFile(backup.path / "acelero2.txt"), earlierSet().at("acelero2.txt"));
  EXPECT_NE(readFile(dir.path / "acelero2.txt"), earlierSet().at("acelero2.txt"));
  std::set<std::string> names;
  for (const auto &[name, bytes] : contents(dir.path)) {
    names.insert(name);
  }
  EXPECT_EQ(names, (std::set<std::string>{setNames[0], setNames[1], setNames[2]}));
}

} // namespace
} // namespace zapata::testing_support

namespace zapata::testing_support {
namespace {

// What would take the lock, or the descriptor of a file, from a run: refused
// before the first step, nothing written.
TEST(ResultSet, ARunThatCannotLockItsDirectoryIsRefusedBeforeTheSteps) {
  if (otherPlatform()) {
    GTEST_SKIP() << "Wine runs only as the user whose prefix it is, with no descriptor limit";
  }
  struct Case {
    const char *name;
    fs::perms mode;    // of the working directory
    bool unprivileged; // run as nobody, whom the permissions bind
    rlim_t openFiles;  // RLIMIT_NOFILE, 0 for none
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"a directory written, never read (0333)",
       fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
           fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec,
       true, 0, 9,
       "zapata: severe (9): permission to access file denied, unit 1, file "
       "asentamientosDominio.txt\nzapata: the working directory cannot be read (Permission "
       "denied), so it cannot be locked: two runs in it could mix their result files; make it "
       "readable (chmod u+r .) or run zapata in another directory\n"},
      {"four descriptors, the lock's the last", fs::perms::owner_all, false, 4, 30,
       "zapata: severe (30): open failure, unit 1, file asentamientosDominio.txt\nzapata: no "
       "descriptor is left for it: the limit of open files (ulimit -n) is 4, and the standard "
       "streams and the lock of the working directory, which zapata holds while it replaces "
       "its result files, take them all; raise the limit (ulimit -n 64)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
#ifdef ZAPATA_SANITIZED
    if (c.openFiles != 0) {
      continue; // the sanitizers' runtime needs descriptors of its own for its checks
    }
#endif
    if (c.unprivileged && ::geteuid() != 0) {
      std::printf("note: needs root to switch to an unprivileged user: %s not tried\n", c.name);
      continue;
    }
    TempDir dir;
    fs::permissions(dir.path, c.mode);
    RunOptions options;
    options.asUser = c.unprivileged ? 65534 : 0;
    options.openFilesLimit = c.openFiles;
    const Outcome outcome = runZapata(dir.path, smallestGrid("5000"), options);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(withoutWarnings(outcome.err), c.err);
    EXPECT_EQ(outcome.out, dialogueUpTo(13));
    fs::permissions(dir.path, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
}

} // namespace
} // namespace zapata::testing_support

namespace zapata::testing_support {
namespace {

// A write-protected result file in a directory the run may write: the
// rename would replace it, as the truncation of before could not; refused
// before the steps, as its open was after them.
TEST(ResultSet, AWriteProtectedResultFileIsRefusedBeforeTheSteps) {
  if (otherPlatform() || ::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run as the unprivileged user nobody, whom permissions bind";
  }
  TempDir dir;
  placeEarlierSet(dir.path);
  fs::permissions(dir.path, fs::perms::all);
  // The earlier files are root's: the others may write all but acelero2.txt.
  for (const auto &[name, bytes] : earlierSet()) {
    fs::permissions(dir.path / name, fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::group_write |
                                         fs::perms::others_read | fs::perms::others_write);
  }
  fs::permissions(dir.path / "acelero2.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunOptions options;
  options.asUser = 65534;
  const Outcome outcome = runZapata(dir.path, smallestGrid("5000"), options);
  EXPECT_EQ(outcome.status, 9);
  EXPECT_EQ(withoutWarnings(outcome.err),
            "zapata: severe (9): permission to access file denied, unit 1, file acelero2.txt\n"
            "zapata: acelero2.txt is write-protected: zapata does not replace it\n");
  EXPECT_EQ(outcome.out, dialogueUpTo(13));
  EXPECT_EQ(contents(dir.path), earlierSet());
}

} // namespace
} // namespace zapata::testing_support
