#include "model/field.h"

#include "model/error.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace zapata {

namespace {
constexpr std::uintptr_t pageBytes = fieldPageBytes;
} // namespace

void createField(Field &field, std::int64_t n1, std::int64_t n2) {
  const std::uint64_t e1 = n1 > 0 ? static_cast<std::uint64_t>(n1) : 0;
  const std::uint64_t e2 = n2 > 0 ? static_cast<std::uint64_t>(n2) : 0;
  // Extents are at most 2^31 - 1 each, so the 64-bit product cannot wrap.
  const std::uint64_t elements = e1 * e2;
  if (elements > std::numeric_limits<std::uint32_t>::max() / 4) {
    throw FatalError{errorArraySize, "Cannot allocate array - overflow on array size calculation."};
  }
  field.storage.reset();
  field.n1 = static_cast<int>(e1);
  field.n2 = static_cast<int>(e2);
  // Whole cache lines of 16 floats. A field with columns passed the size check
  // above with n1 <= 2^30, whose stride fits an int.
  const std::uint64_t stride =
      e2 > 0 ? static_cast<std::uint64_t>(columnStride(static_cast<std::int64_t>(e1))) : 0;
  field.stride = static_cast<int>(stride);
  // Each field starts at its own offset within a page: the wave fields are
  // read and written side by side at the same columns, and blocks at the same
  // page offset (as large blocks from mmap all are) make the processor take
  // loads of one field for loads of what was just stored to another.
  // Successive fields step by five cache lines (any step of a few lines that
  // is not a large power of two measured the same).
  static std::atomic<std::uintptr_t> placed{0};
  const std::uintptr_t target = placed.fetch_add(1, std::memory_order_relaxed) * 320 % pageBytes;
  // calloc zeroes the block; ask for at least one element so that an empty
  // field still has a valid pointer. The page more leaves room to move the
  // field's start to `target`.
  const std::uint64_t padded = stride * e2;
  const std::size_t bytes = (padded > 0 ? padded : 1) * sizeof(float);
  char *raw = static_cast<char *>(std::calloc(bytes + pageBytes, 1));
  if (raw == nullptr) {
    field.n1 = field.n2 = field.stride = 0;
    throw FatalError{errorNoMemory, "insufficient virtual memory"};
  }
  const std::size_t offset = (target - reinterpret_cast<std::uintptr_t>(raw)) % pageBytes;
  field.storage = std::unique_ptr<float[], FreeDeleter>(reinterpret_cast<float *>(raw + offset),
                                                        FreeDeleter{offset});
}

} // namespace zapata
