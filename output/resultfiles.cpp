#include "output/resultfiles.h"

#include "output/resultfile.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zapata {

namespace {

constexpr std::string_view totalSettlementLabel = "Asentamiento total (m) = ";
constexpr std::string_view optionLabel = "Opci\xF3n de la orden: ";

void writeLabelled(ResultFile &file, std::string_view label, float value) {
  file.write({Item::txt(label), Item::num(value)});
}

} // namespace

ResultSet prepareResultFiles(const Settings &settings) {
  return ResultSet(resultNames(usesRigidFooting(settings)));
}

void writeResultFiles(const Answers &answers, const Grid &grid, const Settings &settings,
                      const Results &results, int threads, ResultSet &set) {
  set.begin();
  writeSettlementFile(answers, grid, settings, results, set);
  writeHistoryFile(answers, grid, settings, results, set);
  writePointsFile(answers, grid, settings, results, set, threads);
  if (usesRigidFooting(settings)) {
    writeFootingFile(answers, grid, settings, results, set);
  }
  set.commit();
}

void writeParameterEcho(ResultFile &file, const Answers &answers, const Grid &grid,
                        const Settings &settings) {
  writeLabelled(file, "Ancho faja de carga (m) = ", answers.B);
  writeLabelled(file, "Ancho dominio de suelo (m) = ", grid.Lx);
  writeLabelled(file, "Profundidad dominio de suelo (m) = ", grid.Lz);
  writeLabelled(file, "Espesor estrato 1 (m) = ", answers.H_1);
  writeLabelled(file, "Incrementos en X, dx (m) = ", answers.dx);
  writeLabelled(file, "Incrementos en Z, dz (m) = ", answers.dz);
  writeLabelled(file, "Incrementos en el tiempo, dt (m) = ", dt);
  writeLabelled(file, "Densidad estrato 1, ro_1 (kg/cm3) = ", answers.ro_1);
  writeLabelled(file,
                "M\xF3"
                "dulo elasticidad estrato 1, E_1 (N/m3) = ",
                answers.E_1);
  writeLabelled(file, "Coeficiente de Poisson estrato 1, v_1 = ", answers.v_1);
  writeLabelled(file, "Densidad estrato 2, ro_2 (kg/cm3) = ", answers.ro_2);
  writeLabelled(file,
                "M\xF3"
                "dulo elasticidad estrato 2, E_2 (N/m3) = ",
                answers.E_2);
  writeLabelled(file, "Coeficiente de Poisson estrato 2, v_2 = ", answers.v_2);
  writeLabelled(file, "Carga exc\xE9ntrica u oscilante, Qe (N) = ", answers.Qe);
  writeLabelled(file, "Frecuencia de oscilaci\xF3n, fr (rev/s \xF3 Hz) = ", answers.fr);
  writeLabelled(file, "Carga muerta,peso m\xE1quina y cimentaci\xF3n, Q0 (N) = ", answers.Q0);
  // What the command line changed, so that the files say how they were made;
  // a run without options writes nothing here.
  for (const std::string &option : settings.optionsGiven) {
    file.write({Item::txt(optionLabel), Item::txt(option)});
  }
}

void writeSettlementFile(const Answers &answers, const Grid &grid, const Settings &settings,
                         const Results &results, ResultSet &set) {
  const std::string name = "asentamientosDominio.txt";
  ResultFile file(name, set.temporaryFor(name));
  file.write({Item::txt("        #columna        SumaAsentamientoColumna")});
  // Column nx - 2 holds a mirrored value too, but the listing stops at nx - 3.
  for (int i = 2; i <= grid.nx - 3; ++i) {
    file.write({Item::num(results.AsentCol(i, 1)), Item::num(results.AsentCol(i, 2))});
  }
  writeParameterEcho(file, answers, grid, settings);
  file.close();
}

