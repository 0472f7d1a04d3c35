#include "output/descriptor.h"

#include <unistd.h>

namespace zapata {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

} // namespace zapata
