#pragma once
// The floating-point environment every thread of an analysis computes in.

namespace zapata {

// Sets the floating-point environment of the calling thread: round to nearest,
// denormal results flushed to zero, denormal operands kept, every exception
// masked.
void setFloatingPointEnvironment();

} // namespace zapata
