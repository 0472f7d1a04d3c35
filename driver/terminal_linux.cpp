#include "driver/terminal.h"

#include <cstdlib>

namespace zapata {

void prepareStandardStreams() {}

bool consoleIsUtf8Terminal() {
  return isTerminal(1) &&
         localeIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

} // namespace zapata
