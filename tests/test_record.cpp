// Record writer: the integer and real fields, the line rules of a record, the
// console and the result file on unit 1.

#include "model/error.h"
#include "output/console.h"
#include "output/record.h"
#include "output/resultfile.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <span>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zapata {
namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A field given as the layout tables give it: blanks in front, characters,
// blanks behind.
std::string field(int front, const std::string &chars, int behind) {
  return blanks(front) + chars + blanks(behind);
}

std::string realField(float x) {
  char out[realWidth];
  formatReal(out, x);
  return std::string(out, realWidth);
}

std::string integerField(std::int32_t n) {
  char out[integerWidth];
  formatInteger(out, n);
  return std::string(out, integerWidth);
}

std::string layout(std::initializer_list<Item> items) {
  std::string out;
  layoutRecord(out, std::span<const Item>(items.begin(), items.size()));
  return out;
}

// The lines of a record, each followed by CR LF.
std::string lines(std::initializer_list<std::string> ls) {
  std::string out;
  for (const std::string &l : ls) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// A text of n characters that shows where it was split: "abc...zabc...".
std::string letters(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) {
    s.push_back(static_cast<char>('a' + k % 26));
  }
  return s;
}

// ---------------------------------------------------------------------------
// Integer field
// ---------------------------------------------------------------------------

struct IntegerCase {
  std::int32_t value;
  int front;
  const char *chars;
};

TEST(IntegerField, RightAlignedInTwelveCharacters) {
  const IntegerCase cases[] = {
      {7, 11, "7"},
      {-41, 9, "-41"},
      {0, 11, "0"},
      {-2147483648, 1, "-2147483648"},
      {2147483647, 2, "2147483647"},
      {100001, 6, "100001"},
      {-1, 10, "-1"},
  };
  for (const IntegerCase &c : cases) {
    EXPECT_EQ(integerField(c.value), field(c.front, c.chars, 0)) << c.value;
  }
  EXPECT_EQ(integerField(INT_MIN), " -2147483648");
}

// ---------------------------------------------------------------------------
// Real field
// ---------------------------------------------------------------------------

struct RealCase {
  float value;
  int front;
  const char *chars;
  int behind;
};

void expectRealCases(std::span<const RealCase> cases) {
  for (const RealCase &c : cases) {
    const std::string expected = field(c.front, c.chars, c.behind);
    ASSERT_EQ(expected.size(), 15u) << "bad table row " << c.chars;
    EXPECT_EQ(realField(c.value), expected)
        << "value " << c.value << " bits " << std::hex << std::bit_cast<std::uint32_t>(c.value);
  }
}

TEST(RealField, LayoutTableExamples) {
  const float inf = std::numeric_limits<float>::infinity();
  const RealCase cases[] = {
      {0.5f, 2, "0.5000000", 4},
      {2.0f, 3, "2.000000", 4},
      {-3.0f, 2, "-3.000000", 4},
      {1234.5f, 3, "1234.500", 4},
      {1234.5625f, 3, "1234.562", 4},
      {100001.0f, 3, "100001.0", 4},
      {9999999.0f, 3, "9999999.", 4},
      {0.1f, 2, "0.1000000", 4},
      {0.05f, 2, "5.0000001E-02", 0},
      {1.0E-05f, 2, "9.9999997E-06", 0},
      {-1.5E-03f, 1, "-1.5000000E-03", 0},
      {1.0E+07f, 2, "1.0000000E+07", 0},
      {12345678.0f, 2, "1.2345678E+07", 0},
      {0.0f, 2, "0.0000000E+00", 0},
      {-0.0f, 2, "0.0000000E+00", 0},
      {std::numeric_limits<float>::quiet_NaN(), 1, "NaN", 11},
      {inf, 1, "Infinity", 6},
      {-inf, 1, "-Infinity", 5},
  };
  expectRealCases(cases);
}

