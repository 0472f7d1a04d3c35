#pragma once
// Runs the built zapata as a process in a directory of its own, with the
// given bytes on standard input, and collects what it leaves.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <pty.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zapata::testing_support {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A fresh empty directory under the system's temporary directory, removed
// when the object goes out of scope.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zapata-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed";
    }
    path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
};

struct Outcome {
  int status = -1;
  std::string out;      // standard output, unless it was the terminal
  std::string err;      // standard error, unless it was the terminal
  std::string terminal; // every byte written to the terminal, when there is one
};

struct RunOptions {
  rlim_t addressSpaceLimit = 0; // bytes; 0 leaves the limit alone
  rlim_t openFilesLimit = 0;    // descriptors (RLIMIT_NOFILE); 0 leaves it alone
  // Bytes a file may grow to, as on a full disk: a write beyond fails (EFBIG)
  // instead of raising SIGXFSZ; 0 leaves the limit alone.
  rlim_t fileSizeLimit = 0;
  bool faults = false; // the test build with a fault injected (tests/faults/zapata_faults.cpp)
  uid_t asUser = 0;    // run under this user id and group id when non-zero
  std::vector<std::string> arguments;                           // after the program name
  std::vector<std::pair<std::string, std::string>> environment; // set in the process
  // Standard streams on a pseudo-terminal, as a person at a terminal has them.
  // Typed input is followed by the end-of-input key; the terminal neither
  // echoes nor translates line ends, so its bytes are what zapata wrote.
  bool inAtTerminal = false, outAtTerminal = false, errAtTerminal = false;
  // What ends the typed input: the end-of-input key at the start of a line (a
  // Windows console takes Ctrl+Z and Enter).
  std::string endOfInput = "\x04";
  std::vector<int> cpus;  // run on these CPUs only when non-empty
  bool thisBuild = false; // the zapata built with the tests, whatever ZAPATA_TEST_COMMAND says
  // Standard output on this descriptor of the test (a device, a pipe) instead
  // of the file collected, or closed.
  int outFd = -1;
  bool outClosed = false;
  // Standard input from this path (a directory, say) instead of the input.
  std::string inFrom;
  // Names the files that collect the streams beside dir, for runs that share
  // one directory.
  std::string streams;
};

namespace detail {

// A pseudo-terminal without echo and without output processing.
inline bool openTerminal(int &master, int &slave) {
  termios mode{};
  winsize size{24, 80, 0, 0};
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0 || ::tcgetattr(slave, &mode) != 0) {
    return false;
  }
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // A CR typed stays a CR (Enter at a Windows console).
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  return ::tcsetattr(slave, TCSANOW, &mode) == 0;
}

inline void writeAllTo(int fd, const std::string &bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Everything written to the terminal until its last user has closed it.
inline std::string drainTerminal(int master) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return bytes;
    }
  }
}

} // namespace detail

// The command that runs the program under test: the zapata built with the
// tests, or the words of ZAPATA_TEST_COMMAND when it is set, another build of
// the same program and what runs it ("wine /path/zapata.exe").
inline const std::vector<std::string> &programCommand() {
  static const std::vector<std::string> command = [] {
    const char *text = std::getenv("ZAPATA_TEST_COMMAND");
    if (text == nullptr || *text == '\0') {
      return std::vector<std::string>{ZAPATA_EXE};
    }
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
      words.push_back(word);
    }
    return words;
  }();
  return command;
}

// The test build with a fault injected, of the same platform as the program
// under test: zapata_faults beside the zapata that programCommand() runs.
inline std::vector<std::string> faultsCommand() {
  std::vector<std::string> command = programCommand();
  std::string &program = command.back();
  const std::size_t slash = program.find_last_of('/');
  const std::string name = program.substr(slash + 1);
  if (name == "zapata.exe" || name == "zapata") {
    program =
        program.substr(0, slash + 1) + (name == "zapata" ? "zapata_faults" : "zapata_faults.exe");
  } else {
    program = ZAPATA_FAULTS_EXE;
  }
  return command;
}

// The program under test is a build of another platform (ZAPATA_TEST_COMMAND):
// its numbers may differ from those of this build in their last digits.
inline bool otherPlatform() {
  return programCommand().size() > 1 || programCommand()[0] != ZAPATA_EXE;
}

// A file beside dir: its name and the suffix.
inline fs::path besideDir(const fs::path &dir, const char *suffix) {
  return dir.parent_path() / (dir.filename().string() + suffix);
}

// A zapata process that startZapata started and finishZapata collects.
struct Started {
  pid_t pid = -1;
  int master = -1;     // the pseudo-terminal, when it has one
  std::string streams; // RunOptions::streams
};

