#include "threads/cgroup.h"

#include <fstream>

namespace zapata {

std::vector<CgroupLine> readCgroupLines(const std::string &file) {
  std::vector<CgroupLine> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
      continue;
    }
    lines.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                     line.substr(second + 1)});
  }
  return lines;
}

} // namespace zapata
