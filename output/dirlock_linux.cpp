/*
 * Takes an exclusive flock on the current directory, trying first without blocking so that the
 * warning appears only when there is a wait.
 */
#include "output/dirlock.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace zapata {

void warnOfLockWait(bool overProgressLine) {
  // The carriage return and erase sequence clear the progress line first.
  const std::string line =
      std::string(overProgressLine ? "\r\x1b[K" : "") +
      "zapata: warning: result files: another run is writing its result files in this "
      "directory; waiting for it to finish\n";
  for (std::string_view rest = line; !rest.empty();) {
    const ssize_t n = ::write(2, rest.data(), rest.size());
    if (n <= 0) {
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

DirectoryLock::DirectoryLock() {
  // Close-on-exec matters: a program inheriting this descriptor would keep the lock held.
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  held = fd;
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    return;
  }
  if (errno == EWOULDBLOCK) {
    warnOfLockWait(::isatty(2) == 1);
    // A signal can interrupt the wait, so EINTR retries.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

DirectoryLock::~DirectoryLock() {
  if (held >= 0) {
    ::close(static_cast<int>(held));
  }
}

} // namespace zapata
