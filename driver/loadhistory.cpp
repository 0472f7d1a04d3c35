#include "driver/loadhistory.h"

#include "driver/diagnostics.h"
#include "driver/digest.h"
#include "driver/memory.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zapata {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The blank-separated words of a line.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && isBlank(line[k])) {
      ++k;
    }
    const std::size_t start = k;
    while (k < line.size() && !isBlank(line[k])) {
      ++k;
    }
    if (k > start) {
      words.push_back(line.substr(start, k - start));
    }
  }
  return words;
}

// A leading '+' is the sign exported tables often write; from_chars takes
// none, and a second sign is not a number.
std::string_view withoutPlus(std::string_view word) {
  return word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+' ? word.substr(1)
                                                                               : word;
}

// The word as a number of type T, the whole word read; otherwise why not.
template <typename T> std::string readNumber(std::string_view word, T &value) {
  const std::string_view digits = withoutPlus(word);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::general);
  if (end != digits.data() + digits.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    return quoteText(word) + " is not a number";
  }
  if (error == std::errc::result_out_of_range) {
    // Below the smallest subnormal a number is its nearest value, zero;
    // beyond the largest one there is none. The C library tells the two
    // apart (the word is a plain decimal number, as from_chars found).
    const double wide = std::strtod(std::string(digits).c_str(), nullptr);
    if (std::fabs(wide) < 1.0) {
      value = static_cast<T>(wide);
      return {};
    }
    return quoteText(word) + (sizeof(T) == 4 ? " is beyond single precision (at most 3.4e38)"
                                             : " is beyond double precision");
  }
  if (!std::isfinite(value)) {
    return quoteText(word) + " is not a finite number";
  }
  return {};
}

std::string shortest(double x) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, x).ptr;
  return std::string(text, end);
}

} // namespace

bool LoadHistoryParser::refuse(const std::string &why) {
  refused_ = true;
  read_.refusal = why;
  return false;
}

bool LoadHistoryParser::takeLine(std::string_view line) {
  ++lineNumber_;
  const std::string at = "line " + std::to_string(lineNumber_) + ": ";
  const std::size_t hash = line.find('#');
  const std::vector<std::string_view> words =
      wordsOf(hash == line.npos ? line : line.substr(0, hash));
  if (words.empty()) {
    return true;
  }
  if (words.size() != 2) {
    return refuse(at + "a line holds a time (s) and a stress (N/m2), two numbers; this one holds " +
                  std::to_string(words.size()) + " words");
  }
  double t = 0.0;
  float q = 0.0f;
  std::string why = readNumber(words[0], t);
  if (why.empty()) {
    why = readNumber(words[1], q);
  }
  if (!why.empty()) {
    return refuse(at + why);
  }
  LoadHistory &h = read_.history;
  if (!h.t.empty() && !(t > h.t.back())) {
    return refuse(at + "the time " + shortest(t) + " s does not come after the time before it, " +
                  shortest(h.t.back()) + " s: the times must increase");
  }
  if (h.t.size() == h.t.capacity()) {
    // The table grows by halves, and never past the memory it may have.
    const std::int64_t points = static_cast<std::int64_t>(h.t.size());
    std::int64_t more = std::max<std::int64_t>(1024, points + points / 2);
    if (room_ >= 0 && more * historyPointBytes > room_) {
      more = room_ / historyPointBytes;
    }
    if (more <= points) {
      return refuse(at + "the history is too long for memory: " + std::to_string(points + 1) +
                    " points and more take over " + mebibytes((points + 1) * historyPointBytes) +
                    ", and the process can have " + mebibytes(room_));
    }
    try {
      h.t.reserve(static_cast<std::size_t>(more));
      h.q.reserve(static_cast<std::size_t>(more));
    } catch (const std::bad_alloc &) {
      return refuse(at + "the history is too long for memory: " + std::to_string(more) +
                    " points cannot be had");
    }
  }
  h.t.push_back(t);
  h.q.push_back(q);
  return true;
}

bool LoadHistoryParser::add(std::string_view bytes) {
  digest_.add(bytes);
  while (!refused_ && !bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (pending_.size() + piece.size() > historyLineLimit) {
      return refuse("line " + std::to_string(lineNumber_ + 1) + ": longer than " +
                    std::to_string(historyLineLimit) + " bytes");
    }
    if (end == bytes.npos) {
      pending_.append(piece);
      break;
    }
    if (pending_.empty()) {
      takeLine(piece);
    } else {
      pending_.append(piece);
      takeLine(pending_);
      pending_.clear();
    }
    bytes.remove_prefix(end + 1);
  }
  return !refused_;
}

LoadHistoryRead LoadHistoryParser::finish() {
  if (!refused_ && !pending_.empty()) {
    takeLine(pending_);
  }
  if (!refused_ && read_.history.t.empty()) {
    refuse("no line holds a time and a stress (only blank lines and comments)");
  }
  if (refused_) {
    read_.history = LoadHistory();
  }
  read_.sha256 = digest_.hex();
  return std::move(read_);
}

LoadHistoryRead parseLoadHistory(std::string_view text, std::int64_t roomBytes) {
  LoadHistoryParser parser(roomBytes);
  parser.add(text);
  return parser.finish();
}

LoadHistoryRead readLoadHistory(const std::string &path) {
  const std::string name = "load history " + quoteText(path, 200) + ": ";
  LoadHistoryRead failed;
  // Opened without waiting, so that a FIFO without a writer is refused below
  // rather than holding the run before its first question.
  int flags = O_RDONLY | O_CLOEXEC;
#ifdef O_NONBLOCK
  flags |= O_NONBLOCK;
#endif
  const auto notRegular = [&](bool directory) {
    failed.refusal = name + (directory ? "a directory" : "not a regular file") +
                     " (a FIFO or a device is not read: the file is read whole before the run)";
    return failed;
  };
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    const int cause = errno;
    // Windows refuses to open a directory as it refuses a file it may not
    // read: which it was is asked of the name, so that both systems say it.
    struct ::stat named {};
    if (::stat(path.c_str(), &named) == 0 && S_ISDIR(named.st_mode)) {
      return notRegular(true);
    }
    failed.refusal = name + std::strerror(cause);
    return failed;
  }
  struct ::stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const bool directory = S_ISDIR(status.st_mode);
    ::close(fd);
    return notRegular(directory);
  }
  LoadHistoryParser parser(tightestRoom(readMemoryRoom()));
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const auto got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      failed.refusal = name + std::strerror(errno);
      ::close(fd);
      return failed;
    }
    if (got == 0 || !parser.add(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      break;
    }
  }
  ::close(fd);
  LoadHistoryRead read = parser.finish();
  if (!read.refusal.empty()) {
    read.refusal = name + read.refusal;
  }
  return read;
}

} // namespace zapata
