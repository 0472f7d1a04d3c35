#include "driver/terminal.h"

#include <cstdlib>

namespace zapata {

void prepareStandardStreams() {}

bool terminalIsUtf8(int fd) {
  return isTerminal(fd) &&
         localeIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

bool consoleIsUtf8Terminal() { return terminalIsUtf8(1); }

} // namespace zapata
