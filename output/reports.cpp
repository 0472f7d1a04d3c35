#include "output/reports.h"

#include "output/console.h"

#include <algorithm>
#include <cstdint>

namespace zapata {

void writePostRunRecords(const Grid &grid, const Results &results,
                         const std::vector<ScanStep> &scan, int threads) {
  // The record of point n is i, k and its percentage, in column order.
  const int rows = std::max(grid.nz - 2, 0);
  writeRecords(
      Destination::Console, results.nPts - 1, threads,
      [&results, rows](std::int64_t n, std::vector<Item> &items) {
        const auto i = static_cast<std::int32_t>(2 + n / rows);
        const auto k = static_cast<std::int32_t>(2 + n % rows);
        items = {Item::num(i), Item::num(k), Item::num(results.Pts(static_cast<int>(n) + 1, 3))};
      });
  writeRecords(Destination::Console, static_cast<std::int64_t>(scan.size()), threads,
               [&scan](std::int64_t n, std::vector<Item> &items) {
                 const ScanStep &s = scan[static_cast<std::size_t>(n)];
                 items = {Item::txt("Coordenada actual ("),
                          Item::num(s.i),
                          Item::txt(","),
                          Item::num(s.j),
                          Item::txt(") Vsig "),
                          Item::num(s.Vsig),
                          Item::txt(" max Vsig "),
                          Item::num(s.maxVsig),
                          Item::txt(" Coord "),
                          Item::num(s.iVsig),
                          Item::txt(","),
                          Item::num(s.jVsig),
                          Item::txt(" Szsig "),
                          Item::num(s.Szsig),
                          Item::txt(" max Szsig "),
                          Item::num(s.maxSzsig),
                          Item::txt(" Coord "),
                          Item::num(s.iSzsig),
                          Item::txt(","),
                          Item::num(s.jSzsig)};
               });
}

} // namespace zapata
