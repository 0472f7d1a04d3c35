// What only the Windows build does, checked on Windows (or under Wine): the
// processor count from the process's affinity mask, the wait on an address,
// the floating-point environment of every thread of a team, the console told
// from a file, the lock of the working directory, and a file named told from
// another without inode numbers. Prints each failure; exit status 1 when there
// is one.

#include "driver/places.h"
#include "driver/terminal.h"
#include "output/dirlock.h"
#include "threads/cpus.h"
#include "threads/team.h"

#include <atomic>
#include <bit>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <thread>
#include <vector>
#include <windows.h>
#include <xmmintrin.h>

namespace {

int failures = 0;

void check(bool ok, const char *what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  }
}

DWORD_PTR processMask() {
  DWORD_PTR process = 0, system = 0;
  ::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system);
  return process;
}

void processorsOfTheAffinityMask() {
  const DWORD_PTR all = processMask();
  check(all != 0, "the process has an affinity mask");
  check(zapata::usableCpus() == std::popcount(static_cast<unsigned long long>(all)),
        "usableCpus() counts the processors of the affinity mask");
  // The lowest one, then the lowest two, of the processors the process has.
  DWORD_PTR fewer = 0;
  for (int want = 1; want <= 2 && std::popcount(static_cast<unsigned long long>(all)) >= want;
       ++want) {
    fewer |= all & ~fewer & (~(all & ~fewer) + 1);
    check(::SetProcessAffinityMask(::GetCurrentProcess(), fewer) != 0, "the mask can be narrowed");
    check(zapata::usableCpus() == want,
          want == 1 ? "usableCpus() is 1 on one processor" : "usableCpus() is 2 on two processors");
  }
  ::SetProcessAffinityMask(::GetCurrentProcess(), all);
  // No load average and no count of waiting for a core: the team keeps its size.
  check(zapata::idleCpus(5) == 5, "idleCpus() is the usable count");
  check(zapata::idleCpusNow() == 0, "idleCpusNow() is unknown");
  check(zapata::threadCoreWaitNs() == -1, "threadCoreWaitNs() is unknown");
}

void waitOnAnAddress() {
  // No spinning: the waiter sleeps, and the raise wakes it.
  zapata::Signal signal;
  std::atomic<bool> woken{false};
  bool slept = false;
  std::thread waiter([&] {
    slept = zapata::waitForSignal(signal, 2, 0);
    woken = true;
  });
  while (signal.sleepers.load() == 0) {
    std::this_thread::yield();
  }
  zapata::raiseSignal(signal, 1);
  ::Sleep(20);
  check(!woken.load(), "a raise below the target leaves the waiter asleep");
  zapata::raiseSignal(signal, 2);
  waiter.join();
  check(woken.load() && slept, "the raise to the target wakes the sleeper");
}

void floatingPointEnvironmentOfEveryThread() {
  // All exceptions masked, round to nearest, flush to zero, no DAZ.
  std::vector<unsigned> csr(4, 0);
  zapata::runTeam(4,
                  [&](int t, int) { csr[static_cast<std::size_t>(t)] = _mm_getcsr() & 0xFFC0u; });
  for (unsigned value : csr) {
    check(value == 0x9F80u, "every thread of a team computes with MXCSR 0x9F80");
  }
}

void consoleToldFromAFile() {
  char name[MAX_PATH];
  ::GetTempFileNameA(".", "zap", 0, name);
  const int fd = ::_open(name, _O_WRONLY | _O_BINARY);
  check(fd >= 0 && !zapata::isTerminal(fd), "a file is no console");
  ::_close(fd);
  ::DeleteFileA(name);
  check(!zapata::isTerminal(1) || ::GetConsoleOutputCP() != 0, "standard output as it is");
}

void sameFileToldWithoutInodes() {
  char name[MAX_PATH], other[MAX_PATH];
  ::GetTempFileNameA(".", "zap", 0, name);
  ::GetTempFileNameA(".", "zap", 0, other);
  const int fd = ::_open(name, _O_WRONLY | _O_BINARY);
  check(fd >= 0 && zapata::isSameFile(fd, name), "a file open is the file of its name");
  check(!zapata::isSameFile(fd, other), "a file open is not another file");
  check(!zapata::isSameFile(fd, "no-such-file.txt"), "a file open is not a name of nothing");
  check(!zapata::isSymbolicLink(name), "a plain file is no link");
  ::_close(fd);
  ::DeleteFileA(name);
  ::DeleteFileA(other);
}

void directoryLockWaitsForTheOther() {
  // A second lock of the working directory, as another run takes it, waits
  // until the first is gone.
  auto first = std::make_unique<zapata::DirectoryLock>("acelero2.txt");
  first->take();
  std::atomic<bool> second{false};
  std::thread other([&] {
    zapata::DirectoryLock lock("acelero2.txt");
    lock.take();
    second = true;
  });
  ::Sleep(100);
  check(!second.load(), "a second lock of the directory waits");
  first.reset();
  other.join();
  check(second.load(), "the second lock is taken once the first is gone");
}

} // namespace

int main() {
  processorsOfTheAffinityMask();
  waitOnAnAddress();
  floatingPointEnvironmentOfEveryThread();
  consoleToldFromAFile();
  sameFileToldWithoutInodes();
  directoryLockWaitsForTheOther();
  std::printf(failures == 0 ? "all Windows checks passed\n" : "%d Windows checks failed\n",
              failures);
  return failures == 0 ? 0 : 1;
}