// Starts zapata in dir with input on standard input.
inline Started startZapata(const fs::path &dir, const std::string &input,
                           const RunOptions &options = {}) {
  const fs::path inPath = besideDir(dir, (options.streams + ".in").c_str());
  const fs::path outPath = besideDir(dir, (options.streams + ".out").c_str());
  const fs::path errPath = besideDir(dir, (options.streams + ".err").c_str());
  const bool terminal = options.inAtTerminal || options.outAtTerminal || options.errAtTerminal;
  int master = -1, slave = -1;
  if (terminal && !detail::openTerminal(master, slave)) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  writeFile(inPath, options.inAtTerminal ? "" : input);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (terminal) {
      ::setsid();
    }
    const int in = options.inAtTerminal     ? slave
                   : options.inFrom.empty() ? ::open(inPath.c_str(), O_RDONLY)
                                            : ::open(options.inFrom.c_str(), O_RDONLY);
    const int out = options.outAtTerminal ? slave
                    : options.outFd >= 0
                        ? options.outFd
                        : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err =
        options.errAtTerminal ? slave : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || ::chdir(dir.c_str()) != 0) {
      ::_exit(125);
    }
    if (terminal) {
      ::close(master);
      ::close(slave);
    }
    // Nothing of the test's own reaches the run: it has the three streams
    // and no other descriptor, as a run from a shell has.
    ::close_range(3, ~0u, 0);
    if (options.outClosed) {
      ::close(1);
    }
    for (const auto &[name, value] : options.environment) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    // The suite runs many of these at once: two threads each keep a small
    // machine from being oversubscribed, and the runs still take the
    // threaded path.
    ::setenv("OMP_NUM_THREADS", "2", 0);
    if (!options.cpus.empty()) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int cpu : options.cpus) {
        CPU_SET(cpu, &set);
      }
      if (::sched_setaffinity(0, sizeof set, &set) != 0) {
        ::_exit(124);
      }
    }
    if (options.fileSizeLimit != 0) {
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      ::signal(SIGXFSZ, SIG_IGN);
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.addressSpaceLimit != 0) {
      const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (options.openFilesLimit != 0) {
      const rlimit limit{options.openFilesLimit, options.openFilesLimit};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.asUser != 0 && (::setgid(options.asUser) != 0 || ::setuid(options.asUser) != 0)) {
      ::_exit(126);
    }
    std::vector<char *> argv;
    // Kept to the exec: argv points into it.
    const std::vector<std::string> command = options.faults ? faultsCommand()
                                             : options.thisBuild
                                                 ? std::vector<std::string>{ZAPATA_EXE}
                                                 : programCommand();
    for (const std::string &word : command) {
      argv.push_back(const_cast<char *>(word.c_str()));
    }
    for (const std::string &argument : options.arguments) {
      argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (terminal) {
    ::close(slave);
    if (options.inAtTerminal) {
      detail::writeAllTo(master, input + options.endOfInput);
    }
  }
  return {pid, master, options.streams};
}

// Waits for a started zapata and collects what it left.
inline Outcome finishZapata(const fs::path &dir, const Started &started) {
  const fs::path inPath = besideDir(dir, (started.streams + ".in").c_str());
  const fs::path outPath = besideDir(dir, (started.streams + ".out").c_str());
  const fs::path errPath = besideDir(dir, (started.streams + ".err").c_str());
  Outcome outcome;
  if (started.pid < 0) {
    return outcome;
  }
  if (started.master >= 0) {
    outcome.terminal = detail::drainTerminal(started.master);
    ::close(started.master);
  }
  const pid_t pid = started.pid;
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  outcome.out = readFile(outPath);
  outcome.err = readFile(errPath);
  std::error_code ec;
  fs::remove(inPath, ec);
  fs::remove(outPath, ec);
  fs::remove(errPath, ec);
  return outcome;
}

// Runs zapata in dir with input on standard input.
inline Outcome runZapata(const fs::path &dir, const std::string &input,
                         const RunOptions &options = {}) {
  return finishZapata(dir, startZapata(dir, input, options));
}

// The lines of a CR LF text, without their line ends; fails the test when a
// line end is a lone LF or CR or the text does not end in CR LF.
inline std::vector<std::string> crlfLines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end in CR LF";
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string &line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end in: " << line;
    EXPECT_LE(line.size(), 80u) << "line over 80 bytes: " << line;
  }
  return lines;
}

// Standard error without its warning lines ("zapata: warning: ...").
inline std::string withoutWarnings(const std::string &err) {
  std::string rest;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("zapata: warning: ")) {
      rest += line + "\n";
    }
  }
  return rest;
}

// The topics of the warning lines, "zapata: warning: TOPIC: ...", in order.
inline std::vector<std::string> warningTopics(const std::string &err) {
  std::vector<std::string> topics;
  std::istringstream lines(err);
  const std::string prefix = "zapata: warning: ";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(prefix)) {
      topics.push_back(line.substr(prefix.size(), line.find(':', prefix.size()) - prefix.size()));
    }
  }
  return topics;
}