TEST(RealField, FormBoundaries) {
  const RealCase cases[] = {
      // 0.1 is stored as 0.100000001; the single below it is 0.099999994.
      {0.1f, 2, "0.1000000", 4},
      {std::nextafter(0.1f, 0.0f), 2, "9.9999994E-02", 0},
      {-std::nextafter(0.1f, 0.0f), 1, "-9.9999994E-02", 0},
      {9999999.0f, 3, "9999999.", 4},
      {-9999999.0f, 2, "-9999999.", 4},
      {10000000.0f, 2, "1.0000000E+07", 0},
      {-10000000.0f, 1, "-1.0000000E+07", 0},
      // The largest single below 1 keeps seven decimals behind "0.".
      {std::nextafter(1.0f, 0.0f), 2, "0.9999999", 4},
      {1.0f, 3, "1.000000", 4},
      // Rounding to seven digits carries into the leading digit.
      {std::nextafter(2.0f, 0.0f), 3, "2.000000", 4},
      {std::nextafter(100.0f, 0.0f), 3, "99.99999", 4},
      // The smallest and largest magnitudes keep two exponent digits.
      {std::numeric_limits<float>::max(), 2, "3.4028235E+38", 0},
      {std::numeric_limits<float>::min(), 2, "1.1754944E-38", 0},
      {std::numeric_limits<float>::denorm_min(), 2, "1.4012985E-45", 0},
      {-std::numeric_limits<float>::denorm_min(), 1, "-1.4012985E-45", 0},
  };
  expectRealCases(cases);
}

TEST(RealField, ExactTiesGoToTheEvenDigit) {
  const RealCase cases[] = {
      // 1234.5625 has one digit too many for three decimals: 2 is even.
      {1234.5625f, 3, "1234.562", 4},
      {-1234.5625f, 2, "-1234.562", 4},
      // 1234.4375: 7 is odd, the tie rounds up.
      {1234.4375f, 3, "1234.438", 4},
      // 9/2048 = 0.00439453125 exactly: eight digits end on an even 2.
      {9.0f / 2048.0f, 2, "4.3945312E-03", 0},
      // 3/2048 = 0.00146484375 exactly: eight digits end on an odd 7.
      {3.0f / 2048.0f, 2, "1.4648438E-03", 0},
  };
  expectRealCases(cases);
}

TEST(RealField, HistorySampleValues) {
  const RealCase cases[] = {
      {21.0f, 3, "21.00000", 4},         {12.5f, 3, "12.50000", 4},
      {-0.001f, 1, "-1.0000000E-03", 0}, {0.0025f, 2, "2.4999999E-03", 0},
      {-3.75f, 2, "-3.750000", 4},       {1.5E-07f, 2, "1.5000001E-07", 0},
  };
  expectRealCases(cases);
}

TEST(RealField, NonFiniteValuesOfAnySignOrPayload) {
  const float nans[] = {std::bit_cast<float>(0x7FC00000u), std::bit_cast<float>(0xFFC00000u),
                        std::bit_cast<float>(0x7F800001u), std::bit_cast<float>(0xFFFFFFFFu)};
  for (float x : nans) {
    EXPECT_EQ(realField(x), " NaN           ");
  }
}

// ---------------------------------------------------------------------------
// Record layout
// ---------------------------------------------------------------------------

