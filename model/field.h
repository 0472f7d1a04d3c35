#pragma once
// Grid field: a two-dimensional array of single-precision reals, indexed from 1
// in both dimensions and stored column by column (the first index varies
// fastest). Element (i, j) lies at position (i - 1) + (j - 1) * stride of one
// contiguous block, where the stride is the first extent n1 rounded up to
// whole cache lines: every column (a grid row) starts on a cache line, so
// that the row loops of the solver load and store whole aligned vectors. The
// padding elements stay zero.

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
  int n1 = 0;     // first extent (columns i for the grid fields)
  int n2 = 0;     // second extent (rows j for the grid fields)
  int stride = 0; // elements from (i, j) to (i, j + 1): n1 rounded up to a multiple of 16
  std::unique_ptr<float[], FreeDeleter> storage;

  float *data() { return storage.get(); }
  const float *data() const { return storage.get(); }
  // Elements of the block, the padding of every column included.
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(stride) * n2; }

  float &operator()(int i, int j) {
    return storage[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * stride];
  }
  float operator()(int i, int j) const {
    return storage[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * stride];
  }
  // Start of row j of a grid field (element (1, j)); columns are contiguous.
  float *row(int j) { return storage.get() + static_cast<std::ptrdiff_t>(j - 1) * stride; }
  const float *row(int j) const {
    return storage.get() + static_cast<std::ptrdiff_t>(j - 1) * stride;
  }
};

// The page within which createField places each field's start.
inline constexpr std::int64_t fieldPageBytes = 4096;

// Elements a column of n1 takes in a field's block: n1 rounded up to whole
// cache lines of 16 floats.
constexpr std::int64_t columnStride(std::int64_t n1) { return (n1 + 15) / 16 * 16; }

// Bytes createField asks for a field of n1 x n2 (n1, n2 > 0): the padded
// columns and the page that places the field's start.
constexpr std::int64_t fieldBytes(std::int64_t n1, std::int64_t n2) {
  return columnStride(n1) * n2 * 4 + fieldPageBytes;
}

// Creates a zeroed field of extents n1 x n2 (a non-positive extent counts as 0;
// a field with a zero extent is empty and its creation succeeds). Throws
// FatalError 179 when the byte size, n1 * n2 * 4, does not fit in 32 bits, and
// FatalError 41 when the storage cannot be obtained.
void createField(Field &field, std::int64_t n1, std::int64_t n2);

} // namespace zapata
