#pragma once
// The kernel's wait on an address, under the one kind of wait of team.h.

#include <atomic>

namespace zapata {

// Sleeps while `word` still holds `seen`; may return early, so the caller
// looks again.
void sleepWhileEqual(std::atomic<int> &word, int seen);

// Wakes every thread asleep on `word`.
void wakeSleepers(std::atomic<int> &word);

} // namespace zapata
