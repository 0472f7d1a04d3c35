#include "driver/places.h"

#include "driver/diagnostics.h"
#include "output/resultset.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zapata {
namespace {

// The refusal of a name, in the form of every refusal of the command line.
std::string refusalOf(std::string_view what, std::string_view argument, std::string_view why) {
  return "zapata: " + std::string(what) + ", " + quoteText(argument) + ", " + std::string(why) +
         "; 'zapata --help' lists the options";
}

std::string causeOf(int error) {
  std::string cause = "(";
  cause += std::strerror(error);
  cause += ')';
  return cause;
}

// Why a file open on fd is not one to read answers from or write the console
// to; empty when it is a regular file.
std::string notRegular(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return "cannot be examined " + causeOf(errno);
  }
  if (S_ISDIR(st.st_mode)) {
    return "is a directory, not a file";
  }
  return S_ISREG(st.st_mode) ? std::string() : "is not a regular file (a pipe or a device)";
}

// Windows refuses to open a directory as it refuses a file it may not read
// or write: which it was is asked of the name.
bool isDirectory(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opened without waiting: a FIFO with no writer would hold the run before its
// banner. A regular file reads the same either way.
std::string openAnswers(const std::string &path, RunPlaces &places) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int cause = errno;
    return refusalOf("the file of answers", path,
                     isDirectory(path) ? "is a directory, not a file"
                                       : "cannot be read " + causeOf(cause));
  }
  if (const std::string why = notRegular(fd); !why.empty()) {
    ::close(fd);
    return refusalOf("the file of answers", path, why);
  }
  places.answers = ::fdopen(fd, "rb");
  if (places.answers == nullptr) {
    const int cause = errno;
    ::close(fd);
    return refusalOf("the file of answers", path, "cannot be read " + causeOf(cause));
  }
  return {};
}

// Opened without being cut, so that a name that is refused loses nothing;
// made here only when it does not exist, so that a refusal can remove it.
std::string openConsoleFile(const Options &options, bool &created, RunPlaces &places) {
  const std::string &path = options.consoleFile;
  const std::string what = "the file of --console";
  if (isSymbolicLink(path.c_str())) {
    return refusalOf(what, path, "is a symbolic link: zapata writes no file through a link");
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  created = false;
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    created = fd >= 0;
  }
  if (fd < 0) {
    const int cause = errno;
    return refusalOf(what, path,
                     cause == ELOOP   ? "is a symbolic link: zapata writes no file through a link"
                     : cause == ENXIO ? "is not a regular file (a pipe or a device)"
                     : cause == EISDIR || isDirectory(path)
                         ? "is a directory, not a file"
                         : "cannot be written " + causeOf(cause));
  }
  std::string why = notRegular(fd);
  if (why.empty() && !options.answersFile.empty() && isSameFile(fd, options.answersFile.c_str())) {
    why = "is the file of answers";
  }
  if (why.empty() && !options.loadHistoryPath.empty() &&
      isSameFile(fd, options.loadHistoryPath.c_str())) {
    why = "is the file of --load-history";
  }
  for (const std::string &name : resultNames(true)) {
    const std::string result = options.outputDir.empty() ? name : options.outputDir + "/" + name;
    if (why.empty() && isSameFile(fd, result.c_str())) {
      why = "is the result file " + name + " of the run";
    }
  }
  places.consoleFd = fd;
  return why.empty() ? std::string() : refusalOf(what, path, why);
}

// What the name is, asked first: Windows says "invalid argument" of a file.
std::string enterOutputDir(const std::string &dir) {
  const std::string what = "the directory of --output-dir";
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    const int cause = errno;
    return refusalOf(what, dir,
                     cause == ENOENT ? "does not exist" : "cannot be examined " + causeOf(cause));
  }
  if (!S_ISDIR(st.st_mode)) {
    return refusalOf(what, dir, "is not a directory");
  }
  if (::chdir(dir.c_str()) != 0) {
    return refusalOf(what, dir, "cannot be entered " + causeOf(errno));
  }
  return {};
}

} // namespace

RunPlaces openRunPlaces(const Options &options) {
  RunPlaces places;
  if (!options.answersFile.empty()) {
    places.refusal = openAnswers(options.answersFile, places);
  }
  bool created = false;
  if (places.refusal.empty() && options.consoleDropped) {
    places.consoleFd = -1;
  } else if (places.refusal.empty() && !options.consoleFile.empty()) {
    places.refusal = openConsoleFile(options, created, places);
  }
  if (places.refusal.empty() && !options.outputDir.empty()) {
    places.refusal = enterOutputDir(options.outputDir);
  }
  if (!places.refusal.empty()) {
    std::string refusal = std::move(places.refusal);
    // Closed first: Windows removes no file that is open. Still in the
    // directory the names were given from.
    closeRunPlaces(places);
    if (created) {
      ::unlink(options.consoleFile.c_str());
    }
    places.refusal = std::move(refusal);
    return places;
  }
  // The run's console replaces what the file held; one made here is empty.
  if (places.consoleFd > 2 && !created && ::ftruncate(places.consoleFd, 0) != 0) {
    places.refusal = refusalOf("the file of --console", options.consoleFile,
                               "cannot be emptied " + causeOf(errno));
    closeRunPlaces(places);
  }
  return places;
}

void closeRunPlaces(RunPlaces &places) {
  if (places.answers != nullptr) {
    std::fclose(places.answers);
    places.answers = nullptr;
  }
  if (places.consoleFd > 2) {
    ::close(places.consoleFd);
  }
  places.consoleFd = 1;
}

} // namespace zapata
