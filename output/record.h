#pragma once
// The record writer. Every line the program writes, to the console or to the
// open result file, is laid out here: one output statement is one record of
// text, integer and real items, broken into lines of at most 80 characters,
// each ending in CR LF.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zapata {

enum class ItemKind : unsigned char { Text, Integer, Real };

struct Item {
  ItemKind kind = ItemKind::Text;
  std::string_view text;    // Text: the bytes, written at full length
  std::int32_t integer = 0; // Integer: 12-character field
  float real = 0.0f;        // Real: 15-character field

  static constexpr Item txt(std::string_view s) { return Item{ItemKind::Text, s, 0, 0.0f}; }
  static constexpr Item num(std::int32_t n) { return Item{ItemKind::Integer, {}, n, 0.0f}; }
  static constexpr Item num(float x) { return Item{ItemKind::Real, {}, 0, x}; }
};

enum class Destination : unsigned char { Console, ResultFile };

inline constexpr int lineLimit = 80;
inline constexpr int integerWidth = 12;
inline constexpr int realWidth = 15;
inline constexpr int resultUnit = 1; // unit number of the result file
inline constexpr int consoleInputUnit = -4;

// Writes the 12-character integer field of n into out[0..11].
void formatInteger(char *out, std::int32_t n);

// Writes the 15-character real field of x into out[0..14]: exact decimal digits
// of the stored single, rounded to nearest with ties to even; fixed form for
// 0.1 <= |x| < 10000000 after rounding to 7 digits, exponent form otherwise.
void formatReal(char *out, float x);

// Lays out one record by the line rules and appends its lines, each followed by
// CR LF, to out.
void layoutRecord(std::string &out, std::span<const Item> items);

// Writes one record to the console (handed to the OS when the record is
// complete) or to the open result file (buffered until it is closed).
// Throws FatalError 38 when a result-file line cannot be written.
void writeRecord(Destination dest, std::span<const Item> items);

inline void writeRecord(Destination dest, std::initializer_list<Item> items) {
  writeRecord(dest, std::span<const Item>(items.begin(), items.size()));
}

// Writes records 0..count-1 in order, as writeRecord would one after another;
// `itemsOf(n, items)` sets the items of record n. Up to `threads` threads lay
// the records out, a few hundred at a time, while the calling thread writes
// them, so itemsOf must read only what none of them writes. The same bytes
// for any number of threads. Console records go to the OS many to a write,
// whole ones only: at most PIPE_BUF bytes to a write (which a pipe takes
// whole), or 64 KiB when standard output is a regular file; to the result
// file they go as writeRecord would send them.
void writeRecords(Destination dest, std::int64_t count, int threads,
                  const std::function<void(std::int64_t, std::vector<Item> &)> &itemsOf);

// Opens the named result file on unit 1 in the working directory, creating it
// or discarding its old content. Throws FatalError 9, 29, 30, 42 or 43.
void openResultFile(const char *name);

// Completes and closes the result file on unit 1. Throws FatalError 38 when the
// buffered lines cannot be written or the close fails.
void closeResultFile();

// Closes the result file, if one is open, without reporting errors: used on the
// way out of a fatal error.
void abandonResultFile();

// While one of these exists, console records are laid out by the caller and
// handed to the OS by a writer thread of their own, in order, so that the
// caller does not wait for the console. The writer hands the records it finds
// queued over together, whole records in writes of at most PIPE_BUF bytes,
// which a pipe takes whole. Its end waits until every queued record has been
// written. Where no thread can be started, records are written as before.
// Records of writeRecords, already many together, are written by the caller
// once everything queued before them is out.
// Records must come from one thread at a time; a writer made while another
// exists does nothing.
class ConsoleWriter {
public:
  ConsoleWriter();
  ~ConsoleWriter();
  ConsoleWriter(const ConsoleWriter &) = delete;
  ConsoleWriter &operator=(const ConsoleWriter &) = delete;

private:
  bool owner = false;
};

// From now on console records are re-encoded from Latin-1 to UTF-8 (on), or
// written as stored (off, the default). For a console that is a terminal
// showing UTF-8; files and pipes keep the Latin-1 bytes.
void setConsoleUtf8(bool on);

// Appends text, read as Latin-1, to out in UTF-8.
void appendUtf8(std::string &out, std::string_view latin1);

// What the console lost: the error (an errno value) of the first write to
// standard output that failed, or 0, and the bytes written before it and
// lost from it on. The analysis goes on when the console fails; nothing is
// written there after the error.
struct ConsoleLoss {
  int error = 0;
  std::uint64_t written = 0, lost = 0;
};
ConsoleLoss consoleLoss();

// Test hook: while buffer is non-null, console records are appended to it
// instead of being written to standard output.
void captureConsole(std::string *buffer);

} // namespace zapata
