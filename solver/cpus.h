#pragma once
// What the machine offers the solver's threads when a run starts.

namespace zapata {

// The CPUs this process may run on: those of its affinity mask, no more than
// its cgroup's CPU quota allows (rounded down, at least 1).
int usableCpus();

// Of `usable` CPUs, those not taken by other runnable tasks of the system at
// this moment (at least 1).
int idleCpus(int usable);

} // namespace zapata
