#pragma once
// The control groups of this process as the kernel lists them, for the
// readers of their limits (the CPUs, threads/cpus.cpp; the memory,
// driver/memory.cpp), and the one rule that combines two limits.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace zapata {

// One line "id:controllers:path" of /proc/self/cgroup. Version 2 lists id 0
// with no controllers; version 1 one line per hierarchy with its controllers
// separated by commas.
struct CgroupLine {
  std::string id, controllers, path;
  // Whether `name` is one of the line's controllers.
  bool controls(std::string_view name) const {
    std::string_view rest = controllers;
    for (;;) {
      const std::size_t comma = rest.find(',');
      if (rest.substr(0, comma) == name) {
        return true;
      }
      if (comma == std::string_view::npos) {
        return false;
      }
      rest.remove_prefix(comma + 1);
    }
  }
};

// The well-formed lines of the given file (/proc/self/cgroup, or its copy
// under a test's root); none when it cannot be read.
std::vector<CgroupLine> readCgroupLines(const std::string &file);

// The smaller of two limits where `none` means no limit.
template <class T> T tighter(T a, T b, T none) {
  return a == none ? b : b == none ? a : std::min(a, b);
}

} // namespace zapata
