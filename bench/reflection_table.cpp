// The share of a pulse's energy that the edge treatment sends back, at normal
// and at 45 degree incidence on the bottom and the right edge, for the damping bands and
// for absorbing layers of several widths (tests/pulse_reflection.h says how
// it is measured). One line per treatment. Then the side layers against the
// waves a soft stratum guides (measureGuidedReflection), for several widths.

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
  std::printf("\n| side layer, soft stratum on a stiff one | energy returned | amplitude |\n");
  std::printf("|---|---|---|\n");
  for (const int cells : {10, 20, 30}) {
    const double guided = testing_support::measureGuidedReflection(cells).ratio();
    std::printf("| pml, %d cells | %.2e | %.3f |\n", cells, guided, std::sqrt(guided));
  }
  return 0;
}
