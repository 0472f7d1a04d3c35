#pragma once
// The threads of the time loop and how they wait for one another.
//
// A thread that waits spins only briefly and then sleeps in the kernel until
// the count it waits for is raised. On a machine with a core for every thread
// the wait ends while it spins; where threads outnumber the cores, the waiting
// thread gives its core to the one it waits for instead of burning the time
// slice that thread needs to catch up.

#include <atomic>
#include <cstdint>
#include <functional>

namespace zapata {

// A count raised by one thread and awaited by others, on a cache line of its
// own.
struct alignas(64) Signal {
  std::atomic<int> value{0};
  std::atomic<int> sleepers{0};
};

// Raises the count to v (never lowers it) and wakes its sleepers. Everything
// the thread wrote before is visible to a thread whose wait for v ends.
void raiseSignal(Signal &s, int v);

// The processor's time-stamp counter: a clock of constant rate, a few
// thousand ticks a microsecond.
std::uint64_t clockTicks();

// How long a wait spins by default: about 10 us.
inline constexpr std::uint64_t defaultSpinTicks = 30000;

// Returns once the count is at least `target`, spinning for up to
// `spinTicks` and then sleeping; true when it had to sleep.
bool waitForSignal(Signal &s, int target, std::uint64_t spinTicks = defaultSpinTicks);

// Runs work(t, size) on `size` threads at once, t = 0..size-1, the calling
// thread taking t = 0, and returns when all have returned. size is at most
// `threads`: fewer when the system refuses a thread. The threads it starts
// compute in the run's floating-point environment, the caller in its own.
// work must not throw.
void runTeam(int threads, const std::function<void(int t, int size)> &work);

} // namespace zapata
