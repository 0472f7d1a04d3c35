#include "model/field.h"

#include "model/error.h"

#include <cstdint>
#include <limits>

namespace zapata {

void createField(Field &field, std::int64_t n1, std::int64_t n2) {
  const std::uint64_t e1 = n1 > 0 ? static_cast<std::uint64_t>(n1) : 0;
  const std::uint64_t e2 = n2 > 0 ? static_cast<std::uint64_t>(n2) : 0;
  // Extents are at most 2^31 - 1 each, so the 64-bit product cannot wrap.
  const std::uint64_t elements = e1 * e2;
  if (elements > std::numeric_limits<std::uint32_t>::max() / 4) {
    throw FatalError{179, "Cannot allocate array - overflow on array size calculation."};
  }
  field.storage.reset();
  field.n1 = static_cast<int>(e1);
  field.n2 = static_cast<int>(e2);
  // calloc zeroes the block; ask for at least one element so that an empty
  // field still has a valid pointer.
  float *p = static_cast<float *>(std::calloc(elements > 0 ? elements : 1, sizeof(float)));
  if (p == nullptr) {
    field.n1 = field.n2 = 0;
    throw FatalError{41, "insufficient virtual memory"};
  }
  field.storage.reset(p);
}

} // namespace zapata
