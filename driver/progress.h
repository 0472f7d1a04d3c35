#pragma once
// The progress of a run for a person at a terminal whose console goes to a
// file: one line on standard error that updates itself a few times a second
// during the time loop and is cleared at its end (driver/summary.h follows).

#include "model/run.h"
#include "model/steps.h"

#include <chrono>
#include <string>

namespace zapata {

// "zapata: 42% step 42000 of 100001, 0:12 elapsed, 0:17 left"
std::string progressText(int nt, int ntTotal, double elapsedSeconds);

class TerminalProgress {
public:
  // Shows the progress of run on the file descriptor fd.
  TerminalProgress(int fd, const Run &run);
  // Step nt is done; looks at the clock only now and then.
  void stepDone(int nt);
  // Erases the line, if one is shown.
  void clear();

private:
  using Clock = std::chrono::steady_clock;
  int fd;
  int ntTotal;
  Clock::time_point start;
  Clock::time_point shownAt;
  bool shown = false;
};

// The observer of a run's time loop: each step's progress record to the
// console, and the step to the display of the progress when there is one.
class ConsoleProgress final : public StepObserver {
public:
  explicit ConsoleProgress(TerminalProgress *terminal) : terminal(terminal) {}
  void stepDone(const StepSample &sample) override;

private:
  TerminalProgress *terminal;
};

} // namespace zapata
