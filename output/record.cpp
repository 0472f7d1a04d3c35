// The layout of a record: number fields, the line rules of a record, and
// records laid out on threads.

#include "output/record.h"

#include "threads/team.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zapata {

// ---------------------------------------------------------------------------
// Number fields
// ---------------------------------------------------------------------------

void formatInteger(char *out, std::int32_t n) {
  // The magnitude is taken in 32 unsigned bits, so INT_MIN needs no negation
  // of a signed value.
  std::uint32_t m = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  int pos = integerWidth;
  do {
    out[--pos] = static_cast<char>('0' + m % 10u);
    m /= 10u;
  } while (m != 0u);
  if (n < 0) {
    out[--pos] = '-';
  }
  while (pos > 0) {
    out[--pos] = ' ';
  }
}

namespace {

// Copies the left-aligned text of a non-finite value and pads the field.
void formatSpecial(char *out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  std::memset(out + text.size(), ' ', realWidth - text.size());
}

// Exponent of the text "d.ddd...e+XX" that std::to_chars writes in scientific form.
int decimalExponent(const char *ePos, const char *end) {
  int e = 0;
  for (const char *p = ePos + 2; p < end; ++p) {
    e = e * 10 + (*p - '0');
  }
  return ePos[1] == '-' ? -e : e;
}

} // namespace

void formatReal(char *out, float x) {
  if (std::isnan(x)) {
    formatSpecial(out, " NaN");
    return;
  }
  if (std::isinf(x)) {
    formatSpecial(out, x > 0.0f ? " Infinity" : " -Infinity");
    return;
  }
  if (x == 0.0f) {
    formatSpecial(out, "  0.0000000E+00");
    return;
  }
  const bool negative = std::signbit(x);
  // The double holds the single exactly; to_chars with a precision prints the
  // exact binary value rounded to nearest, ties to even.
  const double magnitude = std::fabs(static_cast<double>(x));

  // r, the magnitude rounded to 7 significant digits, reaches 0.1 exactly
  // from 0.099999995 up and stays below 10000000 exactly up to 9999999.5 (both
  // ties round to the even digit, upwards). No single lies near enough to
  // 0.099999995 for its double to mislead the comparison, so the form is known
  // before any digit is made and each form costs one conversion.
  const bool fixedForm = magnitude >= 0.099999995 && magnitude < 9999999.5;

  // r as "d.dddddde+XX"; its exponent gives n - 1.
  char r[32];
  int e7 = 0;
  if (fixedForm) {
    const char *rEnd =
        std::to_chars(r, r + sizeof r, magnitude, std::chars_format::scientific, 6).ptr;
    e7 = decimalExponent(r + 8, rEnd);
  }

  if (fixedForm && e7 >= -1 && e7 <= 6) {
    // Fixed form. Rounding to 7 - n decimals rounds at the same digit as r
    // (and when r carried into a new digit, the coarser rounding ends on the
    // same power of ten), so the digits of r are the digits of the field.
    const char digits[7] = {r[0], r[2], r[3], r[4], r[5], r[6], r[7]};
    char text[11];
    int len = 0;
    if (negative) {
      text[len++] = '-';
    }
    if (e7 < 0) {
      text[len++] = '0';
      text[len++] = '.';
      for (char d : digits) {
        text[len++] = d;
      }
    } else {
      const int n = e7 + 1;
      for (int k = 0; k < n; ++k) {
        text[len++] = digits[k];
      }
      text[len++] = '.';
      for (int k = n; k < 7; ++k) {
        text[len++] = digits[k];
      }
    }
    std::memset(out, ' ', 11 - len);
    std::memcpy(out + (11 - len), text, len);
    std::memset(out + 11, ' ', 4);
    return;
  }

  // Exponent form: 8 significant digits, "d.dddddddE+XX".
  char text[32];
  char *p = text;
  if (negative) {
    *p++ = '-';
  }
  char *end = std::to_chars(p, text + sizeof text, magnitude, std::chars_format::scientific, 7).ptr;
  p[9] = 'E';
  const int len = static_cast<int>(end - text);
  std::memset(out, ' ', realWidth - len);
  std::memcpy(out + (realWidth - len), text, len);
}

// ---------------------------------------------------------------------------
// Record layout
// ---------------------------------------------------------------------------

void layoutRecord(std::string &out, std::span<const Item> items) {
  enum class Previous : unsigned char { None, Text, Number };

  std::size_t lineStart = out.size();
  bool recordStart = true;
  Previous previous = Previous::None;
  auto length = [&] { return static_cast<int>(out.size() - lineStart); };
  auto emitLine = [&] {
    out.append("\r\n", 2);
    lineStart = out.size();
  };

  if (items.empty()) {
    out.push_back(' ');
  }
  for (const Item &item : items) {
    if (item.kind != ItemKind::Text) {
      const int width = item.kind == ItemKind::Integer ? integerWidth : realWidth;
      if (lineLimit - length() < width) {
        emitLine();
        recordStart = true;
        previous = Previous::None;
      }
      const std::size_t at = out.size();
      out.resize(at + width);
      if (item.kind == ItemKind::Integer) {
        formatInteger(out.data() + at, item.integer);
      } else {
        formatReal(out.data() + at, item.real);
      }
      recordStart = false;
      previous = Previous::Number;
      continue;
    }

    std::string_view rest = item.text;
    const int roomBefore = lineLimit - length();
    if (previous == Previous::Number && roomBefore != 0) {
      out.push_back(' ');
    }
    // A text longer than the room measured before its separator starts a new
    // line; one that fits there but not after the separator is split instead.
    if (static_cast<int>(rest.size()) > roomBefore && length() != 0) {
      emitLine();
      recordStart = true;
    }
    for (;;) {
      if (recordStart) {
        out.push_back(' ');
        recordStart = false;
      }
      const std::size_t room = static_cast<std::size_t>(lineLimit - length());
      if (rest.size() <= room) {
        out.append(rest);
        break;
      }
      out.append(rest.substr(0, room));
      rest.remove_prefix(room);
      emitLine();
      recordStart = true;
    }
    previous = Previous::Text;
  }
  emitLine();
}

