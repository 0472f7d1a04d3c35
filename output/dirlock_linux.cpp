#include "output/dirlock.h"

#include "model/error.h"
#include "output/descriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zapata {

std::string descriptorsExhausted() {
  rlimit limit{};
  const std::string most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 1000000
                               ? std::to_string(limit.rlim_cur)
                               : std::string("reached");
  return "no descriptor is left for it: the limit of open files (ulimit -n) is " + most +
         ", and the standard streams and the lock of the working directory, which zapata holds "
         "while it replaces its result files, take them all; raise the limit (ulimit -n 64)";
}

DirectoryLock::DirectoryLock(const char *resultName) {
  const std::string file = std::string(", unit 1, file ") + resultName;
  int fd = -1;
  do {
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
    throw FatalError{errorOpenFailure, "open failure" + file, descriptorsExhausted()};
  }
  if (fd < 0) {
    const int cause = errno;
    throw FatalError{errorPermissionDenied, "permission to access file denied" + file,
                     std::string("the working directory cannot be read (") + std::strerror(cause) +
                         "), so it cannot be locked: two runs in it could mix their result "
                         "files; make it readable (chmod u+r .) or run zapata in another "
                         "directory"};
  }
  held = fd;
  // The lock's descriptor and one result file open at a time: a process
  // left with none for the file is told so now, not after the steps.
  const int probe = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (probe < 0) {
    ::close(fd);
    held = -1;
    throw FatalError{errorOpenFailure, "open failure" + file, descriptorsExhausted()};
  }
  ::close(probe);
}

void DirectoryLock::take() {
  if (taken) {
    return;
  }
  const int fd = static_cast<int>(held);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    warnOfLockWait(isTerminal(2));
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  taken = true;
}

bool DirectoryLock::tryTake() {
  taken = taken || ::flock(static_cast<int>(held), LOCK_EX | LOCK_NB) == 0;
  return taken;
}

void DirectoryLock::release() {
  if (taken) {
    ::flock(static_cast<int>(held), LOCK_UN);
    taken = false;
  }
}

bool DirectoryLock::sync() { return ::fsync(static_cast<int>(held)) == 0; }

DirectoryLock::~DirectoryLock() {
  if (held >= 0) {
    ::close(static_cast<int>(held));
  }
}

} // namespace zapata
