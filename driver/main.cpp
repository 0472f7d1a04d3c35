// zapata: dynamic analysis of a strip footing on two elastic strata.
// With no arguments the thirteen answers come from standard input; the
// options are listed by --help.

#include "driver/analysis.h"
#include "driver/options.h"
#include "driver/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

int main(int argc, char **argv) {
  zapata::prepareStandardStreams();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const zapata::CommandLine commandLine = zapata::parseCommandLine(arguments);
  if (commandLine.command != zapata::Command::Analyse) {
    return zapata::runCommand(commandLine);
  }
  zapata::Options options = commandLine.options;
  zapata::readThreadsVariable(options, std::getenv("OMP_NUM_THREADS"));
  return zapata::runAnalysis(stdin, options);
}
