#include "driver/analysis.h"

#include "driver/dialogue.h"
#include "driver/setup.h"
#include "model/error.h"
#include "model/run.h"
#include "output/record.h"
#include "solver/timeloop.h"

#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <xmmintrin.h>

namespace zapata {

void setFloatingPointEnvironment() {
  // MXCSR: all six exceptions masked (bits 7-12), round to nearest (bits
  // 13-14 clear), flush-to-zero of results on (bit 15), denormal operands read
  // as they are (DAZ, bit 6, clear).
  constexpr unsigned int allMasks = 0x1F80u;
  constexpr unsigned int flushToZero = 0x8000u;
  _mm_setcsr(allMasks | flushToZero);
}

namespace {

constexpr std::string_view blankLine =
    "                                                                        ";
constexpr std::string_view banner[6] = {
    blankLine,
    "Tessaryne                                                               ",
    "Trabajo de grado para optar titulo de maestr\xED"
    "a Ingenieria Civil         ",
    "Quorvane                                                                ",
    blankLine,
    blankLine,
};

constexpr bool bannerLinesAre72() {
  for (std::string_view line : banner) {
    if (line.size() != 72) {
      return false;
    }
  }
  return true;
}
static_assert(bannerLinesAre72());

void writeBanner() {
  for (std::string_view line : banner) {
    writeRecord(Destination::Console, {Item::txt(line)});
  }
}

void reportFatal(const FatalError &error) {
  abandonResultFile();
  std::string line = "zapata: severe (" + std::to_string(error.number) + "): " + error.text + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(2, rest.data(), rest.size());
    if (n <= 0) {
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

} // namespace

int runAnalysis(std::FILE *in, const Options &options) {
  setFloatingPointEnvironment();
  // The fields of a fine grid run to gigabytes: the record lives on the heap.
  auto run = std::make_unique<Run>();
  run->ntTotal = options.steps;
  run->boundary = options.boundary;
  run->pmlCells = options.pmlCells;
  try {
    writeBanner();
    runDialogue(*run, in);
    setUpModel(*run);
    runTimeLoop(*run);
  } catch (const FatalError &error) {
    reportFatal(error);
    return error.number;
  }
  return 0;
}

} // namespace zapata
