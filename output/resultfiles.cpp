#include "output/resultfiles.h"

#include "output/dirlock.h"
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

void writeResultFiles(const Run &run, int threads) {
  const DirectoryLock lock;
  writeSettlementFile(run);
  writeHistoryFile(run);
  writePointsFile(run, threads);
  if (usesRigidFooting(run)) {
    writeFootingFile(run);
  }
}

void writeParameterEcho(ResultFile &file, const Run &run) {
  writeLabelled(file, "Ancho faja de carga (m) = ", run.B);
  writeLabelled(file, "Ancho dominio de suelo (m) = ", run.Lx);
  writeLabelled(file, "Profundidad dominio de suelo (m) = ", run.Lz);
  writeLabelled(file, "Espesor estrato 1 (m) = ", run.H_1);
  writeLabelled(file, "Incrementos en X, dx (m) = ", run.dx);
  writeLabelled(file, "Incrementos en Z, dz (m) = ", run.dz);
  writeLabelled(file, "Incrementos en el tiempo, dt (m) = ", dt);
  writeLabelled(file, "Densidad estrato 1, ro_1 (kg/cm3) = ", run.ro_1);
  writeLabelled(file,
                "M\xF3"
                "dulo elasticidad estrato 1, E_1 (N/m3) = ",
                run.E_1);
  writeLabelled(file, "Coeficiente de Poisson estrato 1, v_1 = ", run.v_1);
  writeLabelled(file, "Densidad estrato 2, ro_2 (kg/cm3) = ", run.ro_2);
  writeLabelled(file,
                "M\xF3"
                "dulo elasticidad estrato 2, E_2 (N/m3) = ",
                run.E_2);
  writeLabelled(file, "Coeficiente de Poisson estrato 2, v_2 = ", run.v_2);
  writeLabelled(file, "Carga exc\xE9ntrica u oscilante, Qe (N) = ", run.Qe);
  writeLabelled(file, "Frecuencia de oscilaci\xF3n, fr (rev/s \xF3 Hz) = ", run.fr);
  writeLabelled(file, "Carga muerta,peso m\xE1quina y cimentaci\xF3n, Q0 (N) = ", run.Q0);
  // What the command line changed, so that the files say how they were made;
  // a run without options writes nothing here.
  for (const std::string &option : run.optionsGiven) {
    file.write({Item::txt(optionLabel), Item::txt(option)});
  }
}

void writeSettlementFile(const Run &run) {
  ResultFile file("asentamientosDominio.txt");
  file.write({Item::txt("        #columna        SumaAsentamientoColumna")});
  // Column nx - 2 holds a mirrored value too, but the listing stops at nx - 3.
  for (int i = 2; i <= run.nx - 3; ++i) {
    file.write({Item::num(run.AsentCol(i, 1)), Item::num(run.AsentCol(i, 2))});
  }
  writeParameterEcho(file, run);
  file.close();
}

void writeHistoryFile(const Run &run) {
  ResultFile file("acelero2.txt");
  file.write({Item::txt("        nt        Sz(nD,1)       Vx(nD,1)         Vz(nD,1)           "
                        "Sz(nD,41)        Asentamiento(nD,41)")});
  // Every twentieth step, from row 1 (all zeros) to the step being run.
  const int last = run.nt < run.ntTotal ? run.nt : run.ntTotal;
  for (int n = 1; n <= last; n += historyRowsApart) {
    file.write({Item::num(run.Hist(n, 1)), Item::num(run.Hist(n, 2)), Item::num(run.Hist(n, 3)),
                Item::num(run.Hist(n, 4)), Item::num(run.Hist(n, 5)), Item::num(run.Hist(n, 6))});
  }
  writeLabelled(file, totalSettlementLabel, run.AsentTotal);
  file.write({Item::txt("M\xE1ximo de Szsig  "), Item::num(run.maxSzsig), Item::txt(" Szsig ("),
              Item::num(run.iSzsig), Item::txt(","), Item::num(run.jSzsig), Item::txt(")")});
  file.write({Item::txt("M\xE1ximo de Vsig  "), Item::num(run.maxVsig), Item::txt(" Vsig ("),
              Item::num(run.iVsig), Item::txt(","), Item::num(run.jVsig), Item::txt(")")});
  writeParameterEcho(file, run);
  file.close();
}

void writePointsFile(const Run &run, int threads) {
  ResultFile file("puntosModelar.txt");
  file.write({Item::txt("        X        Z       Sz")});
  file.writeRecords(run.nPts - 1, threads, [&run](std::int64_t n, std::vector<Item> &items) {
    const int p = static_cast<int>(n) + 1;
    items = {Item::num(run.Pts(p, 1)), Item::num(run.Pts(p, 2)), Item::num(run.Pts(p, 3))};
  });
  writeLabelled(file, totalSettlementLabel, run.AsentTotal);
  writeParameterEcho(file, run);
  file.close();
}

void writeFootingFile(const Run &run) {
  ResultFile file("zapataRigida.txt");
  // The titles end where their columns end, 15 characters apart.
  file.write({Item::txt("        nt     Desplazamiento      Velocidad       Reacci\xF3n         "
                        "Fuerza")});
  const int last = run.nt < run.ntTotal ? run.nt : run.ntTotal;
  const Field &f = run.FootingRecords;
  for (int n = 1, r = 1; n <= last && r <= f.n1; n += footingRecordsApart, ++r) {
    file.write({Item::num(static_cast<float>(n)), Item::num(f(r, 1)), Item::num(f(r, 2)),
                Item::num(f(r, 3)), Item::num(f(r, 4))});
  }
  writeLabelled(file, "Masa del bloque (kg/m) = ", run.mass);
  writeLabelled(file, "Ancho del bloque (m) = ", loadedWidth(run));
  writeParameterEcho(file, run);
  file.close();
}

} // namespace zapata
