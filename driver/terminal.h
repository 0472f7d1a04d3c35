#pragma once
// What the standard streams are connected to, for the behaviour meant for a
// person at a terminal.

#include "output/descriptor.h"

namespace zapata {

// Readies the standard streams before anything is read or written: on
// Windows they carry bytes as they are (the program writes its own CR LF), and
// a console shows the Latin-1 texts as a UTF-8 terminal does.
void prepareStandardStreams();

// Standard error is a terminal and standard output is not: the console goes
// to a file, and a progress line on the terminal shows the run.
bool progressWanted();

// Whether the locale named by the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty has the character set UTF-8 ("C.UTF-8", "es_CO.utf8").
// Read from the names, so that a UTF-8 terminal is recognised even where
// that locale is not installed.
bool localeIsUtf8(const char *lcAll, const char *lcCtype, const char *lang);

// Standard output is a terminal whose locale uses UTF-8 (on Windows, a
// console set to UTF-8 by prepareStandardStreams): the Latin-1 texts of the
// console are shown in UTF-8.
bool consoleIsUtf8Terminal();

} // namespace zapata
