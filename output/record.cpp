// The record writer: number fields, the line rules of a record, the console
// and the result file on unit 1.

#include "output/record.h"

#include "model/error.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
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
// Destinations
// ---------------------------------------------------------------------------

namespace {

std::string *consoleCapture = nullptr;

// The result file on unit 1: its descriptor (-1 while the unit is free), the
// name it was opened with and the lines not yet handed to the OS.
struct ResultFile {
  int fd = -1;
  std::string name;
  std::string pending;
};
ResultFile resultFile;

constexpr std::size_t flushThreshold = 64 * 1024;

std::string unitText(const char *what, const std::string &name) {
  return std::string(what) + ", unit " + std::to_string(resultUnit) + ", file " + name;
}

// Hands all of data to the descriptor; false when the OS refuses part of it.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (n == 0) {
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// What became of the console's bytes: the first error of a write to standard
// output, and the bytes it took and lost. After an error nothing more is
// written there, so what was written is the console up to that byte. The
// console's writes come from one thread at a time, but not always the same.
struct ConsoleFault {
  std::atomic<int> error{0};
  std::atomic<std::uint64_t> written{0}, lost{0};
};
ConsoleFault consoleFault;

// Hands all of data to standard output, as far as it takes it.
void writeConsole(std::string_view data) {
  if (consoleFault.error.load(std::memory_order_relaxed) == 0) {
    while (!data.empty()) {
      const ssize_t n = ::write(1, data.data(), data.size());
      if (n > 0) {
        consoleFault.written.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
        data.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A console left non-blocking by whoever shares it: wait for room.
        pollfd out{1, POLLOUT, 0};
        ::poll(&out, 1, -1);
      } else {
        consoleFault.error.store(n < 0 ? errno : EIO, std::memory_order_relaxed);
        break;
      }
    }
  }
  consoleFault.lost.fetch_add(data.size(), std::memory_order_relaxed);
}

// Frees unit 1 without reporting anything.
void releaseUnit() {
  if (resultFile.fd >= 0) {
    ::close(resultFile.fd);
  }
  resultFile.fd = -1;
  resultFile.pending.clear();
}

// A write fault ends the file: the unit is freed before the error is raised.
[[noreturn]] void failWrite() {
  std::string text = unitText("error during write", resultFile.name);
  releaseUnit();
  throw FatalError{38, std::move(text)};
}

void flushResultFile() {
  if (!writeAll(resultFile.fd, resultFile.pending)) {
    failWrite();
  }
  resultFile.pending.clear();
}

// Result-file records are written into unit 1, which must be open.
void requireResultFile() {
  if (resultFile.fd < 0) {
    throw FatalError{38, unitText("error during write", resultFile.name)};
  }
}

// The lines laid out so far go to the OS once they fill the buffer: after
// every record, however the records were laid out.
void flushWhenFull() {
  if (resultFile.pending.size() >= flushThreshold) {
    flushResultFile();
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Console writer thread
// ---------------------------------------------------------------------------

namespace {

// Records queued for the writer thread: one producer (the thread that writes
// console records) and one consumer (the writer). A slot holds one laid-out
// record: a progress record takes 91 bytes. The records of the work after the
// steps, many more and longer, do not come this way (writeRecords).
struct ConsoleQueue {
  static constexpr std::size_t slots = 256;
  static constexpr std::size_t slotBytes = 128;
  struct Slot {
    std::size_t size = 0;
    std::array<char, slotBytes> bytes{};
  };
  std::array<Slot, slots> ring;
  // Records queued and records written so far; the ring index is the count
  // modulo `slots`.
  std::atomic<std::size_t> queued{0}, written{0};
  std::atomic<bool> closing{false};
  std::thread writer;
  bool running = false;
};
ConsoleQueue *consoleQueue = nullptr;

// How long the writer sleeps when it finds the queue empty, and the producer
// when it finds it full: a few steps of the time loop, so records still go out
// as they come, and long enough that an idle writer costs next to nothing.
constexpr auto consolePoll = std::chrono::microseconds(100);

// The records queued are handed to the OS together, as many whole records as
// fit in PIPE_BUF bytes to a write: the work after the steps writes some
// 670 000 records on 801 x 561, and a write each took 0.7 s of the run to a
// file (bench/README.md). A write of at most PIPE_BUF bytes reaches a pipe
// whole, so no other writer's line can land inside a record.
void runConsoleWriter(ConsoleQueue &q) {
  std::size_t next = q.written.load(std::memory_order_relaxed);
  std::string batch;
  batch.reserve(PIPE_BUF);
  for (;;) {
    const std::size_t queued = q.queued.load(std::memory_order_acquire);
    if (next == queued) {
      // `closing` is set after the last record was queued, so a queue still
      // empty when it is seen is empty for good.
      if (q.closing.load(std::memory_order_acquire) &&
          next == q.queued.load(std::memory_order_acquire)) {
        return;
      }
      std::this_thread::sleep_for(consolePoll);
      continue;
    }
    batch.clear();
    for (; next != queued; ++next) {
      const ConsoleQueue::Slot &slot = q.ring[next % ConsoleQueue::slots];
      if (batch.size() + slot.size > PIPE_BUF) {
        break;
      }
      batch.append(slot.bytes.data(), slot.size);
    }
    // A console that refuses the bytes does not stop the analysis.
    writeConsole(batch);
    // The slots are free, and the records out, only now: a record too long
    // for a slot is written by its producer once all before it are out.
    q.written.store(next, std::memory_order_release);
  }
}

// Hands a record to the writer thread; false when the caller must write it
// itself, which it may then do at once: a record too long for a slot first
// waits until everything queued before it has been written.
bool queueConsoleRecord(std::string_view record) {
  ConsoleQueue *q = consoleQueue;
  if (q == nullptr || !q->running) {
    return false;
  }
  const std::size_t n = q->queued.load(std::memory_order_relaxed);
  const bool fits = record.size() <= ConsoleQueue::slotBytes;
  // Records that may still be waiting: with room for this one, or none.
  const std::size_t pending = fits ? ConsoleQueue::slots - 1 : 0;
  while (n - q->written.load(std::memory_order_acquire) > pending) {
    std::this_thread::sleep_for(consolePoll);
  }
  if (!fits) {
    return false;
  }
  ConsoleQueue::Slot &slot = q->ring[n % ConsoleQueue::slots];
  std::memcpy(slot.bytes.data(), record.data(), record.size());
  slot.size = record.size();
  q->queued.store(n + 1, std::memory_order_release);
  return true;
}

} // namespace

ConsoleWriter::ConsoleWriter() {
  if (consoleQueue != nullptr) {
    return;
  }
  auto *q = new (std::nothrow) ConsoleQueue;
  if (q == nullptr) {
    return;
  }
  try {
    q->writer = std::thread(runConsoleWriter, std::ref(*q));
    q->running = true;
  } catch (const std::system_error &) {
    // No thread: the records are written by their caller, as without a writer.
  }
  consoleQueue = q;
  owner = true;
}

ConsoleWriter::~ConsoleWriter() {
  ConsoleQueue *q = consoleQueue;
  if (!owner || q == nullptr) {
    return;
  }
  if (q->running) {
    q->closing.store(true, std::memory_order_release);
    q->writer.join();
  }
  consoleQueue = nullptr;
  delete q;
}

namespace {
bool consoleUtf8 = false;
} // namespace

void setConsoleUtf8(bool on) { consoleUtf8 = on; }

void appendUtf8(std::string &out, std::string_view latin1) {
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
}

namespace {

// One laid-out console record to wherever the console goes.
void writeConsoleLine(std::string_view line) {
  if (consoleCapture != nullptr) {
    consoleCapture->append(line);
    return;
  }
  if (consoleUtf8) {
    static std::string utf8;
    utf8.clear();
    appendUtf8(utf8, line);
    line = utf8;
  }
  if (!queueConsoleRecord(line)) {
    // A console that refuses the bytes does not stop the analysis.
    writeConsole(line);
  }
}

// The most bytes of console records one write hands to the OS: a pipe (or
// anything else) takes PIPE_BUF bytes whole, so that no other writer's line
// can land inside a record; a regular file takes every write whole.
std::size_t consoleWriteLimit() {
  struct stat st {};
  return ::fstat(1, &st) == 0 && S_ISREG(st.st_mode) ? std::size_t{1} << 16 : PIPE_BUF;
}

// Records laid out one after another in `text`, record k ending at ends[k],
// to wherever the console goes: as many whole records to a write as the
// limit takes (a longer record alone), once everything queued before them
// for the writer thread is out.
void writeConsoleRecords(std::string_view text, std::span<const std::size_t> ends,
                         std::size_t limit) {
  if (consoleCapture != nullptr) {
    consoleCapture->append(text);
    return;
  }
  static std::string utf8;
  static std::vector<std::size_t> utf8Ends;
  if (consoleUtf8) {
    utf8.clear();
    utf8Ends.clear();
    std::size_t start = 0;
    for (const std::size_t end : ends) {
      appendUtf8(utf8, text.substr(start, end - start));
      utf8Ends.push_back(utf8.size());
      start = end;
    }
    text = utf8;
    ends = utf8Ends;
  }
  if (ConsoleQueue *q = consoleQueue; q != nullptr && q->running) {
    while (q->written.load(std::memory_order_acquire) !=
           q->queued.load(std::memory_order_relaxed)) {
      std::this_thread::sleep_for(consolePoll);
    }
  }
  std::size_t start = 0;
  for (std::size_t k = 0; k < ends.size();) {
    std::size_t end = ends[k++];
    while (k < ends.size() && ends[k] - start <= limit) {
      end = ends[k++];
    }
    writeConsole(text.substr(start, end - start));
    start = end;
  }
}

} // namespace

void writeRecord(Destination dest, std::span<const Item> items) {
  if (dest == Destination::Console) {
    // Reused across records: the progress record of every step allocates nothing.
    static std::string line;
    line.clear();
    layoutRecord(line, items);
    writeConsoleLine(line);
    return;
  }
  requireResultFile();
  layoutRecord(resultFile.pending, items);
  flushWhenFull();
}

void writeRecords(Destination dest, std::int64_t count, int threads,
                  const std::function<void(std::int64_t, std::vector<Item> &)> &itemsOf) {
  if (count <= 0) {
    return;
  }
  if (dest == Destination::ResultFile) {
    requireResultFile();
  }
  constexpr std::int64_t chunkRecords = 512;
  const std::int64_t chunks = (count + chunkRecords - 1) / chunkRecords;
  const std::size_t limit = dest == Destination::Console ? consoleWriteLimit() : 0;
  // A chunk of records laid out together, and each record's end in it.
  struct alignas(64) Chunk {
    std::string text;
    std::vector<std::size_t> ends;
    // With workers: the chunk laid out in it (failed: its worker stopped on
    // an error), and the last chunk that may be laid out in it.
    std::atomic<int> holds{-1}, mayHold{0};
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
  // To the result file, the lines go to the OS at the same records as when
  // writeRecord writes them one by one.
  const auto writeOut = [&](const Chunk &b) {
    if (dest == Destination::Console) {
      writeConsoleRecords(b.text, b.ends, limit);
      return;
    }
    std::size_t start = 0;
    for (const std::size_t end : b.ends) {
      resultFile.pending.append(b.text, start, end - start);
      start = end;
      flushWhenFull();
    }
  };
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
  constexpr int failed = -2;
  const int buffers = 2 * workers;
  std::vector<Chunk> chunk(static_cast<std::size_t>(buffers));
  for (int k = 0; k < buffers; ++k) {
    chunk[static_cast<std::size_t>(k)].mayHold.store(k, std::memory_order_relaxed);
  }
  std::atomic<bool> stop{false};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto work = [&](int w) {
    std::vector<Item> items;
    for (int c = w; c < chunks; c += workers) {
      Chunk &b = chunk[static_cast<std::size_t>(c % buffers)];
      for (int may = b.mayHold.load(std::memory_order_acquire); may < c;
           may = b.mayHold.load(std::memory_order_acquire)) {
        b.mayHold.wait(may, std::memory_order_acquire);
      }
      if (stop.load(std::memory_order_acquire)) {
        return;
      }
      try {
        layOut(b, c, items);
      } catch (...) {
        {
          const std::lock_guard lock(failureLock);
          if (!failure) {
            failure = std::current_exception();
          }
        }
        b.holds.store(failed, std::memory_order_release);
        b.holds.notify_one();
        return;
      }
      b.holds.store(c, std::memory_order_release);
      b.holds.notify_one();
    }
  };
  std::vector<std::thread> pool;
  // Reserved before any thread starts: a vector that grew while some ran
  // could fail with threads that nobody joins.
  pool.reserve(static_cast<std::size_t>(workers));
  const auto finish = [&] {
    // Every buffer then may hold anything, so that no worker still waits;
    // each sees the stop before it lays out another chunk.
    stop.store(true, std::memory_order_release);
    for (Chunk &b : chunk) {
      b.mayHold.store(INT_MAX, std::memory_order_release);
      b.mayHold.notify_one();
    }
    for (std::thread &t : pool) {
      t.join();
    }
  };

  try {
    for (int w = 0; w < workers; ++w) {
      pool.emplace_back(work, w);
    }
  } catch (const std::system_error &) {
    // Fewer threads than asked for: nothing is written yet, so all of it is
    // written in turn.
    finish();
    writeInTurn();
    return;
  }
  try {
    for (int c = 0; c < chunks; ++c) {
      Chunk &b = chunk[static_cast<std::size_t>(c % buffers)];
      int holds = b.holds.load(std::memory_order_acquire);
      while (holds != c && holds != failed) {
        b.holds.wait(holds, std::memory_order_acquire);
        holds = b.holds.load(std::memory_order_acquire);
      }
      if (holds == failed) {
        break;
      }
      writeOut(b);
      b.mayHold.store(c + buffers, std::memory_order_release);
      b.mayHold.notify_one();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (failure) {
    std::rethrow_exception(failure);
  }
}

void openResultFile(const char *name) {
  if (resultFile.fd >= 0) {
    closeResultFile();
  }
  int fd;
  do {
    fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int cause = errno;
    const std::string fileName = name;
    switch (cause) {
    case EACCES:
    case EPERM:
    case EROFS:
      throw FatalError{9, unitText("permission to access file denied", fileName)};
    case ENOENT:
    case ENOTDIR:
      throw FatalError{29, unitText("file not found", fileName)};
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      throw FatalError{43, unitText("file name specification error", fileName)};
    case ENODEV:
    case ENXIO:
      throw FatalError{42, unitText("no such device", fileName)};
    default:
      throw FatalError{30, unitText("open failure", fileName)};
    }
  }
  resultFile.fd = fd;
  resultFile.name = name;
  resultFile.pending.clear();
  resultFile.pending.reserve(flushThreshold + 4096);
}

void closeResultFile() {
  if (resultFile.fd < 0) {
    return;
  }
  flushResultFile();
  const int fd = resultFile.fd;
  resultFile.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    throw FatalError{38, unitText("error during write", resultFile.name)};
  }
}

void abandonResultFile() {
  if (resultFile.fd < 0) {
    return;
  }
  // What was written so far is kept, as far as the OS takes it.
  writeAll(resultFile.fd, resultFile.pending);
  releaseUnit();
}

void captureConsole(std::string *buffer) { consoleCapture = buffer; }

ConsoleLoss consoleLoss() {
  return {consoleFault.error.load(std::memory_order_relaxed),
          consoleFault.written.load(std::memory_order_relaxed),
          consoleFault.lost.load(std::memory_order_relaxed)};
}

} // namespace zapata
