// What a Windows machine offers the solver's threads. Windows keeps no load
// average and no count of a thread's time waiting for a core: the team is as
// large as the affinity mask and the grid allow, and keeps its size.
#include "threads/cpus.h"

#include <algorithm>
#include <bit>
#include <thread>
#include <windows.h>

namespace zapata {

int usableCpus() {
  DWORD_PTR process = 0, system = 0;
  int cpus = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0) {
    cpus = std::popcount(static_cast<unsigned long long>(process));
  }
  if (cpus <= 0) {
    cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  return cpus;
}

int idleCpus(int usable) { return std::max(1, usable); }

int idleCpusNow() { return 0; }

long long threadCoreWaitNs() { return -1; }

} // namespace zapata
