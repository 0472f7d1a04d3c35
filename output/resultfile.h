#pragma once
// A result file: laid-out records (output/record.h) to a file of the working
// directory, on unit 1 in the messages of its errors. The lines go to the OS
// in blocks of 64 KiB and when the file is closed. A file of a result set
// (output/resultset.h) is written under its temporary name, and closing it
// syncs it to the disk.

#include "output/record.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace zapata {

inline constexpr int resultUnit = 1; // unit number of the result file

class ResultFile {
public:
  // Opens the named file, creating it or discarding its old content. Throws
  // FatalError 9, 29, 30, 42 or 43.
  explicit ResultFile(const char *name);
  // Creates `temporary`, a name that must not exist yet and is never followed
  // as a link, for the file called `name` in the messages; the file is synced
  // when it is closed and removed when it is given up. Throws as above.
  ResultFile(const std::string &name, const std::string &temporary);
  // A file not closed is abandoned: what was laid out goes to the OS as far
  // as it takes it, and the file is closed without a word (the way out of a
  // fatal error).
  ~ResultFile();
  ResultFile(const ResultFile &) = delete;
  ResultFile &operator=(const ResultFile &) = delete;

  // Writes one record. Throws FatalError 38 when a line cannot be written or
  // the file is no longer open (a write failed before).
  void write(std::span<const Item> items);
  void write(std::initializer_list<Item> items) {
    write(std::span<const Item>(items.begin(), items.size()));
  }
  // Writes records 0..count-1 in order, laid out on up to `threads` threads
  // (layOutRecords); the lines go to the OS at the same records as when
  // write() writes them one by one.
  void writeRecords(std::int64_t count, int threads,
                    const std::function<void(std::int64_t, std::vector<Item> &)> &itemsOf);
  // Completes and closes the file (synced, for a temporary). Throws
  // FatalError 38 when the buffered lines cannot be written or the sync or
  // the close fails; a file closed, or given up after a write error, is not
  // closed again.
  void close();
  // Gives the file up as the destructor does.
  void abandon();

private:
  void require();
  void flush();
  void flushWhenFull();
  [[noreturn]] void failWrite();
  void release();
  void open(const char *path, int flags);

  int fd = -1;
  std::string name;
  std::string temporary; // empty: the file is written under its own name
  std::string pending;
};

} // namespace zapata
