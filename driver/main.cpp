// zapata: dynamic analysis of a strip footing on two elastic strata.
// The program takes no arguments; the thirteen answers come from standard input.

#include "driver/analysis.h"

#include <cstdio>

int main() { return zapata::runAnalysis(stdin); }