TEST(RecordLayout, WorkedExamples) {
  const std::string r2 = realField(2.0f);
  const std::string t25 = letters(25);
  EXPECT_EQ(layout({Item::txt(t25), Item::num(2.0f)}), lines({" " + t25 + r2}));
  EXPECT_EQ((" " + t25 + r2).size(), 41u);

  // Six reals: five fill 75 characters, the sixth makes a line of its own.
  const std::string f[6] = {realField(1.0f),  realField(-2.0f), realField(0.0f),
                            realField(1e-9f), realField(5e20f), realField(7.0f)};
  EXPECT_EQ(layout({Item::num(1.0f), Item::num(-2.0f), Item::num(0.0f), Item::num(1e-9f),
                    Item::num(5e20f), Item::num(7.0f)}),
            lines({f[0] + f[1] + f[2] + f[3] + f[4], f[5]}));

  // An integer and five reals: 72 characters, then the fifth real alone.
  EXPECT_EQ(layout({Item::num(std::int32_t{41}), Item::num(1.0f), Item::num(-2.0f), Item::num(0.0f),
                    Item::num(1e-9f), Item::num(5e20f)}),
            lines({integerField(41) + f[0] + f[1] + f[2] + f[3], f[4]}));

  // Five reals and a text of 6: the line keeps its separator blank (76).
  const std::string five = f[0] + f[1] + f[2] + f[3] + f[4];
  EXPECT_EQ(layout({Item::num(1.0f), Item::num(-2.0f), Item::num(0.0f), Item::num(1e-9f),
                    Item::num(5e20f), Item::txt("abcdef")}),
            lines({five + " ", " abcdef"}));

  // Four reals and a text of 20: room 20, so the text is split, not moved.
  const std::string t20 = letters(20);
  EXPECT_EQ(layout({Item::num(1.0f), Item::num(-2.0f), Item::num(0.0f), Item::num(1e-9f),
                    Item::txt(t20)}),
            lines({f[0] + f[1] + f[2] + f[3] + " " + t20.substr(0, 19), " " + t20.substr(19)}));

  // A text of 105: a blank and 79 characters, then a blank and the last 26.
  const std::string t105 = letters(105);
  EXPECT_EQ(layout({Item::txt(t105)}), lines({" " + t105.substr(0, 79), " " + t105.substr(79)}));
}

TEST(RecordLayout, LongTexts) {
  struct Case {
    int length;
    std::vector<std::pair<int, int>> pieces; // (start, count) of the text on each line
  };
  const Case cases[] = {
      {0, {{0, 0}}},
      {1, {{0, 1}}},
      {79, {{0, 79}}},
      {80, {{0, 79}, {79, 1}}},
      {158, {{0, 79}, {79, 79}}},
      {159, {{0, 79}, {79, 79}, {158, 1}}},
  };
  for (const Case &c : cases) {
    const std::string t = letters(c.length);
    std::string expected;
    for (auto [start, count] : c.pieces) {
      expected.append(" ").append(t, start, count).append("\r\n");
    }
    EXPECT_EQ(layout({Item::txt(t)}), expected) << "text of " << c.length;
  }
}

TEST(RecordLayout, SeparatorsAndLineBreaks) {
  const std::string i7 = integerField(7);
  const std::string r2 = realField(2.0f);
  // Texts in a row get no separator; a text after a number gets one.
  EXPECT_EQ(layout({Item::txt("ab"), Item::txt("cd")}), lines({" abcd"}));
  EXPECT_EQ(layout({Item::num(std::int32_t{7}), Item::txt("x")}), lines({i7 + " x"}));
  // A number after a text takes no separator of its own.
  EXPECT_EQ(layout({Item::txt("x"), Item::num(2.0f), Item::num(std::int32_t{7})}),
            lines({" x" + r2 + i7}));
  // A line filled to 80 by a number: no separator, the text starts a new line.
  const std::string t67 = letters(67);
  EXPECT_EQ(layout({Item::txt(t67), Item::num(std::int32_t{7}), Item::txt("x")}),
            lines({" " + t67 + i7, " x"}));
  // A line filled to 80 by a text: the next text starts a new line.
  const std::string t79 = letters(79);
  EXPECT_EQ(layout({Item::txt(t79), Item::txt("yz")}), lines({" " + t79, " yz"}));
  // A number that does not fit goes to a new line, without a leading blank.
  const std::string t70 = letters(70);
  EXPECT_EQ(layout({Item::txt(t70), Item::num(2.0f)}), lines({" " + t70, r2}));
  EXPECT_EQ(layout({Item::txt(t67), Item::num(std::int32_t{7})}), lines({" " + t67 + i7}));
  // A number wrapped onto a new line is a number before the next text.
  EXPECT_EQ(layout({Item::txt(t70), Item::num(2.0f), Item::txt("q")}),
            lines({" " + t70, r2 + " q"}));
  // A text that fits in the room before its separator but not after it is split.
  const std::string t65 = letters(65);
  EXPECT_EQ(layout({Item::txt(t65), Item::num(std::int32_t{7}), Item::txt("ab")}),
            lines({" " + t65 + i7 + " a", " b"}));
  // One character more than that room and the text moves whole.
  EXPECT_EQ(layout({Item::txt(t65), Item::num(std::int32_t{7}), Item::txt("abc")}),
            lines({" " + t65 + i7 + " ", " abc"}));
}