void writeHistoryFile(const Answers &answers, const Grid &grid, const Settings &settings,
                      const Results &results, ResultSet &set) {
  const std::string name = "acelero2.txt";
  ResultFile file(name, set.temporaryFor(name));
  file.write({Item::txt("        nt        Sz(nD,1)       Vx(nD,1)         Vz(nD,1)           "
                        "Sz(nD,41)        Asentamiento(nD,41)")});
  // Every twentieth step, from row 1 (all zeros) to the step being run.
  const int last = results.nt < settings.ntTotal ? results.nt : settings.ntTotal;
  for (int n = 1; n <= last; n += historyRowsApart) {
    file.write({Item::num(results.Hist(n, 1)), Item::num(results.Hist(n, 2)),
                Item::num(results.Hist(n, 3)), Item::num(results.Hist(n, 4)),
                Item::num(results.Hist(n, 5)), Item::num(results.Hist(n, 6))});
  }
  writeLabelled(file, totalSettlementLabel, results.AsentTotal);
  file.write({Item::txt("M\xE1ximo de Szsig  "), Item::num(results.maxSzsig), Item::txt(" Szsig ("),
              Item::num(results.iSzsig), Item::txt(","), Item::num(results.jSzsig),
              Item::txt(")")});
  file.write({Item::txt("M\xE1ximo de Vsig  "), Item::num(results.maxVsig), Item::txt(" Vsig ("),
              Item::num(results.iVsig), Item::txt(","), Item::num(results.jVsig), Item::txt(")")});
  writeParameterEcho(file, answers, grid, settings);
  file.close();
}

void writePointsFile(const Answers &answers, const Grid &grid, const Settings &settings,
                     const Results &results, ResultSet &set, int threads) {
  const std::string name = "puntosModelar.txt";
  ResultFile file(name, set.temporaryFor(name));
  file.write({Item::txt("        X        Z       Sz")});
  file.writeRecords(results.nPts - 1, threads,
                    [&results](std::int64_t n, std::vector<Item> &items) {
                      const int p = static_cast<int>(n) + 1;
                      items = {Item::num(results.Pts(p, 1)), Item::num(results.Pts(p, 2)),
                               Item::num(results.Pts(p, 3))};
                    });
  writeLabelled(file, totalSettlementLabel, results.AsentTotal);
  writeParameterEcho(file, answers, grid, settings);
  file.close();
}

void writeFootingFile(const Answers &answers, const Grid &grid, const Settings &settings,
                      const Results &results, ResultSet &set) {
  const std::string name = "zapataRigida.txt";
  ResultFile file(name, set.temporaryFor(name));
  // The titles end where their columns end, 15 characters apart.
  file.write({Item::txt("        nt     Desplazamiento      Velocidad       Reacci\xF3n         "
                        "Fuerza")});
  const bool motions = recordsBlockMotions(settings);
  if (motions) {
    // A record of thirteen reals takes three lines of five, five and three;
    // the titles of each line end where its columns end.
    file.write({Item::txt("DesplazamientoX    VelocidadX      Reacci\xF3nX        FuerzaX     "
                          "      Giro")});
    file.write({Item::txt(" VelocidadGiro   MomentoSuelo        Momento")});
  }
  const int last = results.nt < settings.ntTotal ? results.nt : settings.ntTotal;
  const Field &f = results.FootingRecords;
  for (int n = 1, r = 1; n <= last && r <= f.n1; n += footingRecordsApart, ++r) {
    if (!motions) {
      file.write({Item::num(static_cast<float>(n)), Item::num(f(r, 1)), Item::num(f(r, 2)),
                  Item::num(f(r, 3)), Item::num(f(r, 4))});
      continue;
    }
    file.write({Item::num(static_cast<float>(n)), Item::num(f(r, 1)), Item::num(f(r, 2)),
                Item::num(f(r, 3)), Item::num(f(r, 4)), Item::num(f(r, 5)), Item::num(f(r, 6)),
                Item::num(f(r, 7)), Item::num(f(r, 8)), Item::num(f(r, 9)), Item::num(f(r, 10)),
                Item::num(f(r, 11)), Item::num(f(r, 12))});
  }
  writeLabelled(file, "Masa del bloque (kg/m) = ", settings.mass);
  writeLabelled(file, "Ancho del bloque (m) = ", loadedWidth(answers, grid));
  if (motions) {
    writeLabelled(file, "Inercia del bloque (kg m) = ", settings.inertia);
    writeLabelled(file, "Altura del centro de gravedad (m) = ", settings.height);
  }
  writeParameterEcho(file, answers, grid, settings);
  file.close();
}

} // namespace zapata
