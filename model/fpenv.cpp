#include "model/fpenv.h"

#include <xmmintrin.h>

namespace zapata {

void setFloatingPointEnvironment() {
  // MXCSR: all six exceptions masked (bits 7-12), round to nearest (bits
  // 13-14 clear), flush-to-zero of results on (bit 15), denormal operands read
  // as they are (DAZ, bit 6, clear).
  constexpr unsigned int allMasks = 0x1F80u;
  constexpr unsigned int flushToZero = 0x8000u;
  _mm_setcsr(allMasks | flushToZero);
}

} // namespace zapata
