#pragma once
// A run's result files replaced as a set: whole or not at all.
//
// Each file is written under a temporary name beside its own, created anew
// (never through a link or into a FIFO), synced, and only when all of them
// are complete are they renamed over the earlier files, under the lock of
// the working directory. The renames are the one moment two sets meet, so
// before the first of them the earlier files get a second name each (a hard
// link) and a marker lists them; a run killed between its renames leaves the
// marker, and the next run (or the next start of one) puts the earlier set
// back before anything else. A hard link to a result file elsewhere keeps
// the content it had: the name is given a new file, the old one is not
// written.
//
// | name in the working directory | what it is                                  |
// |-------------------------------|---------------------------------------------|
// | .NAME.zapata-new              | NAME of this run, being written             |
// | .NAME.zapata-old              | the earlier NAME while the set is replaced  |
// | .zapata-commit                | a set is being replaced: "+NAME" kept,      |
// |                               | "-NAME" absent before                       |
//
// None of these is a name any tool reads results from.

#include "output/dirlock.h"

#include <string>
#include <string_view>
#include <vector>

namespace zapata {

// What a name of the working directory is, as lstat says, links not followed.
enum class EntryKind { Absent, Regular, Directory, Link, Fifo, Socket, Device, Other };

// The platform's side (resultset_linux.cpp, resultset_windows.cpp). Each
// returns false, with errno set, when the system refuses.
EntryKind entryKind(const std::string &name);
bool entryWritable(const std::string &name);
// A second name for an existing file: a hard link, or where the file system
// has none, the file renamed.
bool keepEntry(const std::string &name, const std::string &kept);
// Renames `from` over `to`, replacing the entry `to` itself, never what it
// points to; durable once the directory is synced.
bool replaceEntry(const std::string &from, const std::string &to);
// Removes the entry; a name already absent is no failure.
bool removeEntry(const std::string &name);
// Holds back, or lets through, the signals that would end the process
// between two renames (Ctrl+C, a hang-up, kill's default): they end it once
// the set is whole. SIGKILL cannot be held; the marker covers it.
void holdEndingSignals(bool hold);

std::string temporaryName(std::string_view name); // .NAME.zapata-new
std::string keptName(std::string_view name);      // .NAME.zapata-old
inline constexpr const char *commitMarker = ".zapata-commit";

// The result files of a run, in the order they are written.
std::vector<std::string> resultNames(bool rigidFooting);

class ResultSet {
public:
  // Before the steps: opens the working directory for its lock and refuses,
  // with a fatal error and a line saying why, a directory that cannot be
  // locked, a run left without a descriptor for its files, and a result name
  // that is not a regular file or cannot be written.
  explicit ResultSet(std::vector<std::string> names);
  // Removes the temporaries of a set not committed.
  ~ResultSet();
  ResultSet(const ResultSet &) = delete;
  ResultSet &operator=(const ResultSet &) = delete;

  // After the steps: takes the lock (waiting for another run, saying so),
  // puts back a set another run left half replaced, removes stale
  // temporaries and checks the names again.
  void begin();
  // The temporary that file `name` of the set is written to.
  std::string temporaryFor(const std::string &name);
  // Renames every temporary into place, the earlier set kept until all are;
  // a failure puts the earlier set back and throws FatalError 38.
  void commit();

private:
  void replaceSet();
  void rollBack(std::size_t renamed, const std::vector<bool> &earlier);

  DirectoryLock lock;
  std::vector<std::string> names;
  std::vector<std::string> made; // temporaries written and not yet committed
};

// At the start of a run: when the lock of the working directory can be had
// at once, a set another run left half replaced is put back and stale
// temporaries are removed. Says nothing; a directory that cannot be locked
// is left to ResultSet.
void restoreInterruptedSet();

// Refuses (FatalError) a name of the set that is not a regular file or
// cannot be written, with the number its open would have given.
void refuseUnfitName(const std::string &name);

} // namespace zapata
