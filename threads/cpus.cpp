#include "threads/cpus.h"

#include "threads/cgroup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zapata {

namespace {

int affinityCpus() {
  // Room for 4096 CPUs; a mask that does not fit leaves the count to the OS.
  constexpr int maxCpus = 4096;
  cpu_set_t *set = CPU_ALLOC(maxCpus);
  if (set == nullptr) {
    return 0;
  }
  const std::size_t bytes = CPU_ALLOC_SIZE(maxCpus);
  int count = 0;
  if (::sched_getaffinity(0, bytes, set) == 0) {
    count = CPU_COUNT_S(bytes, set);
  }
  CPU_FREE(set);
  return count;
}

// The whole CPUs a quota of `quota` microseconds per `period` grants; 0 when
// there is no limit.
int quotaCpus(long long quota, long long period) {
  if (quota <= 0 || period <= 0) {
    return 0;
  }
  return static_cast<int>(std::max(1LL, quota / period));
}

// The smaller of two limits where 0 means none.
int tighter(int a, int b) { return zapata::tighter(a, b, 0); }

// The cgroup (version 2) of this process and its ancestors each may limit
// the CPU time in cpu.max ("max 100000" or "quota period").
int cgroup2Cpus(const std::string &path) {
  int limit = 0;
  std::string dir = path;
  for (;;) {
    std::ifstream in("/sys/fs/cgroup" + dir + "/cpu.max");
    std::string quota;
    long long period = 0;
    if (in >> quota >> period && quota != "max") {
      limit = tighter(limit, quotaCpus(std::atoll(quota.c_str()), period));
    }
    if (dir.empty() || dir == "/") {
      return limit;
    }
    dir.erase(dir.find_last_of('/'));
  }
}

// Version 1: the quota of the cpu controller's group (-1 when unlimited).
int cgroup1Cpus(const std::string &path) {
  long long quota = 0, period = 0;
  std::ifstream q("/sys/fs/cgroup/cpu" + path + "/cpu.cfs_quota_us");
  std::ifstream p("/sys/fs/cgroup/cpu" + path + "/cpu.cfs_period_us");
  if (q >> quota && p >> period) {
    return quotaCpus(quota, period);
  }
  return 0;
}

int cgroupCpus() {
  int limit = 0;
  for (const CgroupLine &line : readCgroupLines("/proc/self/cgroup")) {
    if (line.id == "0" && line.controllers.empty()) {
      limit = tighter(limit, cgroup2Cpus(line.path));
    } else if (line.controls("cpu")) {
      limit = tighter(limit, cgroup1Cpus(line.path));
    }
  }
  return limit;
}

// Runnable tasks of the whole system now, this thread included: the fourth
// field of /proc/loadavg, "running/total"; 0 when it cannot be read.
int runnableTasks() {
  std::FILE *f = std::fopen("/proc/loadavg", "r");
  if (f == nullptr) {
    return 0;
  }
  double a = 0, b = 0, c = 0;
  int running = 0, total = 0;
  const int n = std::fscanf(f, "%lf %lf %lf %d/%d", &a, &b, &c, &running, &total);
  std::fclose(f);
  return n == 5 ? running : 0;
}

} // namespace

int usableCpus() {
  int cpus = affinityCpus();
  if (cpus <= 0) {
    cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  return std::max(1, tighter(cpus, cgroupCpus()));
}

int idleCpus(int usable) {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  // The count of runnable tasks is a snapshot: the median of a few, a
  // millisecond apart, steadies it.
  std::vector<int> samples;
  for (int k = 0; k < 5; ++k) {
    if (k > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    samples.push_back(runnableTasks());
  }
  std::sort(samples.begin(), samples.end());
  const int others = std::max(0, samples[samples.size() / 2] - 1);
  if (online <= 0 || samples[samples.size() / 2] == 0) {
    return usable;
  }
  const long idle = online - others;
  return static_cast<int>(std::clamp<long>(idle, 1, usable));
}

int idleCpusNow() {
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  const int running = runnableTasks();
  if (online <= 0 || running == 0) {
    return 0;
  }
  // The count includes the thread that reads it.
  return static_cast<int>(std::clamp<long>(online - (running - 1), 0, online));
}

long long threadCoreWaitNs() {
  // "time on the CPU, time waiting on a run queue, time slices", in ns.
  const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) {
    return -1;
  }
  text[n] = '\0';
  unsigned long long onCpu = 0, waiting = 0;
  if (std::sscanf(text, "%llu %llu", &onCpu, &waiting) != 2) {
    return -1;
  }
  return static_cast<long long>(std::min<unsigned long long>(waiting, 1ULL << 62));
}

} // namespace zapata