TEST(RecordLayout, EmptyRecordIsOneBlank) { EXPECT_EQ(layout({}), lines({" "})); }

TEST(RecordLayout, AppendsAfterExistingContent) {
  std::string out = "earlier\r\n";
  const std::string t79 = letters(79);
  const Item items[] = {Item::txt(t79)};
  layoutRecord(out, items);
  EXPECT_EQ(out, "earlier\r\n" + lines({" " + t79}));
}

TEST(RecordLayout, LatinOneBytesPassUnchanged) {
  EXPECT_EQ(layout({Item::txt("M\xE1ximo \xE9\xED\xF3")}), lines({" M\xE1ximo \xE9\xED\xF3"}));
}

TEST(RecordLayout, HistoryFileRecords) {
  const std::string header = "        nt        Sz(nD,1)       Vx(nD,1)         Vz(nD,1)           "
                             "Sz(nD,41)        Asentamiento(nD,41)";
  ASSERT_EQ(header.size(), 105u);
  const std::string h = layout({Item::txt(header)});
  EXPECT_EQ(h, lines({" " + header.substr(0, 79), " " + header.substr(79)}));
  EXPECT_EQ(header.substr(79), "       Asentamiento(nD,41)");

  // The two maxima: 70 and 68 characters on one line.
  const std::string sz = layout({Item::txt("M\xE1ximo de Szsig  "), Item::num(1234.5f),
                                 Item::txt(" Szsig ("), Item::num(std::int32_t{51}), Item::txt(","),
                                 Item::num(std::int32_t{2}), Item::txt(")")});
  const std::string szLine = " M\xE1ximo de Szsig  " + realField(1234.5f) + "  Szsig (" +
                             integerField(51) + " ," + integerField(2) + " )";
  EXPECT_EQ(szLine.size(), 70u);
  EXPECT_EQ(sz, lines({szLine}));

  const std::string v = layout({Item::txt("M\xE1ximo de Vsig  "), Item::num(3.0e-4f),
                                Item::txt(" Vsig ("), Item::num(std::int32_t{0}), Item::txt(","),
                                Item::num(std::int32_t{-7}), Item::txt(")")});
  const std::string vLine = " M\xE1ximo de Vsig  " + realField(3.0e-4f) + "  Vsig (" +
                            integerField(0) + " ," + integerField(-7) + " )";
  EXPECT_EQ(vLine.size(), 68u);
  EXPECT_EQ(v, lines({vLine}));

  // A sample record: the first five fields, then the sixth alone.
  EXPECT_EQ(
      layout({Item::num(21.0f), Item::num(12.5f), Item::num(-0.001f), Item::num(0.0025f),
              Item::num(-3.75f), Item::num(1.5E-07f)}),
      lines({field(3, "21.00000", 4) + field(3, "12.50000", 4) + field(1, "-1.0000000E-03", 0) +
                 field(2, "2.4999999E-03", 0) + field(2, "-3.750000", 4),
             field(2, "1.5000001E-07", 0)}));
  EXPECT_EQ(layout({Item::txt("Asentamiento total (m) = "), Item::num(2.0f)}),
            lines({" Asentamiento total (m) =    2.000000    "}));
}

