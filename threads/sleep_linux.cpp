#include "threads/sleep.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zapata {

namespace {

int *futexWord(std::atomic<int> &a) { return reinterpret_cast<int *>(&a); }

} // namespace

void sleepWhileEqual(std::atomic<int> &word, int seen) {
  // Returns at once when the word no longer holds `seen`.
  ::syscall(SYS_futex, futexWord(word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void wakeSleepers(std::atomic<int> &word) {
  ::syscall(SYS_futex, futexWord(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace zapata
