#include "output/resultfiles.h"

#include "output/record.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace zapata {

namespace {

constexpr std::string_view totalSettlementLabel = "Asentamiento total (m) = ";
constexpr std::string_view optionLabel = "Opci\xF3n de la orden: ";

void writeLabelled(std::string_view label, float value) {
  writeRecord(Destination::ResultFile, {Item::txt(label), Item::num(value)});
}

// While one of these exists the run holds a lock on the working directory
// itself, so that two runs in one directory write their three files one after
// the other: each leaves its files whole, and the last to write leaves all
// three. The lock is on the directory's own descriptor, so nothing is left in
// the directory; it goes with the descriptor when the run ends, however it
// ends. A directory that cannot be opened for reading is written unlocked, as
// before.
class DirectoryLock {
public:
  DirectoryLock() {
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return;
    }
    if (errno == EWOULDBLOCK) {
      // Over the progress line, when one is shown on the terminal.
      const std::string_view erase = ::isatty(2) ? "\r\x1b[K" : "";
      const std::string line =
          std::string(erase) +
          "zapata: warning: result files: another run is writing its result files in this "
          "directory; waiting for it to finish\n";
      for (std::string_view rest = line; !rest.empty();) {
        const ssize_t n = ::write(2, rest.data(), rest.size());
        if (n <= 0) {
          break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~DirectoryLock() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  DirectoryLock(const DirectoryLock &) = delete;
  DirectoryLock &operator=(const DirectoryLock &) = delete;

private:
  int fd = -1;
};

} // namespace

void writeResultFiles(const Run &run, int threads) {
  const DirectoryLock lock;
  writeSettlementFile(run);
  writeHistoryFile(run);
  writePointsFile(run, threads);
}

void writeParameterEcho(const Run &run) {
  writeLabelled("Ancho faja de carga (m) = ", run.B);
  writeLabelled("Ancho dominio de suelo (m) = ", run.Lx);
  writeLabelled("Profundidad dominio de suelo (m) = ", run.Lz);
  writeLabelled("Espesor estrato 1 (m) = ", run.H_1);
  writeLabelled("Incrementos en X, dx (m) = ", run.dx);
  writeLabelled("Incrementos en Z, dz (m) = ", run.dz);
  writeLabelled("Incrementos en el tiempo, dt (m) = ", dt);
  writeLabelled("Densidad estrato 1, ro_1 (kg/cm3) = ", run.ro_1);
  writeLabelled("M\xF3"
                "dulo elasticidad estrato 1, E_1 (N/m3) = ",
                run.E_1);
  writeLabelled("Coeficiente de Poisson estrato 1, v_1 = ", run.v_1);
  writeLabelled("Densidad estrato 2, ro_2 (kg/cm3) = ", run.ro_2);
  writeLabelled("M\xF3"
                "dulo elasticidad estrato 2, E_2 (N/m3) = ",
                run.E_2);
  writeLabelled("Coeficiente de Poisson estrato 2, v_2 = ", run.v_2);
  writeLabelled("Carga exc\xE9ntrica u oscilante, Qe (N) = ", run.Qe);
  writeLabelled("Frecuencia de oscilaci\xF3n, fr (rev/s \xF3 Hz) = ", run.fr);
  writeLabelled("Carga muerta,peso m\xE1quina y cimentaci\xF3n, Q0 (N) = ", run.Q0);
  // What the command line changed, so that the files say how they were made;
  // a run without options writes nothing here.
  for (const std::string &option : run.optionsGiven) {
    writeRecord(Destination::ResultFile, {Item::txt(optionLabel), Item::txt(option)});
  }
}

void writeSettlementFile(const Run &run) {
  openResultFile("asentamientosDominio.txt");
  writeRecord(Destination::ResultFile,
              {Item::txt("        #columna        SumaAsentamientoColumna")});
  // Column nx - 2 holds a mirrored value too, but the listing stops at nx - 3.
  for (int i = 2; i <= run.nx - 3; ++i) {
    writeRecord(Destination::ResultFile,
                {Item::num(run.AsentCol(i, 1)), Item::num(run.AsentCol(i, 2))});
  }
  writeParameterEcho(run);
  closeResultFile();
}

void writeHistoryFile(const Run &run) {
  openResultFile("acelero2.txt");
  writeRecord(Destination::ResultFile,
              {Item::txt("        nt        Sz(nD,1)       Vx(nD,1)         Vz(nD,1)           "
                         "Sz(nD,41)        Asentamiento(nD,41)")});
  // Every twentieth step, from row 1 (all zeros) to the step being run.
  const int last = run.nt < run.ntTotal ? run.nt : run.ntTotal;
  for (int n = 1; n <= last; n += 20) {
    writeRecord(Destination::ResultFile,
                {Item::num(run.Hist(n, 1)), Item::num(run.Hist(n, 2)), Item::num(run.Hist(n, 3)),
                 Item::num(run.Hist(n, 4)), Item::num(run.Hist(n, 5)), Item::num(run.Hist(n, 6))});
  }
  writeLabelled(totalSettlementLabel, run.AsentTotal);
  writeRecord(Destination::ResultFile,
              {Item::txt("M\xE1ximo de Szsig  "), Item::num(run.maxSzsig), Item::txt(" Szsig ("),
               Item::num(run.iSzsig), Item::txt(","), Item::num(run.jSzsig), Item::txt(")")});
  writeRecord(Destination::ResultFile,
              {Item::txt("M\xE1ximo de Vsig  "), Item::num(run.maxVsig), Item::txt(" Vsig ("),
               Item::num(run.iVsig), Item::txt(","), Item::num(run.jVsig), Item::txt(")")});
  writeParameterEcho(run);
  closeResultFile();
}

void writePointsFile(const Run &run, int threads) {
  openResultFile("puntosModelar.txt");
  writeRecord(Destination::ResultFile, {Item::txt("        X        Z       Sz")});
  writeRecords(
      Destination::ResultFile, run.nPts - 1, threads,
      [&run](std::int64_t n, std::vector<Item> &items) {
        const int p = static_cast<int>(n) + 1;
        items = {Item::num(run.Pts(p, 1)), Item::num(run.Pts(p, 2)), Item::num(run.Pts(p, 3))};
      });
  writeLabelled(totalSettlementLabel, run.AsentTotal);
  writeParameterEcho(run);
  closeResultFile();
}

} // namespace zapata
