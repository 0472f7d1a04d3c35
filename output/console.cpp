// The console: records to standard output, whole and in order, from the
// caller or from a writer thread of their own, in Latin-1 or UTF-8.

#include "output/console.h"

#include "output/descriptor.h"
#include "threads/team.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zapata {

namespace {

std::string *consoleCapture = nullptr;
bool consoleUtf8 = false;
// Where console records go: standard output (1), the descriptor of the file
// of --console, or nowhere (-1).
int consoleTarget = 1;

// What became of the console's bytes: the first error of a write to standard
// output, and the bytes it took and lost. After an error nothing more is
// written there, so what was written is the console up to that byte. The
// console's writes come from one thread at a time, but not always the same.
struct ConsoleFault {
  std::atomic<int> error{0};
  std::atomic<std::uint64_t> written{0}, lost{0};
};
// Standard output's, and the console file's: a full disk under the file
// does not keep the prompts and the banner from the terminal.
ConsoleFault consoleFault, consoleFileFault;

// Hands all of data to where the console goes, as far as it takes it.
void writeConsole(std::string_view data) {
  const int fd = consoleTarget;
  if (fd < 0) {
    return;
  }
  ConsoleFault &fault = fd == 1 ? consoleFault : consoleFileFault;
  if (fault.error.load(std::memory_order_relaxed) == 0) {
    const Written written = writeAll(fd, data);
    fault.written.fetch_add(written.bytes, std::memory_order_relaxed);
    if (written.error != 0) {
      fault.error.store(written.error, std::memory_order_relaxed);
    }
    data.remove_prefix(written.bytes);
  }
  fault.lost.fetch_add(data.size(), std::memory_order_relaxed);
}

// Records queued for the writer thread: one producer (the thread that writes
// console records) and one consumer (the writer). A slot holds one laid-out
// record: a progress record takes 91 bytes. The records of the work after the
// steps, many more and longer, do not come this way (writeRecords).
struct ConsoleQueue {
  static constexpr int slots = 256;
  static constexpr std::size_t slotBytes = 128;
  struct Slot {
    std::size_t size = 0;
    std::array<char, slotBytes> bytes{};
  };
  std::array<Slot, slots> ring;
  // Records queued and records written so far; the ring index is the count
  // modulo `slots`. `posted` is `queued`, and one more once the writer is to
  // end, which it does when it has written everything queued.
  Signal queued, written, posted;
  std::optional<Team> writer;
};
ConsoleQueue *consoleQueue = nullptr;

// How long the writer spins for the next record before it sleeps: it runs
// only where a core is left over, and a record that finds it asleep costs
// the thread of the time loop that queues it a wake-up in the kernel.
constexpr std::uint64_t writerSpinTicks = 20 * defaultSpinTicks;

// The records queued are handed to the OS together, as many whole records as
// fit in PIPE_BUF bytes to a write: the work after the steps writes some
// 670 000 records on 801 x 561, and a write each took 0.7 s of the run to a
// file (bench/README.md). A write of at most PIPE_BUF bytes reaches a pipe
// whole, so no other writer's line can land inside a record.
void runConsoleWriter(ConsoleQueue &q) {
  int next = q.written.value.load(std::memory_order_relaxed);
  std::array<char, PIPE_BUF> batch;
  for (;;) {
    waitForSignal(q.posted, next + 1, writerSpinTicks);
    const int queued = q.queued.value.load(std::memory_order_acquire);
    if (next == queued) {
      // Posted without a record: the end, after the last record was queued.
      return;
    }
    std::size_t size = 0;
    for (; next != queued; ++next) {
      const ConsoleQueue::Slot &slot = q.ring[static_cast<std::size_t>(next % ConsoleQueue::slots)];
      if (size + slot.size > batch.size()) {
        break;
      }
      std::memcpy(batch.data() + size, slot.bytes.data(), slot.size);
      size += slot.size;
    }
    // A console that refuses the bytes does not stop the analysis.
    writeConsole(std::string_view(batch.data(), size));
    // The slots are free, and the records out, only now: a record too long
    // for a slot is written by its producer once all before it are out.
    raiseSignal(q.written, next);
  }
}

// Hands a record to the writer thread; false when the caller must write it
// itself, which it may then do at once: a record too long for a slot first
// waits until everything queued before it has been written.
bool queueConsoleRecord(std::string_view record) {
  ConsoleQueue *q = consoleQueue;
  if (q == nullptr || !q->writer) {
    return false;
  }
  const int n = q->queued.value.load(std::memory_order_relaxed);
  const bool fits = record.size() <= ConsoleQueue::slotBytes;
  // Records that may still be waiting: with room for this one, or none.
  const int pending = fits ? ConsoleQueue::slots - 1 : 0;
  waitForSignal(q->written, n - pending);
  if (!fits) {
    return false;
  }
  ConsoleQueue::Slot &slot = q->ring[static_cast<std::size_t>(n % ConsoleQueue::slots)];
  std::memcpy(slot.bytes.data(), record.data(), record.size());
  slot.size = record.size();
  q->queued.value.store(n + 1, std::memory_order_release);
  raiseSignal(q->posted, n + 1);
  return true;
}

// Waits until everything queued for the writer thread is out.
void drainConsoleQueue() {
  if (ConsoleQueue *q = consoleQueue; q != nullptr && q->writer) {
    waitForSignal(q->written, q->queued.value.load(std::memory_order_relaxed));
  }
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
    q->writer.emplace(1, [q](int, int) { runConsoleWriter(*q); });
    if (q->writer->size() == 0) {
      q->writer.reset();
    }
  } catch (const std::exception &) {
    // No thread: the records are written by their caller, as without a writer.
    q->writer.reset();
  }
  consoleQueue = q;
  owner = true;
}

