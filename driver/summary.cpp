#include "driver/summary.h"

#include "driver/diagnostics.h"
#include "driver/terminal.h"
#include "output/console.h"
#include "output/resultset.h"

namespace zapata {
namespace {

// "4.161e-05 m/s en (13, 1), x = 12 m, z = 0 m": a maximum of the scan and
// the grid point (i, j), which lies at x = (i - 1) dx, z = (j - 1) dz. A
// maximum is only ever taken by a positive value: with none the point is
// (0, 0) and there is no place to give.
std::string maximumText(float value, const char *unit, int i, int j, const Answers &answers) {
  if (i < 1 || j < 1) {
    return "ning\xFAn valor positivo";
  }
  const float x = static_cast<float>(i - 1) * answers.dx;
  const float z = static_cast<float>(j - 1) * answers.dz;
  return formatNumber(value, 4) + " " + unit + " en (" + std::to_string(i) + ", " +
         std::to_string(j) + "), x = " + formatNumber(x, 4) + " m, z = " + formatNumber(z, 4) +
         " m";
}

} // namespace

std::vector<SummaryLine> summaryLines(const Answers &answers, const Settings &settings,
                                      const Results &results, double elapsedSeconds,
                                      const Options &options) {
  std::vector<SummaryLine> lines;
  lines.push_back({"zapata: " + std::to_string(settings.ntTotal) + " pasos en " +
                       formatFixed(elapsedSeconds, 1) + " s",
                   ""});
  lines.push_back({"  Asentamiento total: " + formatNumber(results.AsentTotal, 4) + " m", ""});
  lines.push_back({"  M\xE1ximo de Vsig: " +
                       maximumText(results.maxVsig, "m/s", results.iVsig, results.jVsig, answers),
                   ""});
  lines.push_back({"  M\xE1ximo de Szsig: " + maximumText(results.maxSzsig, "N/m2", results.iSzsig,
                                                          results.jSzsig, answers),
                   ""});
  if (options.outputDir.empty()) {
    lines.push_back({"  Archivos escritos:", ""});
  } else {
    lines.push_back({"  Archivos escritos en el directorio ", options.outputDir});
  }
  std::string files = "   ";
  for (const std::string &name : resultNames(usesRigidFooting(settings))) {
    files += (files.size() == 3 ? " " : ", ") + name;
  }
  lines.push_back({files, ""});
  if (options.consoleDropped) {
    lines.push_back({"  Registros de la consola descartados (--console=none)", ""});
  } else if (!options.consoleFile.empty()) {
    lines.push_back({"  Registros de la consola en ", options.consoleFile});
  }
  return lines;
}

void writeSummary(int fd, const std::vector<SummaryLine> &lines) {
  const bool utf8 = terminalIsUtf8(fd);
  std::string text;
  for (const SummaryLine &line : lines) {
    if (utf8) {
      appendUtf8(text, line.text);
    } else {
      text += line.text;
    }
    text += line.name;
    text += fd == 1 ? "\r\n" : "\n";
  }
  writeAll(fd, text);
}

} // namespace zapata