// ---------------------------------------------------------------------------
// Console
// ---------------------------------------------------------------------------

struct CapturedConsole : ::testing::Test {
  std::string console;
  void SetUp() override { captureConsole(&console); }
  void TearDown() override { captureConsole(nullptr); }
};

TEST_F(CapturedConsole, RecordsAreLaidOutOneAfterAnother) {
  writeRecord(Destination::Console, {Item::txt("uno")});
  writeRecord(Destination::Console, {Item::num(std::int32_t{3}), Item::num(0.5f)});
  EXPECT_EQ(console, lines({" uno", integerField(3) + realField(0.5f)}));
}

TEST(Console, RecordReachesStandardOutput) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::fflush(stdout);
  const int saved = ::dup(1);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(pipeFds[1], 1), 1);
  writeRecord(Destination::Console, {Item::txt("Dato"), Item::num(std::int32_t{-41})});
  ::dup2(saved, 1);
  ::close(saved);
  ::close(pipeFds[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) {
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  EXPECT_EQ(got, lines({" Dato" + integerField(-41)}));
}

// Standard output on a datagram socket for the duration of a test, so that
// every write(2) arrives as one packet; a reader thread collects them.
struct PacketConsole : ::testing::Test {
  int saved = -1;
  int ends[2] = {-1, -1};
  std::thread reader;
  std::vector<std::string> packets;

  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    std::fflush(stdout);
    saved = ::dup(1);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(::dup2(ends[1], 1), 1);
    ::close(ends[1]);
    reader = std::thread([this] {
      // Larger than any packet, which the socket would cut short.
      std::vector<char> buf(std::size_t{1} << 16);
      for (ssize_t n; (n = ::recv(ends[0], buf.data(), buf.size(), 0)) > 0;) {
        packets.emplace_back(buf.data(), static_cast<std::size_t>(n));
      }
    });
  }
  // Restores standard output, which closes the socket's last writing end.
  void collect() {
    ::dup2(saved, 1);
    ::close(saved);
    saved = -1;
    reader.join();
  }
  void TearDown() override {
    if (saved >= 0) {
      collect();
    }
    ::close(ends[0]);
  }
  // Every packet collected is whole records of `expected`, in order, no more
  // than a pipe takes whole unless one record alone is longer, and together
  // they are all of them.
  void expectWholeRecordsInOrder(const std::vector<std::string> &expected) {
    std::size_t next = 0;
    for (const std::string &packet : packets) {
      ASSERT_LE(packet.size(), std::max<std::size_t>(PIPE_BUF, expected[next].size()));
      std::string records;
      while (records.size() < packet.size() && next < expected.size()) {
        records += expected[next++];
      }
      ASSERT_EQ(packet, records) << "before record " << next;
    }
    EXPECT_EQ(next, expected.size());
  }
};

