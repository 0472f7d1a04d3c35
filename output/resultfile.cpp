#include "output/resultfile.h"

#include "model/error.h"
#include "output/descriptor.h"
#include "output/dirlock.h"
#include "output/faults.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zapata {

namespace {

constexpr std::size_t flushThreshold = 64 * 1024;

std::string unitText(const char *what, const std::string &name) {
  return std::string(what) + ", unit " + std::to_string(resultUnit) + ", file " + name;
}

} // namespace

ResultFile::ResultFile(const char *fileName) : name(fileName) { open(fileName, O_CREAT | O_TRUNC); }

ResultFile::ResultFile(const std::string &fileName, const std::string &temporaryName)
    : name(fileName) {
  if (injectedFault(FaultPoint::Open, name)) {
    errno = ENOSPC;
  } else {
    open(temporaryName.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW);
  }
  if (fd < 0) {
    throw FatalError{errorOpenFailure, unitText("open failure", name)};
  }
  temporary = temporaryName;
}

void ResultFile::open(const char *path, int flags) {
  do {
    fd = ::open(path, O_WRONLY | flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int cause = errno;
#ifdef _WIN32
    // Windows refuses to open a directory as it refuses a file it may not write.
    struct stat st {};
    if (cause == EACCES && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
      cause = EISDIR;
    }
#endif
    switch (cause) {
    case EACCES:
    case EPERM:
    case EROFS:
      throw FatalError{errorPermissionDenied, unitText("permission to access file denied", name)};
    case ENOENT:
    case ENOTDIR:
      throw FatalError{errorFileNotFound, unitText("file not found", name)};
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      throw FatalError{errorFileName, unitText("file name specification error", name)};
    case ENODEV:
    case ENXIO:
      throw FatalError{errorNoSuchDevice, unitText("no such device", name)};
    case EMFILE:
    case ENFILE:
      throw FatalError{errorOpenFailure, unitText("open failure", name), descriptorsExhausted()};
    default:
      throw FatalError{errorOpenFailure, unitText("open failure", name)};
    }
  }
  pending.reserve(flushThreshold + 4096);
}

ResultFile::~ResultFile() { abandon(); }

void ResultFile::abandon() {
  if (fd < 0) {
    return;
  }
  // What was written so far is kept, as far as the OS takes it; a temporary
  // goes, since the earlier set stays.
  if (temporary.empty()) {
    writeAll(fd, pending);
  }
  release();
}

// Frees the file without reporting anything; a temporary is removed.
void ResultFile::release() {
  if (fd >= 0) {
    ::close(fd);
    if (!temporary.empty()) {
      ::unlink(temporary.c_str());
    }
  }
  fd = -1;
  pending.clear();
}

// A write fault ends the file: it is given up before the error is raised.
void ResultFile::failWrite() {
  std::string text = unitText("error during write", name);
  release();
  throw FatalError{errorDuringWrite, std::move(text)};
}

void ResultFile::flush() {
  if (injectedFault(FaultPoint::Write, name) || writeAll(fd, pending).error != 0) {
    failWrite();
  }
  pending.clear();
}

// Records are written into an open file.
void ResultFile::require() {
  if (fd < 0) {
    throw FatalError{errorDuringWrite, unitText("error during write", name)};
  }
}

// The lines laid out so far go to the OS once they fill the buffer: after
// every record, however the records were laid out.
void ResultFile::flushWhenFull() {
  if (pending.size() >= flushThreshold) {
    flush();
  }
}

void ResultFile::write(std::span<const Item> items) {
  require();
  layoutRecord(pending, items);
  flushWhenFull();
}

void ResultFile::writeRecords(
    std::int64_t count, int threads,
    const std::function<void(std::int64_t, std::vector<Item> &)> &itemsOf) {
  if (count <= 0) {
    return;
  }
  require();
  layOutRecords(count, threads, itemsOf,
                [this](std::string_view text, std::span<const std::size_t> ends) {
                  std::size_t start = 0;
                  for (const std::size_t end : ends) {
                    pending.append(text, start, end - start);
                    start = end;
                    flushWhenFull();
                  }
                });
}

void ResultFile::close() {
  if (fd < 0) {
    return;
  }
  flush();
  // A temporary is renamed over the earlier file only once its bytes are on
  // the disk.
  if (!temporary.empty() && (injectedFault(FaultPoint::Sync, name) || ::fsync(fd) != 0)) {
    failWrite();
  }
  const int closing = fd;
  fd = -1;
  if (::close(closing) != 0 && errno != EINTR) {
    if (!temporary.empty()) {
      ::unlink(temporary.c_str());
    }
    throw FatalError{errorDuringWrite, unitText("error during write", name)};
  }
}

} // namespace zapata
