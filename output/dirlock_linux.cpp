#include "output/dirlock.h"

#include "output/descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zapata {

DirectoryLock::DirectoryLock() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  held = fd;
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    return;
  }
  if (errno == EWOULDBLOCK) {
    warnOfLockWait(isTerminal(2));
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
