#include "threads/team.h"

#include "model/fpenv.h"
#include "threads/sleep.h"

#include <utility>
#include <x86intrin.h>

namespace zapata {

void raiseSignal(Signal &s, int v) {
  s.value.store(v, std::memory_order_seq_cst);
  // A sleeper counts itself before it reads the value for the last time, so
  // either it sees v or this load sees it.
  if (s.sleepers.load(std::memory_order_seq_cst) != 0) {
    wakeSleepers(s.value);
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
      sleepWhileEqual(s.value, v);
    }
    s.sleepers.fetch_sub(1, std::memory_order_seq_cst);
    if (s.value.load(std::memory_order_acquire) >= target) {
      return true;
    }
  }
}

Team::Team(int count, std::function<void(int, int)> w) : work(std::move(w)) {
  // The threads wait at the gate until the team is complete, so that every
  // thread knows its size before it starts.
  threads.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (int t = 0; t < count; ++t) {
    try {
      threads.emplace_back([this, t] {
        waitForSignal(gate, 1);
        if (t >= started) {
          return;
        }
        try {
          setFloatingPointEnvironment();
          work(t, started);
        } catch (...) {
          if (!failed.exchange(true)) {
            failure = std::current_exception();
          }
        }
      });
    } catch (const std::exception &) {
      // No more threads (or no memory for one): the team is the ones that
      // started.
      break;
    }
    started = t + 1;
  }
  raiseSignal(gate, 1);
}

Team::~Team() {
  for (std::thread &t : threads) {
    if (t.joinable()) {
      t.join();
    }
  }
}

void Team::join() {
  for (std::thread &t : threads) {
    if (t.joinable()) {
      t.join();
    }
  }
  if (failure) {
    std::rethrow_exception(std::exchange(failure, nullptr));
  }
}

void runTeam(int threads, const std::function<void(int, int)> &work) {
  // The workers are t = 1.. of the team, the caller t = 0.
  Team workers(threads - 1, [&work](int t, int started) { work(t + 1, started + 1); });
  std::exception_ptr failure;
  try {
    setFloatingPointEnvironment();
    work(0, workers.size() + 1);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    workers.join();
  } catch (...) {
    if (!failure) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

} // namespace zapata
