#pragma once
// Runs the built zapata with some of its standard streams on a
// pseudo-terminal, as a person at a terminal would have them.

#include "process_util.h"

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace zapata::testing_support {

struct TerminalStreams {
  bool in = false, out = false, err = false; // which of 0, 1, 2 are the terminal
};

struct TerminalOutcome {
  int status = -1;
  std::string out, err; // the streams that are files
  std::string terminal; // every byte written to the terminal
};

// Runs zapata in dir. input goes to standard input, typed at the terminal when
// standard input is on it (followed by the end-of-input key), otherwise from a
// file. The terminal neither echoes nor translates line ends, so its bytes
// are what zapata wrote.
inline TerminalOutcome runAtTerminal(const fs::path &dir, const std::string &input,
                                     TerminalStreams streams, const RunOptions &options = {}) {
  TerminalOutcome outcome;
  int master = -1, slave = -1;
  termios mode{};
  winsize size{24, 80, 0, 0};
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0 || ::tcgetattr(slave, &mode) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return outcome;
  }
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ::tcsetattr(slave, TCSANOW, &mode);

  const fs::path base = dir.parent_path() / dir.filename();
  const fs::path inPath = base.string() + ".in", outPath = base.string() + ".out",
                 errPath = base.string() + ".err";
  writeFile(inPath, streams.in ? "" : input);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int in = streams.in ? slave : ::open(inPath.c_str(), O_RDONLY);
    const int out =
        streams.out ? slave : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err =
        streams.err ? slave : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || ::chdir(dir.c_str()) != 0) {
      ::_exit(125);
    }
    ::close(master);
    ::close(slave);
    for (const auto &[name, value] : options.environment) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    ::setenv("OMP_NUM_THREADS", "2", 0);
    ::setenv("OMP_WAIT_POLICY", "passive", 0);
    ::execl(ZAPATA_EXE, ZAPATA_EXE, static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  if (streams.in) {
    const std::string typed = input + "\x04"; // the end-of-input key at the start of a line
    for (std::size_t done = 0; done < typed.size();) {
      const ssize_t n = ::write(master, typed.data() + done, typed.size() - done);
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  // Read until the last holder of the terminal's other side has closed it.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      outcome.terminal.append(buffer, static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ::close(master);
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  outcome.out = readFile(outPath);
  outcome.err = readFile(errPath);
  std::error_code ec;
  fs::remove(inPath, ec);
  fs::remove(outPath, ec);
  fs::remove(errPath, ec);
  return outcome;
}

} // namespace zapata::testing_support
