#include "threads/sleep.h"

#include <windows.h>

namespace zapata {

void sleepWhileEqual(std::atomic<int> &word, int seen) {
  // Returns at once when the word no longer holds `seen`.
  ::WaitOnAddress(&word, &seen, sizeof seen, INFINITE);
}

void wakeSleepers(std::atomic<int> &word) { ::WakeByAddressAll(&word); }

} // namespace zapata
