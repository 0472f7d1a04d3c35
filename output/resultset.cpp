#include "output/resultset.h"

#include "model/error.h"
#include "output/faults.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>

namespace zapata {

FaultHook faultHook = nullptr;

namespace {

// Every name a set may hold, the rigid footing's included: the leftovers of
// any earlier run are cleaned whatever this run writes.
const char *const allResultNames[] = {"asentamientosDominio.txt", "acelero2.txt",
                                      "puntosModelar.txt", "zapataRigida.txt"};

std::string unitText(const char *what, const std::string &name) {
  return std::string(what) + ", unit 1, file " + name;
}

bool knownName(const std::string &name) {
  return std::find(std::begin(allResultNames), std::end(allResultNames), name) !=
         std::end(allResultNames);
}

// What a name that is not a regular file is, for the line after the error.
const char *kindText(EntryKind kind) {
  switch (kind) {
  case EntryKind::Directory:
    return "a directory";
  case EntryKind::Link:
    return "a symbolic link";
  case EntryKind::Fifo:
    return "a FIFO";
  case EntryKind::Socket:
    return "a socket";
  case EntryKind::Device:
    return "a device";
  default:
    return "not a file zapata can inspect";
  }
}

// The list of a set being replaced, synced before the first rename.
bool writeMarker(const std::string &text) {
  int fd = -1;
  do {
    fd = ::open(commitMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return false;
  }
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

// Under the lock: the earlier set back where a run stopped between its
// renames (the marker lists it), then every leftover of an earlier run gone.
// The marker goes only once the set is back, so that a run stopped here is
// finished by the next.
void restoreUnderLock(DirectoryLock &lock) {
  if (entryKind(commitMarker) == EntryKind::Regular) {
    std::ifstream in(commitMarker, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      const std::string name = line.size() > 1 ? line.substr(1) : std::string();
      if (!knownName(name)) {
        continue; // a line cut short by the end of that run
      }
      if (line[0] == '+' && entryKind(keptName(name)) == EntryKind::Regular) {
        replaceEntry(keptName(name), name);
      } else if (line[0] == '-' && entryKind(name) == EntryKind::Regular) {
        removeEntry(name);
      }
    }
    in.close();
    lock.sync();
    removeEntry(commitMarker);
    lock.sync();
  }
  // A marker that is not a file is no marker of zapata's, but would stand
  // in the way of the next.
  if (entryKind(commitMarker) != EntryKind::Absent) {
    removeEntry(commitMarker);
  }
  for (const char *name : allResultNames) {
    // An earlier file renamed away for want of a hard link, its name not yet
    // taken by the new one: it goes back.
    if (entryKind(name) == EntryKind::Absent && entryKind(keptName(name)) == EntryKind::Regular) {
      replaceEntry(keptName(name), name);
    }
    for (const std::string &leftover : {temporaryName(name), keptName(name)}) {
      if (entryKind(leftover) != EntryKind::Absent) {
        removeEntry(leftover);
      }
    }
  }
}

} // namespace

namespace {

// Built by appending: GCC 12 warns (-Wrestrict, falsely) of "." + string.
std::string hiddenName(std::string_view name, std::string_view suffix) {
  std::string hidden(".");
  hidden.append(name).append(suffix);
  return hidden;
}

} // namespace

std::string temporaryName(std::string_view name) { return hiddenName(name, ".zapata-new"); }

std::string keptName(std::string_view name) { return hiddenName(name, ".zapata-old"); }

std::vector<std::string> resultNames(bool rigidFooting) {
  std::vector<std::string> names(std::begin(allResultNames), std::end(allResultNames) - 1);
  if (rigidFooting) {
    names.emplace_back(allResultNames[3]);
  }
  return names;
}

void refuseUnfitName(const std::string &name) {
  const EntryKind kind = entryKind(name);
  if (kind == EntryKind::Absent) {
    return;
  }
  if (kind != EntryKind::Regular) {
    // The number its open would have given, links not followed and a FIFO
    // not waited on: a link or a directory "open failure", the others "no
    // such device".
    const bool device =
        kind == EntryKind::Fifo || kind == EntryKind::Socket || kind == EntryKind::Device;
    throw FatalError{device ? errorNoSuchDevice : errorOpenFailure,
                     unitText(device ? "no such device" : "open failure", name),
                     name + " is " + kindText(kind) +
                         ", not a regular file: zapata replaces its result files whole and "
                         "never writes through a link or into a FIFO; remove it or run zapata "
                         "in another directory"};
  }
  if (!entryWritable(name)) {
    throw FatalError{errorPermissionDenied, unitText("permission to access file denied", name),
                     name + " is write-protected: zapata does not replace it"};
  }
}

ResultSet::ResultSet(std::vector<std::string> resultNames)
    : lock(resultNames.front().c_str()), names(std::move(resultNames)) {
  for (const std::string &name : names) {
    refuseUnfitName(name);
  }
}

ResultSet::~ResultSet() {
  for (const std::string &temporary : made) {
    removeEntry(temporary);
  }
}

void ResultSet::begin() {
  lock.take();
  restoreUnderLock(lock);
  for (const std::string &name : names) {
    refuseUnfitName(name);
  }
}

std::string ResultSet::temporaryFor(const std::string &name) {
  made.push_back(temporaryName(name));
  return made.back();
}

void ResultSet::rollBack(std::size_t renamed, const std::vector<bool> &earlier) {
  for (std::size_t k = 0; k < renamed; ++k) {
    if (earlier[k]) {
      replaceEntry(keptName(names[k]), names[k]);
    } else {
      removeEntry(names[k]);
    }
  }
  lock.sync();
  removeEntry(commitMarker);
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (earlier[k] && k >= renamed) {
      // A file renamed away for want of a hard link is put back too.
      if (entryKind(names[k]) == EntryKind::Absent) {
        replaceEntry(keptName(names[k]), names[k]);
      }
      removeEntry(keptName(names[k]));
    }
  }
  lock.sync();
}

void ResultSet::commit() {
  holdEndingSignals(true);
  try {
    replaceSet();
  } catch (...) {
    holdEndingSignals(false);
    throw;
  }
  holdEndingSignals(false);
}

void ResultSet::replaceSet() {
  const auto fail = [this](const std::string &name) {
    throw FatalError{errorDuringWrite, unitText("error during write", name)};
  };
  // Every temporary is complete and synced; their entries, and the earlier
  // files' second names, durable before the marker that lists them.
  std::vector<bool> earlier(names.size(), false);
  std::string marker;
  for (std::size_t k = 0; k < names.size(); ++k) {
    earlier[k] = entryKind(names[k]) == EntryKind::Regular;
    if (earlier[k] && !keepEntry(names[k], keptName(names[k]))) {
      rollBack(0, earlier);
      fail(names[k]);
    }
    marker += (earlier[k] ? "+" : "-") + names[k] + "\n";
  }
  if (!lock.sync() || !writeMarker(marker) || !lock.sync()) {
    rollBack(0, earlier);
    fail(names.front());
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (injectedFault(FaultPoint::Rename, names[k]) ||
        !replaceEntry(temporaryName(names[k]), names[k])) {
      rollBack(k, earlier);
      fail(names[k]);
    }
  }
  if (!lock.sync()) {
    rollBack(names.size(), earlier);
    fail(names.back());
  }
  made.clear();
  // The set is this run's once the marker is gone.
  removeEntry(commitMarker);
  lock.sync();
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (earlier[k]) {
      removeEntry(keptName(names[k]));
    }
  }
  lock.release();
}

void restoreInterruptedSet() {
  try {
    DirectoryLock lock(allResultNames[0]);
    if (lock.tryTake()) {
      restoreUnderLock(lock);
    }
  } catch (const FatalError &) {
    // A directory that cannot be locked is refused before the steps.
  }
}

} // namespace zapata
