#pragma once
// What the standard streams are connected to, for the behaviour meant for a
// person at a terminal.

namespace zapata {

// Standard error is a terminal and standard output is not: the console goes
// to a file, and a progress line on the terminal shows the run.
bool progressWanted();

// Standard output is a terminal whose locale (LC_ALL, LC_CTYPE, LANG) uses
// UTF-8: the Latin-1 texts of the console are shown in UTF-8.
bool consoleIsUtf8Terminal();

} // namespace zapata
