// The thirteen prompts of the dialogue and the fatal errors of a failed read.
// Kept apart from the answer reader so that the reader can be built and fuzzed
// without the record writer and the set-up.

#include "driver/dialogue.h"
#include "driver/setup.h"
#include "model/error.h"
#include "model/run.h"
#include "output/record.h"

#include <string>
#include <string_view>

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

// The console input is unit -4, the console device CONIN$.
[[noreturn]] void failRead(int number) {
  const char *what = number == 24   ? "end-of-file during read"
                     : number == 59 ? "list-directed I/O syntax error"
                                    : "input conversion error";
  throw FatalError{number, std::string(what) + ", unit " + std::to_string(consoleInputUnit) +
                               ", file CONIN$"};
}

// One prompt, then its answer line.
void ask(std::string_view prompt, float &value, std::FILE *in) {
  writeRecord(Destination::Console, {Item::txt(prompt)});
  const int outcome = readReal(in, value);
  if (outcome != 0) {
    failRead(outcome);
  }
}

} // namespace

void runDialogue(Run &run, std::FILE *in) {
  float *const answers[12] = {&run.B,   &run.H_1,  &run.dx,  &run.dz,  &run.ro_1, &run.E_1,
                              &run.v_1, &run.ro_2, &run.E_2, &run.v_2, &run.Qe,   &run.fr};
  for (int k = 0; k < 12; ++k) {
    ask(prompts[k], *answers[k], in);
  }
  // The domain and the Lame constants need only the first twelve answers; the
  // dead load is asked for last and starts from zero.
  computeDerivedConstants(run);
  run.Q0 = 0.0f;
  ask(prompts[12], run.Q0, in);
}

} // namespace zapata
