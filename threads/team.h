#pragma once
// The threads of an analysis and how they wait for one another, for the
// solver's time loop and the record writer alike.
//
// One kind of wait: a count raised by one thread and awaited by others. A
// thread that waits spins only briefly and then sleeps in the kernel until the
// count it waits for is raised. On a machine with a core for every thread the
// wait ends while it spins; where threads outnumber the cores, the waiting
// thread gives its core to the one it waits for instead of burning the time
// slice that thread needs to catch up.
//
// One kind of team: threads started together, each knowing the team's size
// before it begins, each computing in the analysis's floating-point
// environment, and a failure on any of them carried back to the thread that
// waits for the team to end.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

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

// Threads that run work(t, size) beside the thread that makes the team,
// t = 0..size-1: `threads` of them, fewer when the system refuses a thread
// (size 0: none could start). They begin once all have started. An exception
// out of work ends that thread; join() waits for every thread and rethrows the
// first such exception. A thread that throws must leave no other thread
// waiting for it: work that hands data between threads catches its own
// failures and releases its partners before it lets them go.
class Team {
public:
  Team(int threads, std::function<void(int t, int size)> work);
  // Joins the threads still running; a failure not collected by join() is
  // dropped.
  ~Team();
  Team(const Team &) = delete;
  Team &operator=(const Team &) = delete;

  int size() const { return started; }
  // Waits for every thread of the team; rethrows the first failure.
  void join();

private:
  std::function<void(int, int)> work;
  std::vector<std::thread> threads;
  Signal gate;
  int started = 0;
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
};

// Runs work(t, size) on `size` threads at once, t = 0..size-1, the calling
// thread taking t = 0, and returns when all have returned. size is at most
// `threads`: fewer when the system refuses a thread. Every thread computes in
// the analysis's floating-point environment. A failure on any thread is
// rethrown here once all have returned (the first, the caller's before the
// others'), under the rule of Team.
void runTeam(int threads, const std::function<void(int t, int size)> &work);

} // namespace zapata
