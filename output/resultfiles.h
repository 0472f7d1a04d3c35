#pragma once
// The parameter echo and the result files.

#include "model/run.h"
#include "output/resultfile.h"
#include "output/resultset.h"

namespace zapata {

// The sixteen parameter records that close every result file, then one
// record for each command-line option the run was given.
void writeParameterEcho(ResultFile &file, const Answers &answers, const Grid &grid,
                        const Settings &settings);

// Each to its temporary of the set.
void writeSettlementFile(const Answers &answers, const Grid &grid, const Settings &settings,
                         const Results &results, ResultSet &set); // asentamientosDominio.txt
void writeHistoryFile(const Answers &answers, const Grid &grid, const Settings &settings,
                      const Results &results, ResultSet &set); // acelero2.txt
// puntosModelar.txt, its point records laid out on up to `threads` threads.
void writePointsFile(const Answers &answers, const Grid &grid, const Settings &settings,
                     const Results &results, ResultSet &set, int threads = 1);
// zapataRigida.txt, with the rigid footing: the block's motion every
// twentieth step, its mass and width.
void writeFootingFile(const Answers &answers, const Grid &grid, const Settings &settings,
                      const Results &results, ResultSet &set);

// The set of a run made before its steps: resultNames() of its footing.
ResultSet prepareResultFiles(const Settings &settings);

// The three files in their order (and zapataRigida.txt after them with the
// rigid footing), then the set renamed into place, while the run holds a
// lock on the working directory: a second run in the same directory waits
// there, saying so on standard error, until the first has replaced its set.
void writeResultFiles(const Answers &answers, const Grid &grid, const Settings &settings,
                      const Results &results, int threads, ResultSet &set);

} // namespace zapata