TEST_F(PacketConsole, WriterThreadWritesEveryRecordWholeAndInOrder) {
  // More records than the writer's queue holds, and among them records of
  // other shapes (a text, whose bytes the caller reuses at once, and one too
  // long for a queue slot), which must still keep their place. The writer may
  // hand several records to one write, but only whole ones, and no more than
  // a pipe takes whole.
  std::vector<std::string> expected;
  const auto expect = [&](std::span<const Item> items) {
    std::string record;
    layoutRecord(record, items);
    expected.push_back(record);
  };
  {
    const ConsoleWriter writer;
    std::string text;
    for (std::int32_t n = 1; n <= 5000; ++n) {
      const std::array<Item, 6> progress = {
          Item::num(n),       Item::num(-1.5f * static_cast<float>(n)),
          Item::num(1.0e-9f), Item::num(0.0f),
          Item::num(2.5f),    Item::num(-7.0e-12f)};
      writeRecord(Destination::Console, progress);
      expect(progress);
      if (n % 300 == 0) {
        text = letters(300); // four lines: longer than a queue slot
        const std::array<Item, 2> withText = {Item::num(n), Item::txt(text)};
        writeRecord(Destination::Console, withText);
        expect(withText);
        text.assign(200, '?');
      }
      if (n % 450 == 0) {
        std::array<Item, 7> seven;
        seven.fill(Item::num(n));
        writeRecord(Destination::Console, seven);
        expect(seven);
      }
    }
  }
  // Everything is out once the writer has ended, before standard output goes.
  collect();
  expectWholeRecordsInOrder(expected);
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_LT(packets.size(), expected.size()) << "every record written on its own";
}

TEST_F(PacketConsole, RecordsLaidOutTogetherGoOutWholeAndInOrder) {
  // Records laid out on threads (and in turn, on one) are handed to the OS
  // many to a write, but whole, in order, after what the writer thread still
  // had queued, and no more than a pipe takes whole at once; a record longer
  // than that goes alone.
  const std::string wide = letters(5000);
  const auto itemsOf = [&wide](std::int64_t n, std::vector<Item> &items) {
    const auto k = static_cast<std::int32_t>(n);
    items = {Item::num(k), Item::num(static_cast<float>(k) * 0.25f)};
    if (k % 997 == 5) {
      items.push_back(Item::txt(wide));
    }
  };
  constexpr std::int64_t count = 3000;
  std::vector<std::string> expected;
  std::vector<Item> items;
  {
    const ConsoleWriter writer;
    for (int threads : {1, 4}) {
      writeRecord(Destination::Console, {Item::txt("antes"), Item::num(threads)});
      expected.push_back(lines({" antes" + integerField(threads)}));
      writeRecords(Destination::Console, count, threads, itemsOf);
      for (std::int64_t n = 0; n < count; ++n) {
        itemsOf(n, items);
        expected.emplace_back();
        layoutRecord(expected.back(), items);
      }
    }
  }
  collect();
  expectWholeRecordsInOrder(expected);
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_LT(packets.size(), expected.size() / 10) << "records written one by one";
}

TEST_F(PacketConsole, RecordsWithoutAWriterAreWrittenByTheCaller) {
  writeRecord(Destination::Console, {Item::txt("uno")});
  { const ConsoleWriter writer; }
  writeRecord(Destination::Console, {Item::txt("dos")});
  collect();
  EXPECT_EQ(packets, (std::vector<std::string>{lines({" uno"}), lines({" dos"})}));
}

// ---------------------------------------------------------------------------
// Result file
// ---------------------------------------------------------------------------

std::string readFile(const std::string &path) {
  std::string content;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    return "<missing>";
  }
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
    content.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

int openDescriptorCount() {
  int count = 0;
  DIR *dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) {
    return -1;
  }
  while (::readdir(dir) != nullptr) {
    ++count;
  }
  ::closedir(dir);
  return count;
}

// A fresh temporary directory per test; the unit is freed whatever happens.
struct ResultFileTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/zapata-record-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }

  // Opens the file and returns the fatal error it raised (number 0 if none).
  static FatalError openError(const std::string &name) {
    try {
      ResultFile file(name.c_str());
    } catch (const FatalError &e) {
      return e;
    }
    return FatalError{0, ""};
  }
};

TEST_F(ResultFileTest, RecordsEndUpInTheFile) {
  const std::string name = path("acelero2.txt");
  ResultFile file(name.c_str());
  file.write({Item::txt("Asentamiento total (m) = "), Item::num(2.0f)});
  file.write({Item::txt(letters(80))});
  file.close();
  EXPECT_EQ(readFile(name), lines({" Asentamiento total (m) =    2.000000    ", " " + letters(79),
                                   " " + letters(80).substr(79)}));
}

