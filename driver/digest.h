#pragma once
// SHA-256 of a stream of bytes (FIPS 180-4), so that a run's files name the
// contents of an input file as well as its name: the same digest as the
// usual command-line tools print for the file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zapata {

class Sha256 {
public:
  Sha256();
  // Adds bytes to the message, in pieces of any size.
  void add(std::string_view bytes);
  // The digest of everything added, as 64 lower-case hex digits; the object
  // is spent afterwards.
  std::string hex();

private:
  void compress(const unsigned char *block);
  std::array<std::uint32_t, 8> h_;
  std::array<unsigned char, 64> block_{};
  std::size_t used_ = 0;     // bytes waiting in block_
  std::uint64_t length_ = 0; // bytes added in all
};

} // namespace zapata
