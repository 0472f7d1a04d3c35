#pragma once
// The team size policy: how many of a team's threads sweep the next segment
// of steps, from how long they waited for cores (threads/cpus.h measures it).

namespace zapata {

// How many threads should sweep the next segment of steps. `active` swept
// the last one, of the `size` the team has; on average `waiting` of them
// waited for a core meanwhile, and `idle` CPUs are idle now (0: unknown).
// Threads that wait for cores stall their neighbours, so the team gives up
// as many threads as waited; it takes one back once `calm` (counted here)
// reaches calmToGrow(active) segments with next to no waiting and two CPUs
// are idle. Smaller teams grow back sooner, so that analyses sharing a
// machine end up with about the same number of threads.
int resizeTeam(int active, int size, double waiting, int idle, int &calm);

// The calm segments after which a team of `active` threads takes one back.
int calmToGrow(int active);

} // namespace zapata