TEST_F(ResultFileTest, ConsoleAndFileKeepTheirOwnLines) {
  std::string console;
  captureConsole(&console);
  const std::string name = path("f.txt");
  ResultFile file(name.c_str());
  file.write({Item::txt("file one")});
  writeRecord(Destination::Console, {Item::txt("console")});
  file.write({Item::num(std::int32_t{2})});
  file.close();
  captureConsole(nullptr);
  EXPECT_EQ(console, lines({" console"}));
  EXPECT_EQ(readFile(name), lines({" file one", integerField(2)}));
}

TEST_F(ResultFileTest, OldLongerContentIsDiscarded) {
  const std::string name = path("asentamientosDominio.txt");
  {
    const std::string old(200000, 'z');
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
    ::close(fd);
  }
  ResultFile file(name.c_str());
  file.write({Item::txt("nuevo")});
  file.close();
  EXPECT_EQ(readFile(name), lines({" nuevo"}));
}

TEST_F(ResultFileTest, ManyRecordsPassTheBufferIntact) {
  // Far more than one buffer's worth, the size of a history file.
  const std::string name = path("big.txt");
  std::string expected;
  ResultFile file(name.c_str());
  for (int n = 1; n <= 10001; n += 2) {
    const float v = static_cast<float>(n);
    file.write({Item::num(v), Item::num(-v), Item::num(v * 0.5f), Item::num(1.0f / v), Item::num(v),
                Item::num(0.0f)});
    expected += lines(
        {realField(v) + realField(-v) + realField(v * 0.5f) + realField(1.0f / v) + realField(v),
         realField(0.0f)});
  }
  file.close();
  EXPECT_EQ(readFile(name), expected);
}

TEST_F(ResultFileTest, UnitIsFreeForTheNextFile) {
  for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
    ResultFile file(path(name).c_str());
    file.write({Item::txt(name)});
    file.close();
  }
  for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
    EXPECT_EQ(readFile(path(name)), lines({std::string(" ") + name}));
  }
}

