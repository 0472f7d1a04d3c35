/*
 * Answers the terminal questions through isatty and the locale variables; the streams need no
 * preparation here.
 */
#include "driver/terminal.h"

#include <cstdlib>
#include <unistd.h>

namespace zapata {

void prepareStandardStreams() {}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

bool consoleIsUtf8Terminal() {
  return isTerminal(1) &&
         localeIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

} // namespace zapata