// The thirteen prompts as the console shows them, without their line ends.
inline const char *const promptTexts[13] = {
    " Escriba el ancho de faja de carga (m):",
    " Escriba el espesor del estrato 1 (m):",
    " Escriba el delta en la direcci\xF3n x(m):",
    " Escriba el delta en la direcci\xF3n z(m):",
    " Escriba la densidad del estrato 1 (kg/m3):",
    " Escriba m\xF3"
    "dulo de elasticidad del estrato 1 (N/m2):",
    " Escriba m\xF3"
    "dulo de Poisson del estrato 1:",
    " Escriba la densidad del estrato 2 (kg/m3):",
    "  Escriba m\xF3"
    "dulo de elasticidad del estrato 2 (N/m2):",
    "  Escriba m\xF3"
    "dulo de Poisson del estrato 2:",
    " Escriba la fuerza excentrica u oscilante (N):",
    " Escriba la frecuencia de carga (revoluciones por segundo - Hz):",
    " Escriba la carga muerta, corresponde a la m\xE1quina y la cimentaci\xF3n(N):",
};

inline fs::path sourceDir() { return fs::path(ZAPATA_SOURCE_DIR); }

// The six banner lines as the console shows them.
inline const std::string banner =
    std::string(1 + 72, ' ') + "\r\n" + " Tessaryne" + std::string(63, ' ') + "\r\n" +
    " Trabajo de grado para optar titulo de maestr\xED"
    "a Ingenieria Civil" +
    std::string(9, ' ') + "\r\n" + " Quorvane" + std::string(64, ' ') + "\r\n" + " " +
    std::string(72, ' ') + "\r\n" + " " + std::string(72, ' ') + "\r\n";

// The console up to and including prompt number `count`.
inline std::string dialogueUpTo(int count) {
  std::string text = banner;
  for (int k = 0; k < count; ++k) {
    text += std::string(promptTexts[k]) + "\r\n";
  }
  return text;
}

// The SHA-256 digest of a file, in hex.
inline std::string sha256(const fs::path &file) {
  const std::string command = "sha256sum '" + file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::array<char, 65> digest{};
  if (!pipe || std::fread(digest.data(), 1, 64, pipe.get()) != 64) {
    ADD_FAILURE() << "sha256sum failed on " << file;
    return {};
  }
  return std::string(digest.data(), 64);
}

// The expected runs kept with the tests.
inline fs::path goldenDir(const std::string &name) {
  return sourceDir() / "tests" / "fixtures" / "golden" / name;
}

// How far two texts of numbers in fixed columns lie apart: the largest
// |a - b| of two numbers over the largest |a| of the same column (the k-th
// number of the lines laid out alike), or nothing when the texts differ
// outside their numbers or a number moved out of its field (a field is a
// number and the spaces before it, so that "  0.9459203" and "   1.001446"
// fill the same one).
inline std::optional<double> columnsApart(const std::string &a, const std::string &b) {
  struct Field {
    std::size_t line;
    int k;
    double value;
  };
  // The text with each field replaced by '#'s, and the numbers of the fields.
  const auto parse = [](const std::string &text, std::string &layout, std::vector<Field> &fields,
                        std::vector<std::string> &lineLayouts) {
    std::size_t line = 0, lineStart = 0;
    int k = 0;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t j = i;
      while (j < text.size() && text[j] == ' ') {
        ++j;
      }
      const std::size_t numberStart = j;
      if (j < text.size() && text[j] == '-') {
        ++j;
      }
      const std::size_t digitsStart = j;
      while (j < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) {
        ++j;
      }
      const bool number = j > digitsStart && text.find_first_of("0123456789", digitsStart) < j;
      if (number && j < text.size() && (text[j] == 'E' || text[j] == 'e')) {
        std::size_t e = j + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) {
          ++e;
        }
        if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
          while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
            ++e;
          }
          j = e;
        }
      }
      if (!number) {
        layout += text[i];
        if (text[i] == '\n') {
          lineLayouts.push_back(layout.substr(lineStart));
          ++line;
          lineStart = layout.size();
          k = 0;
        }
        ++i;
        continue;
      }
      layout.append(j - i, '#');
      fields.push_back(
          {line, k++, std::strtod(text.substr(numberStart, j - numberStart).c_str(), nullptr)});
      i = j;
    }
    lineLayouts.push_back(layout.substr(lineStart));
  };
  std::string layoutA, layoutB;
  std::vector<Field> fieldsA, fieldsB;
  std::vector<std::string> lines, linesB; // each line of a text laid out
  parse(a, layoutA, fieldsA, lines);
  parse(b, layoutB, fieldsB, linesB);
  if (layoutA != layoutB || fieldsA.size() != fieldsB.size()) {
    return std::nullopt;
  }
  std::map<std::pair<std::string, int>, double> largest;
  for (const std::vector<Field> *fields : {&fieldsA, &fieldsB}) {
    for (const Field &f : *fields) {
      double &m = largest[{lines[f.line], f.k}];
      m = std::max(m, std::fabs(f.value));
    }
  }
  double worst = 0.0;
  for (std::size_t n = 0; n < fieldsA.size(); ++n) {
    const double x = fieldsA[n].value, y = fieldsB[n].value;
    if (x == y) {
      continue;
    }
    const double scale = largest[{lines[fieldsA[n].line], fieldsA[n].k}];
    worst =
        std::max(worst, std::isfinite(x) && std::isfinite(y) ? std::fabs(x - y) / scale : HUGE_VAL);
  }
  return worst;
}

} // namespace zapata::testing_support
