// zapata with one injected fault, for the tests of the result set: the
// environment variable ZAPATA_FAULT=ACTION:POINT:NAME makes the operation
// POINT (open, write, sync or rename) on the result file NAME fail as on a
// full disk (ACTION fail) or ends the process there at once, as SIGKILL
// would (ACTION kill). Built only with the tests; zapata itself reads no
// such variable.

#include "driver/program.h"
#include "output/faults.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::string action, point, file;

bool injected(zapata::FaultPoint at, std::string_view name) {
  static const char *const points[] = {"open", "write", "sync", "rename"};
  if (name != file || point != points[static_cast<int>(at)]) {
    return false;
  }
  if (action == "kill") {
#ifdef _WIN32
    ::TerminateProcess(::GetCurrentProcess(), 128 + 9);
#else
    std::raise(SIGKILL);
#endif
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (const char *fault = std::getenv("ZAPATA_FAULT"); fault != nullptr) {
    const std::string text = fault;
    const std::size_t a = text.find(':'), b = text.find(':', a + 1);
    if (a != std::string::npos && b != std::string::npos) {
      action = text.substr(0, a);
      point = text.substr(a + 1, b - a - 1);
      file = text.substr(b + 1);
      zapata::faultHook = injected;
    }
  }
  return zapata::runProgram(argc, argv);
}
