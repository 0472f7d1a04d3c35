#pragma once
// The machine's probes: what it offers the solver's threads when a run
// starts, and how busy its cores are while it runs.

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

} // namespace zapata
