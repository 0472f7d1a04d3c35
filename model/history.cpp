#include "model/history.h"

#include <cmath>
#include <cstdint>

namespace zapata {

namespace {

// The kept rows, the last row and the row passing through.
std::int64_t slotsOf(int steps, int apart) {
  return static_cast<std::int64_t>(steps - 1) / apart + 1 + 2;
}

} // namespace

void History::store(int n, const std::array<float, 6> &values) {
  const int s = slot(n);
  bool finite = true;
  for (int c = 1; c <= 6; ++c) {
    const float x = values[static_cast<std::size_t>(c - 1)];
    rows(s, c) = x;
    finite = finite && std::isfinite(x);
  }
  if (!finite && (firstNonFinite == 0 || n < firstNonFinite)) {
    firstNonFinite = n;
  }
}

void History::clear() {
  float *h = rows.data();
  for (std::ptrdiff_t k = 0; k < rows.size(); ++k) {
    h[k] = 0.0f;
  }
  firstNonFinite = 0;
}

void createHistory(History &history, int steps, int apart) {
  history.steps = steps;
  history.apart = apart;
  history.firstNonFinite = 0;
  // One slot apart keeps every row at its own step number: slot n is row n
  // for n < steps, and the last and passing slots follow.
  createField(history.rows, slotsOf(steps, apart), 6);
}

std::int64_t historyBytes(int steps, int apart) {
  const std::int64_t slots = slotsOf(steps, apart);
  return columnStride(slots) * 6 * static_cast<std::int64_t>(sizeof(float));
}

} // namespace zapata
