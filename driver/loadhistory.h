#pragma once
// The load history file of --load-history=FILE, read once before the
// dialogue: one time (s) and one stress (N/m2, the sign of Qe) a line,
// separated by blanks or tabs; '#' starts a comment to the end of the line;
// blank lines are skipped, LF or CR LF ends a line. The times must increase
// strictly and every number must be finite and within single precision (the
// stress) or double precision (the time). A file that breaks a rule is
// refused whole, with the line that broke it.

#include "driver/digest.h"
#include "model/loadshape.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zapata {

// Longest line a history may have, in bytes (line end not counted).
inline constexpr std::size_t historyLineLimit = 4096;

// Bytes one point of the table takes (a double time and a single stress).
inline constexpr std::int64_t historyPointBytes = 12;

struct LoadHistoryRead {
  LoadHistory history;
  std::string sha256;  // digest of the file's bytes, 64 hex digits
  std::string refusal; // empty, or why the file is refused: one line, no line end
};

// Reads a history from its bytes, given in pieces of any size. roomBytes
// bounds the bytes the table may take (-1: no bound); a history beyond it is
// refused as too long for memory, before the table grows past it.
class LoadHistoryParser {
public:
  explicit LoadHistoryParser(std::int64_t roomBytes = -1) : room_(roomBytes) {}
  // Whether the bytes so far are acceptable; false once one is not.
  bool add(std::string_view bytes);
  // The history of every byte added, or the refusal.
  LoadHistoryRead finish();

private:
  bool takeLine(std::string_view line);
  bool refuse(const std::string &why);
  LoadHistoryRead read_;
  Sha256 digest_;
  std::string pending_; // the line begun and not yet ended
  std::int64_t lineNumber_ = 0;
  std::int64_t room_;
  bool refused_ = false;
};

// The history of `text` as a whole file.
LoadHistoryRead parseLoadHistory(std::string_view text, std::int64_t roomBytes = -1);

// Reads the file at `path`: it must be a regular file (a FIFO, a device or a
// directory is refused without waiting on it), readable, and its table fit
// the memory the process can have (driver/memory.h). The refusal names the
// file.
LoadHistoryRead readLoadHistory(const std::string &path);

} // namespace zapata
