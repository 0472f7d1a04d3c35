#pragma once
// The points where a result set meets the file system, for a test build that
// makes one of them fail or ends the process there (tests/faults/zapata_faults.cpp):
// a full disk or a kill at any of them must leave the earlier set whole. The
// program itself installs no hook.

#include <string_view>

namespace zapata {

enum class FaultPoint { Open, Write, Sync, Rename };

// Called before the operation on the result file `name`; true makes the
// operation fail as on a full (or lost) disk. It may also end the process.
using FaultHook = bool (*)(FaultPoint point, std::string_view name);

extern FaultHook faultHook;

inline bool injectedFault(FaultPoint point, std::string_view name) {
  return faultHook != nullptr && faultHook(point, name);
}

} // namespace zapata
