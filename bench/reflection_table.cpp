// The share of a pulse's energy that the edge treatment sends back, at normal
// and at 45 degree incidence on the bottom and the right edge, for the damping bands and
// for absorbing layers of several widths (tests/pulse_reflection.h says how
// it is measured). One line per treatment.

#include "model/fpenv.h"
#include "tests/pulse_reflection.h"

#include <cmath>
#include <cstdio>

int main() {
  using namespace zapata;
  setFloatingPointEnvironment();
  std::printf("| edge treatment | edge | energy returned, normal | 45 degrees | amplitude, "
              "normal | 45 degrees |\n");
  std::printf("|---|---|---|---|---|---|\n");
  struct Row {
    const char *name;
    Boundary boundary;
    int cells;
  };
  for (const Row row :
       {Row{"damping bands (25/26 cells)", Boundary::Damping, 0},
        Row{"pml, 5 cells", Boundary::Pml, 5}, Row{"pml, 10 cells", Boundary::Pml, 10},
        Row{"pml, 15 cells", Boundary::Pml, 15}, Row{"pml, 20 cells", Boundary::Pml, 20}}) {
    using testing_support::Edge;
    for (const Edge edge : {Edge::Bottom, Edge::Right}) {
      const double normal =
          testing_support::measureReflection(row.boundary, row.cells, false, edge).ratio();
      const double oblique =
          testing_support::measureReflection(row.boundary, row.cells, true, edge).ratio();
      std::printf("| %s | %s | %.2e | %.2e | %.3f | %.3f |\n", row.name,
                  edge == Edge::Bottom ? "bottom" : "right", normal, oblique, std::sqrt(normal),
                  std::sqrt(oblique));
    }
  }
  return 0;
}
