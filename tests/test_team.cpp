// The threads of an analysis (threads/team.h): a team computes in the
// analysis's floating-point environment on every thread, each thread knows
// the team's size, and a failure on any thread comes back to the caller once
// every thread has returned.

#include "model/fpenv.h"
#include "threads/team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>
#include <xmmintrin.h>

namespace zapata::testing_support {
namespace {

TEST(Team, EveryThreadComputesInTheEnvironmentAndKnowsTheSize) {
  // The caller's own environment left as a fresh thread has it (no flush to
  // zero): the team must set it on every thread, the caller's included.
  const unsigned int saved = _mm_getcsr();
  setFloatingPointEnvironment();
  const unsigned int wanted = _mm_getcsr();
  for (int threads : {1, 2, 4, 7}) {
    SCOPED_TRACE(threads);
    _mm_setcsr(0x1F80u);
    std::vector<unsigned int> csr(static_cast<std::size_t>(threads), 0u);
    std::vector<int> sizes(static_cast<std::size_t>(threads), 0);
    runTeam(threads, [&](int t, int size) {
      csr[static_cast<std::size_t>(t)] = _mm_getcsr();
      sizes[static_cast<std::size_t>(t)] = size;
    });
    const int size = sizes[0];
    ASSERT_GE(size, 1);
    ASSERT_LE(size, threads);
    for (int t = 0; t < size; ++t) {
      EXPECT_EQ(csr[static_cast<std::size_t>(t)], wanted) << "thread " << t;
      EXPECT_EQ(sizes[static_cast<std::size_t>(t)], size) << "thread " << t;
    }
  }
  _mm_setcsr(saved);
}

TEST(Team, FailureOnAnyThreadComesBackOnceAllHaveReturned) {
  // One thread throws, the caller's or a worker's; nobody waits for it. The
  // failure reaches the caller only once every other thread has finished.
  for (int failing : {0, 1, 3}) {
    SCOPED_TRACE(failing);
    std::atomic<int> finished{0}, teamSize{0};
    std::string caught;
    try {
      runTeam(4, [&](int t, int size) {
        teamSize.store(size);
        if (t == failing % size) {
          throw std::runtime_error("thread " + std::to_string(t));
        }
        finished.fetch_add(1);
      });
    } catch (const std::runtime_error &e) {
      caught = e.what();
    }
    EXPECT_EQ(caught, "thread " + std::to_string(failing % teamSize.load()));
    EXPECT_EQ(finished.load(), teamSize.load() - 1);
  }
}

TEST(Team, WaitEndsOnceTheCountIsRaised) {
  // A count raised step by step by one thread and awaited by others, who
  // spin not at all (so they sleep) or briefly: every wait ends with the
  // count at least at its target, and sees what was written before.
  for (std::uint64_t spin : {std::uint64_t{0}, defaultSpinTicks}) {
    Signal s;
    std::vector<int> data(1000, 0);
    std::atomic<int> wrong{0};
    runTeam(3, [&](int t, int size) {
      if (t == 0) {
        for (int k = 1; k <= 1000; ++k) {
          data[static_cast<std::size_t>(k - 1)] = k;
          raiseSignal(s, k);
        }
        return;
      }
      for (int k = t; k <= 1000; k += size) {
        waitForSignal(s, k, spin);
        if (data[static_cast<std::size_t>(k - 1)] != k) {
          wrong.fetch_add(1);
        }
      }
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(s.value.load(), 1000);
  }
}

} // namespace
} // namespace zapata::testing_support
