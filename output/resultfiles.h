#pragma once
// The parameter echo and the three result files.

#include "model/run.h"

namespace zapata {

// The sixteen parameter records that close every result file, then one
// record for each command-line option the run was given.
void writeParameterEcho(const Run &run);

void writeSettlementFile(const Run &run); // asentamientosDominio.txt
void writeHistoryFile(const Run &run);    // acelero2.txt
// puntosModelar.txt, its point records laid out on up to `threads` threads.
void writePointsFile(const Run &run, int threads = 1);

// The three files in their order, while the run holds a lock on the working
// directory: a second run in the same directory waits there, saying so on
// standard error, until the first has written its three.
void writeResultFiles(const Run &run, int threads);

} // namespace zapata
