#include "output/descriptor.h"

#include <cstdint>
#include <io.h>
#include <windows.h>

namespace zapata {

bool isTerminal(int fd) {
  const intptr_t handle = ::_get_osfhandle(fd);
  DWORD mode = 0;
  return handle != -1 && ::GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

} // namespace zapata
