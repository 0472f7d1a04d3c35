#include "solver/team.h"

#include "model/fpenv.h"

#include <climits>
#include <exception>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <x86intrin.h>

namespace zapata {

namespace {

int *futexWord(std::atomic<int> &a) { return reinterpret_cast<int *>(&a); }

} // namespace

void raiseSignal(Signal &s, int v) {
  s.value.store(v, std::memory_order_seq_cst);
  // A sleeper counts itself before it reads the value for the last time, so
  // either it sees v or this load sees it.
  if (s.sleepers.load(std::memory_order_seq_cst) != 0) {
    ::syscall(SYS_futex, futexWord(s.value), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
  }
}

std::uint64_t clockTicks() { return __rdtsc(); }

bool waitForSignal(Signal &s, int target, std::uint64_t spinTicks) {
  if (s.value.load(std::memory_order_acquire) >= target) {
    return false;
  }
  const std::uint64_t start = __rdtsc();
  while (__rdtsc() - start < spinTicks) {
    if (s.value.load(std::memory_order_acquire) >= target) {
      return false;
    }
    _mm_pause();
  }
  for (;;) {
    s.sleepers.fetch_add(1, std::memory_order_seq_cst);
    const int v = s.value.load(std::memory_order_seq_cst);
    if (v < target) {
      // Returns at once when the value is no longer v.
      ::syscall(SYS_futex, futexWord(s.value), FUTEX_WAIT_PRIVATE, v, nullptr, nullptr, 0);
    }
    s.sleepers.fetch_sub(1, std::memory_order_seq_cst);
    if (s.value.load(std::memory_order_acquire) >= target) {
      return true;
    }
  }
}

void runTeam(int threads, const std::function<void(int, int)> &work) {
  // The workers wait at a gate until the team is complete, so that every
  // thread knows its size before it starts.
  Signal gate;
  int size = 1;
  std::vector<std::thread> workers;
  workers.reserve(threads > 1 ? static_cast<std::size_t>(threads - 1) : 0);
  for (int t = 1; t < threads; ++t) {
    try {
      workers.emplace_back([&gate, &size, &work, t] {
        waitForSignal(gate, 1);
        if (t < size) {
          setFloatingPointEnvironment();
          work(t, size);
        }
      });
    } catch (const std::exception &) {
      // No more threads: the team is the ones that started.
      break;
    }
    size = t + 1;
  }
  raiseSignal(gate, 1);
  work(0, size);
  for (std::thread &w : workers) {
    w.join();
  }
}

} // namespace zapata
