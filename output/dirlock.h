#pragma once
// The lock two runs in one working directory take before they write their
// result files.

namespace zapata {

// While one of these exists the run holds a lock on the working directory
// itself, so that two runs in one directory write their three files one after
// the other: each leaves its files whole, and the last to write leaves all
// three. The lock is on the directory's own descriptor, so nothing is left in
// the directory; it goes with the descriptor when the run ends, however it
// ends. A directory that cannot be opened for reading is written unlocked, as
// before.
class DirectoryLock {
public:
  DirectoryLock();
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock &) = delete;
  DirectoryLock &operator=(const DirectoryLock &) = delete;

private:
  // The directory's descriptor on Linux, the lock's handle on Windows.
  long long held = -1;
};

// The warning of a run that waits for another's lock, over the progress line
// when one is shown on the terminal.
void warnOfLockWait(bool overProgressLine);

} // namespace zapata
