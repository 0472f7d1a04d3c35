#include "driver/program.h"

#include "driver/analysis.h"
#include "driver/options.h"
#include "driver/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace zapata {

int runProgram(int argc, char **argv) {
  prepareStandardStreams();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine commandLine = parseCommandLine(arguments);
  if (commandLine.command != Command::Analyse) {
    return runCommand(commandLine);
  }
  Options options = commandLine.options;
  readThreadsVariable(options, std::getenv("OMP_NUM_THREADS"));
  return runAnalysis(stdin, options);
}

} // namespace zapata
