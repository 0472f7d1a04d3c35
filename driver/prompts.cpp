// The thirteen prompts of the dialogue and the fatal errors of a failed read.
// Kept apart from the answer reader so that the reader can be built and fuzzed
// without the record writer and the set-up.

#include "driver/answers.h"
#include "driver/diagnostics.h"
#include "driver/dialogue.h"
#include "driver/setup.h"
#include "driver/terminal.h"
#include "model/error.h"
#include "model/run.h"
#include "output/console.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zapata {
namespace {

// Latin-1 texts; each escape stands alone so that a following letter that is
// also a hex digit ("m\xF3" "dulo") does not join it.
constexpr std::string_view prompts[13] = {
    "Escriba el ancho de faja de carga (m):",
    "Escriba el espesor del estrato 1 (m):",
    "Escriba el delta en la direcci\xF3"
    "n x(m):",
    "Escriba el delta en la direcci\xF3"
    "n z(m):",
    "Escriba la densidad del estrato 1 (kg/m3):",
    "Escriba m\xF3"
    "dulo de elasticidad del estrato 1 (N/m2):",
    "Escriba m\xF3"
    "dulo de Poisson del estrato 1:",
    "Escriba la densidad del estrato 2 (kg/m3):",
    " Escriba m\xF3"
    "dulo de elasticidad del estrato 2 (N/m2):",
    " Escriba m\xF3"
    "dulo de Poisson del estrato 2:",
    "Escriba la fuerza excentrica u oscilante (N):",
    "Escriba la frecuencia de carga (revoluciones por segundo - Hz):",
    "Escriba la carga muerta, corresponde a la m\xE1"
    "quina y la cimentaci\xF3"
    "n(N):",
};

constexpr int endOfInput = errorEndOfFile;

// Whether the input is a directory: reading one fails at once, which the
// reader takes for the end of the input.
bool isDirectory(std::FILE *in) {
  struct stat st {};
  return ::fstat(::fileno(in), &st) == 0 && S_ISDIR(st.st_mode);
}

// What a malformed answer line is, in the user's terms.
std::string whatIsWrong(int number, const std::string &line) {
  if (number == endOfInput) {
    return "the input ended before it was answered";
  }
  return "the text read, " + quoteText(line) +
         (number == errorSyntax ? ", is not a number"
                                : ", is beyond single precision (about 3.4e38) or a logical value");
}

// The console input is unit -4, the console device CONIN$.
[[noreturn]] void failRead(int number, int answer, const std::string &line, std::FILE *in) {
  const char *what = number == endOfInput    ? "end-of-file during read"
                     : number == errorSyntax ? "list-directed I/O syntax error"
                                             : "input conversion error";
  throw FatalError{
      number, std::string(what) + ", unit " + std::to_string(consoleInputUnit) + ", file CONIN$",
      number == endOfInput && isDirectory(in)
          ? "standard input is a directory, not a file of answers (zapata < ANSWERS)"
          : describeAnswer(answer) + ": " + whatIsWrong(number, line)};
}

// "0,35" is read as 0 by the answer rules; say so while the user can still
// see the answer.
void warnDecimalComma(int answer, const std::string &line, float value) {
  const std::size_t start = line.find_first_not_of(" \t");
  const std::string item = line.substr(start, line.find_first_of(" \t/", start) - start);
  // The number meant: the digits either side of the first comma.
  const std::size_t comma = item.find(',');
  const std::size_t end = item.find_first_not_of("0123456789", comma + 1);
  const std::string meant = item.substr(0, comma) + "." + item.substr(comma + 1, end - comma - 1);
  writeWarning("decimal comma: " + describeAnswer(answer) + ": " + quoteText(item) +
               " was read as " + formatNumber(value, 9) +
               ", the number before the comma; the decimal point is a period: type " + meant);
}

// One prompt, then its answer line. At a terminal a malformed answer is said
// to be wrong and the question asked again.
void ask(int answer, float &value, std::FILE *in, bool atTerminal) {
  for (;;) {
    writeRecord(Destination::Console, {Item::txt(prompts[answer - 1])});
    std::string line;
    const int outcome = readReal(in, value, line);
    if (outcome == 0) {
      if (hasDecimalComma(line)) {
        warnDecimalComma(answer, line, value);
      }
      return;
    }
    if (outcome == endOfInput || !atTerminal) {
      failRead(outcome, answer, line, in);
    }
    writeWarning(describeAnswer(answer) + ": " + whatIsWrong(outcome, line) +
                 "; please answer again");
  }
}

} // namespace

void runDialogue(Run &run, std::FILE *in) {
  float *const answers[12] = {&run.B,   &run.H_1,  &run.dx,  &run.dz,  &run.ro_1, &run.E_1,
                              &run.v_1, &run.ro_2, &run.E_2, &run.v_2, &run.Qe,   &run.fr};
  const bool atTerminal = isTerminal(::fileno(in));
  for (int k = 0; k < 12; ++k) {
    ask(k + 1, *answers[k], in, atTerminal);
  }
  // The domain and the Lame constants need only the first twelve answers; the
  // dead load is asked for last and starts from zero.
  computeDerivedConstants(run);
  run.Q0 = 0.0f;
  ask(13, run.Q0, in, atTerminal);
}

} // namespace zapata
