#pragma once
// What the machine offers the solver's threads when a run starts.

namespace zapata {

// The CPUs this process may run on: those of its affinity mask, no more than
// its cgroup's CPU quota allows (rounded down, at least 1).
int usableCpus();

// Of `usable` CPUs, those not taken by other runnable tasks of the system at
// this moment (at least 1).
int idleCpus(int usable);

// The same from one look at the system, for a running team to check now and
// then: idle CPUs of all that are online, 0 when it cannot tell.
int idleCpusNow();

// The nanoseconds the calling thread has spent so far runnable but waiting
// for a core, as the kernel counts them; -1 when the kernel does not tell.
long long threadCoreWaitNs();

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