TEST_F(ResultFileTest, OpenFailuresNameUnitAndFile) {
  ASSERT_EQ(::mkdir(path("carpeta").c_str(), 0755), 0);
  ASSERT_EQ(::close(::open(path("plain").c_str(), O_WRONLY | O_CREAT, 0644)), 0);
  struct Case {
    std::string name;
    int number;
    const char *text;
  };
  const Case cases[] = {
      {path("carpeta"), 30, "open failure"},
      {path("falta/acelero2.txt"), 29, "file not found"},
      {path("plain/acelero2.txt"), 29, "file not found"},
      {"", 29, "file not found"},
      {path(std::string(300, 'n')), 43, "file name specification error"},
  };
  const int before = openDescriptorCount();
  for (const Case &c : cases) {
    const FatalError e = openError(c.name);
    EXPECT_EQ(e.number, c.number) << c.name;
    EXPECT_EQ(e.text, std::string(c.text) + ", unit 1, file " + c.name);
  }
  EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(ResultFileTest, SocketIsNoSuchDevice) {
  const std::string name = path("sock");
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(name.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, name.c_str(), name.size() + 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  const FatalError e = openError(name);
  ::close(s);
  EXPECT_EQ(e.number, 42);
  EXPECT_EQ(e.text, "no such device, unit 1, file " + name);
}

TEST_F(ResultFileTest, WriteProtectedFileIsPermissionDenied) {
  const std::string name = path("solo-lectura.txt");
  ASSERT_EQ(::close(::open(name.c_str(), O_WRONLY | O_CREAT, 0444)), 0);
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  if (::access(name.c_str(), W_OK) == 0) {
    GTEST_SKIP() << "the file permissions do not bind this user";
  }
  const FatalError e = openError(name);
  EXPECT_EQ(e.number, 9);
  EXPECT_EQ(e.text, "permission to access file denied, unit 1, file " + name);
}

TEST_F(ResultFileTest, FullDeviceIsAWriteErrorAndFreesTheUnit) {
  const int before = openDescriptorCount();
  int number = 0;
  std::string text;
  try {
    ResultFile file("/dev/full");
    file.write({Item::txt("no cabe")});
    file.close();
  } catch (const FatalError &e) {
    number = e.number;
    text = e.text;
  }
  EXPECT_EQ(number, 38);
  EXPECT_EQ(text, "error during write, unit 1, file /dev/full");
  EXPECT_EQ(openDescriptorCount(), before);

  // The unit takes the next file as if nothing had happened.
  const std::string name = path("despues.txt");
  ResultFile file(name.c_str());
  file.write({Item::txt("bien")});
  file.close();
  EXPECT_EQ(readFile(name), lines({" bien"}));
}

TEST_F(ResultFileTest, FullDeviceFailsWhenTheBufferOverflows) {
  // Enough records to flush before the close: the error comes from writeRecord.
  ResultFile file("/dev/full");
  int number = 0;
  try {
    for (int k = 0; k < 100000; ++k) {
      file.write({Item::txt(letters(79))});
    }
  } catch (const FatalError &e) {
    number = e.number;
  }
  EXPECT_EQ(number, 38);
  file.close(); // the unit is already free: nothing to do
}

TEST_F(ResultFileTest, AbandonKeepsWhatWasWrittenAndFreesTheUnit) {
  const int before = openDescriptorCount();
  const std::string name = path("abandonado.txt");
  ResultFile file(name.c_str());
  file.write({Item::txt("parcial")});
  file.abandon();
  file.abandon();
  EXPECT_EQ(openDescriptorCount(), before);
  EXPECT_EQ(readFile(name), lines({" parcial"}));
}

// Records of several shapes, some wrapping over lines, more than a few chunks'
// worth and not a whole number of them: laid out on 1 to 7 threads, the console
// and the file get the bytes of the records written one after another.
TEST_F(ResultFileTest, RecordsLaidOutOnThreadsAreTheRecordsInTurn) {
  const std::string wide = letters(150);
  const auto itemsOf = [&wide](std::int64_t n, std::vector<Item> &items) {
    const auto k = static_cast<std::int32_t>(n);
    items = {Item::num(k), Item::num(static_cast<float>(k) * -0.37f)};
    if (k % 3 == 0) {
      items.push_back(Item::txt(" Coord "));
    }
    if (k % 1000 == 7) {
      items.push_back(Item::txt(wide));
    }
  };
  constexpr std::int64_t count = 10007;
  std::string expected;
  std::vector<Item> items;
  for (std::int64_t n = 0; n < count; ++n) {
    itemsOf(n, items);
    layoutRecord(expected, items);
  }
  for (int threads : {1, 2, 3, 7}) {
    std::string console;
    captureConsole(&console);
    writeRecords(Destination::Console, count, threads, itemsOf);
    captureConsole(nullptr);
    EXPECT_EQ(console, expected) << threads << " threads";
    const std::string name = path("puntos" + std::to_string(threads));
    ResultFile file(name.c_str());
    file.writeRecords(count, threads, itemsOf);
    file.close();
    EXPECT_EQ(readFile(name), expected) << threads << " threads";
  }
}

TEST_F(ResultFileTest, RecordsLaidOutOnThreadsStopAtAWriteError) {
  const std::string line = letters(79);
  int number = 0;
  ResultFile file("/dev/full");
  try {
    file.writeRecords(
        100000, 4, [&line](std::int64_t, std::vector<Item> &items) { items = {Item::txt(line)}; });
  } catch (const FatalError &e) {
    number = e.number;
  }
  EXPECT_EQ(number, 38);
  file.close(); // the unit is already free: nothing to do
}

} // namespace
} // namespace zapata
