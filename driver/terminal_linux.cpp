#include "driver/terminal.h"

#include <cstdlib>
#include <unistd.h>

namespace zapata {

void prepareStandardStreams() {}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

bool terminalIsUtf8(int fd) {
  return isTerminal(fd) &&
         localeIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

bool consoleIsUtf8Terminal() { return terminalIsUtf8(1); }

} // namespace zapata