// ---------------------------------------------------------------------------
// Records laid out on threads
// ---------------------------------------------------------------------------

void layOutRecords(std::int64_t count, int threads,
                   const std::function<void(std::int64_t, std::vector<Item> &)> &itemsOf,
                   const std::function<void(std::string_view, std::span<const std::size_t>)> &out) {
  if (count <= 0) {
    return;
  }
  constexpr std::int64_t chunkRecords = 512;
  const std::int64_t chunks = (count + chunkRecords - 1) / chunkRecords;
  // A chunk of records laid out together, and each record's end in it.
  struct alignas(64) Chunk {
    std::string text;
    std::vector<std::size_t> ends;
    // With workers: the chunk laid out in it (failed: its worker stopped on
    // an error), and the last chunk that may be laid out in it.
    Signal holds, mayHold;
  };
  const auto layOut = [&](Chunk &b, std::int64_t c, std::vector<Item> &items) {
    b.text.clear();
    b.ends.clear();
    for (std::int64_t n = c * chunkRecords; n < std::min(count, (c + 1) * chunkRecords); ++n) {
      itemsOf(n, items);
      layoutRecord(b.text, items);
      b.ends.push_back(b.text.size());
    }
  };
  const auto writeOut = [&](const Chunk &b) { out(b.text, b.ends); };
  const int workers = static_cast<int>(std::clamp<std::int64_t>(threads, 0, chunks));
  const auto writeInTurn = [&] {
    Chunk b;
    std::vector<Item> items;
    for (std::int64_t c = 0; c < chunks; ++c) {
      layOut(b, c, items);
      writeOut(b);
    }
  };
  // The chunks are counted in ints, with room for the counts of the buffers.
  if (workers <= 1 || chunks > INT_MAX / 4) {
    writeInTurn();
    return;
  }

  // Chunk c is laid out by worker c % workers into buffer c % buffers, once
  // the chunk before it there has been written, while the calling thread
  // writes the chunks in order. Each buffer has one worker and the calling
  // thread on it, so each wait is on a count of its own and each hand-over
  // wakes the one thread it concerns: a lock and a condition shared by all the
  // buffers woke every worker at every chunk, and on 15 threads the records
  // came out slower than on 4 (bench/README.md).
  constexpr int failed = INT_MAX;
  const int buffers = 2 * workers;
  std::vector<Chunk> chunk(static_cast<std::size_t>(buffers));
  for (int k = 0; k < buffers; ++k) {
    Chunk &b = chunk[static_cast<std::size_t>(k)];
    b.holds.value.store(-1, std::memory_order_relaxed);
    b.mayHold.value.store(k, std::memory_order_relaxed);
  }
  std::atomic<bool> stop{false};
  std::atomic<bool> anyFailed{false};
  std::exception_ptr failure;
  const auto work = [&](int w, int size) {
    std::vector<Item> items;
    for (int c = w; c < chunks; c += size) {
      Chunk &b = chunk[static_cast<std::size_t>(c % buffers)];
      waitForSignal(b.mayHold, c);
      if (stop.load(std::memory_order_acquire)) {
        return;
      }
      try {
        layOut(b, c, items);
      } catch (...) {
        if (!anyFailed.exchange(true)) {
          failure = std::current_exception();
        }
        raiseSignal(b.holds, failed);
        return;
      }
      raiseSignal(b.holds, c);
    }
  };
  // Every buffer then may hold anything, so that no worker still waits; each
  // sees the stop before it lays out another chunk.
  const auto finish = [&](Team &team) {
    stop.store(true, std::memory_order_release);
    for (Chunk &b : chunk) {
      raiseSignal(b.mayHold, INT_MAX);
    }
    team.join();
  };
  Team team(workers, work);
  if (team.size() < 2) {
    // Fewer threads than make it worth while: nothing is written yet, so all
    // of it is written in turn.
    finish(team);
    writeInTurn();
    return;
  }
  try {
    for (int c = 0; c < chunks; ++c) {
      Chunk &b = chunk[static_cast<std::size_t>(c % buffers)];
      waitForSignal(b.holds, c);
      if (b.holds.value.load(std::memory_order_acquire) == failed) {
        break;
      }
      writeOut(b);
      raiseSignal(b.mayHold, c + buffers);
    }
  } catch (...) {
    finish(team);
    throw;
  }
  finish(team);
  if (failure) {
    std::rethrow_exception(failure);
  }
}

} // namespace zapata
