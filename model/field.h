#pragma once
// Grid field: a two-dimensional array of single-precision reals, indexed from 1
// in both dimensions and stored column by column (the first index varies
// fastest). Element (i, j) of a field with first extent n1 lies at position
// (i - 1) + (j - 1) * n1 of one contiguous block.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace zapata {

// Frees a block that starts `offset` bytes before the field's first element.
struct FreeDeleter {
  std::size_t offset = 0;
  void operator()(float *p) const noexcept { std::free(reinterpret_cast<char *>(p) - offset); }
};

struct Field {
  int n1 = 0; // first extent (columns i for the grid fields)
  int n2 = 0; // second extent (rows j for the grid fields)
  std::unique_ptr<float[], FreeDeleter> storage;

  float *data() { return storage.get(); }
  const float *data() const { return storage.get(); }
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(n1) * n2; }

  float &operator()(int i, int j) {
    return storage[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * n1];
  }
  float operator()(int i, int j) const {
    return storage[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * n1];
  }
  // Start of row j of a grid field (element (1, j)); columns are contiguous.
  float *row(int j) { return storage.get() + static_cast<std::ptrdiff_t>(j - 1) * n1; }
  const float *row(int j) const { return storage.get() + static_cast<std::ptrdiff_t>(j - 1) * n1; }
};

// Creates a zeroed field of extents n1 x n2 (a non-positive extent counts as 0;
// a field with a zero extent is empty and its creation succeeds). Throws
// FatalError 179 when the byte size, n1 * n2 * 4, does not fit in 32 bits, and
// FatalError 41 when the storage cannot be obtained.
void createField(Field &field, std::int64_t n1, std::int64_t n2);

} // namespace zapata