ConsoleWriter::~ConsoleWriter() {
  ConsoleQueue *q = consoleQueue;
  if (!owner || q == nullptr) {
    return;
  }
  if (q->writer) {
    raiseSignal(q->posted, q->queued.value.load(std::memory_order_relaxed) + 1);
    // The writer allocates nothing and throws nothing; a failure, were there
    // one, would only have cost records of the console.
    try {
      q->writer->join();
    } catch (...) {
    }
  }
  consoleQueue = nullptr;
  delete q;
}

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
  if (consoleUtf8 && consoleTarget == 1) {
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
  return ::fstat(consoleTarget, &st) == 0 && S_ISREG(st.st_mode) ? std::size_t{1} << 16 : PIPE_BUF;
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
  if (consoleUtf8 && consoleTarget == 1) {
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
  drainConsoleQueue();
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

// Records that go nowhere are not laid out at all.
bool consoleDropped() { return consoleTarget < 0 && consoleCapture == nullptr; }

} // namespace

void writeRecord(Destination, std::span<const Item> items) {
  if (consoleDropped()) {
    return;
  }
  // Reused across records: the progress record of every step allocates nothing.
  static std::string line;
  line.clear();
  layoutRecord(line, items);
  writeConsoleLine(line);
}

void writeRecords(Destination, std::int64_t count, int threads,
                  const std::function<void(std::int64_t, std::vector<Item> &)> &itemsOf) {
  if (consoleDropped()) {
    return;
  }
  const std::size_t limit = consoleWriteLimit();
  layOutRecords(count, threads, itemsOf,
                [limit](std::string_view text, std::span<const std::size_t> ends) {
                  writeConsoleRecords(text, ends, limit);
                });
}

void captureConsole(std::string *buffer) { consoleCapture = buffer; }

void setConsoleTarget(int fd) { consoleTarget = fd; }

namespace {

ConsoleLoss lossOf(const ConsoleFault &fault) {
  return {fault.error.load(std::memory_order_relaxed),
          fault.written.load(std::memory_order_relaxed),
          fault.lost.load(std::memory_order_relaxed)};
}

} // namespace

ConsoleLoss consoleLoss() { return lossOf(consoleFault); }

ConsoleLoss consoleFileLoss() { return lossOf(consoleFileFault); }

} // namespace zapata
