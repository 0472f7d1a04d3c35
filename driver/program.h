#pragma once
// The program's entry: the command line, then the command it names or the
// analysis. main() is this and nothing else, so that a test build of the
// program (tests/faults/zapata_faults.cpp) runs the same.

namespace zapata {

int runProgram(int argc, char **argv);

} // namespace zapata
