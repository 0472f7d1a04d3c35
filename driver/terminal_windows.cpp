#include "driver/terminal.h"

#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace zapata {

namespace {

// The console's output code page before the run set it to UTF-8; 0 when the
// run left it alone.
UINT codePageBefore = 0;

void restoreCodePage() {
  if (codePageBefore != 0) {
    ::SetConsoleOutputCP(codePageBefore);
  }
}

BOOL WINAPI restoreOnBreak(DWORD) {
  restoreCodePage();
  // The break goes on to end the process as before.
  return FALSE;
}

} // namespace

void prepareStandardStreams() {
  // Every file opened from now on carries bytes as they are, and so do the
  // standard streams: a console's input keeps its text mode, where Enter
  // gives one line end and Ctrl+Z at the start of a line ends the input.
  _fmode = _O_BINARY;
  if (!isTerminal(0)) {
    ::_setmode(0, _O_BINARY);
  }
  ::_setmode(1, _O_BINARY);
  ::_setmode(2, _O_BINARY);
  // Standard error's console too: the summary at the end of a run is Spanish.
  if (isTerminal(1) || isTerminal(2)) {
    const UINT before = ::GetConsoleOutputCP();
    if (before != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8) != 0) {
      codePageBefore = before;
      std::atexit(restoreCodePage);
      ::SetConsoleCtrlHandler(restoreOnBreak, TRUE);
    }
  }
}

bool terminalIsUtf8(int fd) { return isTerminal(fd) && ::GetConsoleOutputCP() == CP_UTF8; }

bool consoleIsUtf8Terminal() { return terminalIsUtf8(1); }

} // namespace zapata
