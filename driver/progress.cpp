#include "driver/progress.h"

#include "driver/diagnostics.h"
#include "output/console.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zapata {
namespace {

// Steps between two looks at the clock: a step of the smallest grid takes
// microseconds, so the clock is read a few hundred times a second at most.
constexpr int stepsBetweenLooks = 256;
// The line changes at most this often.
constexpr auto updateInterval = std::chrono::milliseconds(250);

// "0:07", "12:34", "1:02:03"
std::string clockTime(double seconds) {
  // The bounds keep llround in range and the text within its 32 characters, even for an infinite
  // estimate; fmax turns NaN into 0.
  const long long s = std::llround(std::fmin(std::fmax(seconds, 0.0), 3.6e8));
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

// Carriage return, and erase to the end of the line.
constexpr const char *eraseLine = "\r\x1b[K";

} // namespace

std::string progressText(int nt, int ntTotal, double elapsedSeconds) {
  // Widened first, since nt * 100 would overflow an int above some 21 million steps. The time left
  // assumes a constant pace: step 25600 of 100001 after 10 s gives 25% and 0:29 left. nt must not
  // be 0.
  const std::int64_t percent = static_cast<std::int64_t>(nt) * 100 / ntTotal;
  const double left = elapsedSeconds * (ntTotal - nt) / nt;
  return "zapata: " + std::to_string(percent) + "% step " + std::to_string(nt) + " of " +
         std::to_string(ntTotal) + ", " + clockTime(elapsedSeconds) + " elapsed, " +
         clockTime(left) + " left";
}

// shownAt starts at start, so a run shorter than the update interval draws no line. start has to
// be declared before shownAt, because members are initialised in that order.
TerminalProgress::TerminalProgress(int fd, const Run &run)
    : fd(fd), ntTotal(run.ntTotal), start(Clock::now()), shownAt(start) {}

void TerminalProgress::stepDone(int nt) {
  if (nt % stepsBetweenLooks != 0) {
    return;
  }
  const Clock::time_point now = Clock::now();
  if (now - shownAt < updateInterval) {
    return;
  }
  shownAt = now;
  shown = true;
  const double elapsed = std::chrono::duration<double>(now - start).count();
  std::string line = "\r";
  line += progressText(nt, ntTotal, elapsed);
  line += "\x1b[K";
  writeAll(fd, line);
}

void TerminalProgress::clear() {
  if (shown) {
    writeAll(fd, eraseLine);
    shown = false;
  }
}

void ConsoleProgress::stepDone(const StepSample &s) {
  writeRecord(Destination::Console, {Item::num(s.nt), Item::num(s.SzD), Item::num(s.Vx),
                                     Item::num(s.Vz), Item::num(s.Sz41), Item::num(s.dS)});
  if (terminal != nullptr) {
    terminal->stepDone(s.nt);
  }
}

} // namespace zapata
