#pragma once
// What the standard streams are connected to, for the behaviour meant for a
// person at a terminal.

#include "output/descriptor.h"

namespace zapata {

// Readies the standard streams before anything is read or written: on
// Windows they carry bytes as they are (the program writes its own CR LF), and
// a console shows the Latin-1 texts as a UTF-8 terminal does.
void prepareStandardStreams();

// Standard error is a terminal and the console records do not go to one:
// standard output is not a terminal, or the records go elsewhere
// (consoleOnStdout false, --console); a progress line on the terminal shows
// the run.
bool progressWanted(bool consoleOnStdout = true);

// Whether the locale named by the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty has the character set UTF-8 ("C.UTF-8", "es_CO.utf8").
// Read from the names, so that a UTF-8 terminal is recognised even where
// that locale is not installed.
bool localeIsUtf8(const char *lcAll, const char *lcCtype, const char *lang);

// Standard output is a terminal whose locale uses UTF-8 (on Windows, a
// console set to UTF-8 by prepareStandardStreams): the Latin-1 texts of the
// console are shown in UTF-8.
bool consoleIsUtf8Terminal();

// The descriptor is a terminal that shows UTF-8, as consoleIsUtf8Terminal
// says of standard output.
bool terminalIsUtf8(int fd);

} // namespace zapata
