// zapata: dynamic analysis of a strip footing on two elastic strata.
// With no arguments the thirteen answers come from standard input; the
// options are listed by --help.

#include "driver/program.h"

int main(int argc, char **argv) { return zapata::runProgram(argc, argv); }
