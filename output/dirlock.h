#pragma once
// The lock two runs in one working directory take before they replace their
// result files.

#include <string>

namespace zapata {

// The lock is on the working directory itself, so that two runs in one
// directory replace their sets one after the other: each leaves its files
// whole, and the last to write leaves all of them. It is on the directory's
// own descriptor, so nothing is left in the directory; it goes with the
// descriptor when the run ends, however it ends.
class DirectoryLock {
public:
  // Opens the working directory for its lock, not yet taken. A directory
  // that cannot be opened (mode 0333: written, never read) would be written
  // unlocked, where two runs could mix their sets: throws FatalError 9 (or 30
  // when no descriptor is left for it), naming `resultName`, with a line
  // that says why.
  explicit DirectoryLock(const char *resultName);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock &) = delete;
  DirectoryLock &operator=(const DirectoryLock &) = delete;

  // Takes the lock, waiting for another run that holds it and saying so on
  // standard error.
  void take();
  // Takes the lock when no other run holds it.
  bool tryTake();
  void release();
  // Makes the directory's entries durable (the renames of a result set);
  // false when the disk refuses.
  bool sync();

private:
  // The directory's descriptor on Linux, the lock's handle on Windows.
  long long held = -1;
  bool taken = false;
};

// The warning of a run that waits for another's lock, over the progress line
// when one is shown on the terminal.
void warnOfLockWait(bool overProgressLine);

} // namespace zapata

namespace zapata {

// The line that explains an open refused for want of descriptors (EMFILE):
// the limit, and that the lock of the working directory holds one of them.
std::string descriptorsExhausted();

} // namespace zapata
