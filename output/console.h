#pragma once
// The console: laid-out records (output/record.h) to standard output. A
// record is handed to the OS when it is complete, whole; a console that
// refuses the bytes does not stop the analysis (consoleLoss says what it
// lost). This is the only state of the record writer
// that lives as long as the process: where the console goes, its encoding and
// its writer thread.

#include "output/record.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zapata {

enum class Destination : unsigned char { Console };

// Writes one record to the console.
void writeRecord(Destination dest, std::span<const Item> items);

inline void writeRecord(Destination dest, std::initializer_list<Item> items) {
  writeRecord(dest, std::span<const Item>(items.begin(), items.size()));
}

// Writes records 0..count-1 to the console in order, as writeRecord would one
// after another, laid out on up to `threads` threads (layOutRecords). They go
// to the OS many to a write, whole ones only: at most PIPE_BUF bytes to a
// write (which a pipe takes whole), or 64 KiB when standard output is a
// regular file, once everything queued for the writer thread before them is
// out.
void writeRecords(Destination dest, std::int64_t count, int threads,
                  const std::function<void(std::int64_t, std::vector<Item> &)> &itemsOf);

// While one of these exists, console records are laid out by the caller and
// handed to the OS by a writer thread of their own, in order, so that the
// caller does not wait for the console. The writer hands the records it finds
// queued over together, whole records in writes of at most PIPE_BUF bytes,
// which a pipe takes whole. Its end waits until every queued record has been
// written. Where no thread can be started, records are written as before.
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
// showing UTF-8; files and pipes keep the Latin-1 bytes, and so does the file
// of --console (setConsoleTarget).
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

// From now on console records go to the descriptor fd: 1, standard output
// (the default); the file of --console, opened by the caller and kept open
// while records go there; or -1, nowhere (the records are not even laid
// out). Changed only while no ConsoleWriter exists.
void setConsoleTarget(int fd);

// What the file of --console lost, as consoleLoss says it of standard output.
ConsoleLoss consoleFileLoss();

// Test hook: while buffer is non-null, console records are appended to it
// instead of being written to standard output.
void captureConsole(std::string *buffer);

} // namespace zapata
