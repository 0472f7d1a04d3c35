// Loads of any shape in time: the history file's reader (a table of good and
// bad files), its digest, the interpolation to the steps, the built-in
// pulse and sweep, and --load / --load-history on the command line.

#include "driver/digest.h"
#include "driver/loadhistory.h"
#include "driver/options.h"
#include "model/run.h"
#include "solver/load.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zapata {
namespace {

namespace fs = std::filesystem;

struct GoodFile {
  const char *name;
  std::string text;
  std::vector<double> t;
  std::vector<float> q;
};

TEST(LoadHistoryReader, GoodFilesGiveTheirPoints) {
  const GoodFile cases[] = {
      {"two points", "0.1 5\n0.2 -7\n", {0.1, 0.2}, {5.0f, -7.0f}},
      {"comments, blank lines, tabs, CR LF, a plus sign, exponents",
       "# a hammer's blow\r\n\r\n  0.30001\t+1.5e3   # the blow\r\n0.30002 -2E-1\r\n#\r\n",
       {0.30001, 0.30002},
       {1500.0f, -0.2f}},
      {"no line end after the last line", "1 2", {1.0}, {2.0f}},
      {"one point", "0.5 1000\n", {0.5}, {1000.0f}},
      {"negative times and a negative zero", "-1 -0\n0 3\n", {-1.0, 0.0}, {-0.0f, 3.0f}},
      // Below the smallest subnormal single a stress is its nearest value.
      {"a stress too small for a single is zero", "1 1e-50\n", {1.0}, {0.0f}},
      {"a subnormal stress is kept", "1 1e-40\n", {1.0}, {1e-40f}},
      {"the largest single", "1 3.4028235e38\n", {1.0}, {3.4028235e38f}},
      {"nine digits give the single back", "0.60001 -1234.56787\n", {0.60001}, {-1234.56787f}},
  };
  for (const GoodFile &c : cases) {
    SCOPED_TRACE(c.name);
    const LoadHistoryRead read = parseLoadHistory(c.text);
    ASSERT_EQ(read.refusal, "");
    EXPECT_EQ(read.history.t, c.t);
    ASSERT_EQ(read.history.q.size(), c.q.size());
    for (std::size_t k = 0; k < c.q.size(); ++k) {
      EXPECT_EQ(std::memcmp(&read.history.q[k], &c.q[k], sizeof(float)), 0) << "point " << k;
    }
  }
}

struct BadFile {
  const char *name;
  std::string text;
  std::int64_t room; // bytes the table may take, -1 for no bound
  const char *refusal;
};

TEST(LoadHistoryReader, BadFilesAreRefusedWithTheLineThatBrokeTheRule) {
  const std::string longLine = "0.1 " + std::string(historyLineLimit, '1') + "\n";
  const BadFile cases[] = {
      {"empty", "", -1, "no line holds a time and a stress (only blank lines and comments)"},
      {"comments only", "# nothing\n\n   \n", -1, "no line holds a time and a stress"},
      {"a word", "0.1 5\n0.2 abc\n", -1, "line 2: 'abc' is not a number"},
      {"one number", "0.1\n", -1,
       "line 1: a line holds a time (s) and a stress (N/m2), two numbers; this one holds 1 word"},
      {"three numbers", "0.1 2 3\n", -1, "this one holds 3 words"},
      {"a comma between", "0.1,2\n", -1, "this one holds 1 word"},
      {"a decimal comma", "0.1 2,5\n", -1, "line 1: '2,5' is not a number"},
      {"two signs", "0.1 ++5\n", -1, "line 1: '++5' is not a number"},
      {"hexadecimal", "0.1 0x10\n", -1, "line 1: '0x10' is not a number"},
      {"a NUL byte", std::string("0.1 5\0\n", 7), -1, "line 1: '5\\x00' is not a number"},
      {"NaN stress", "0.1 nan\n", -1, "line 1: 'nan' is not a finite number"},
      {"infinite stress", "0.1 -inf\n", -1, "line 1: '-inf' is not a finite number"},
      {"NaN time", "NaN 5\n", -1, "line 1: 'NaN' is not a finite number"},
      {"stress beyond single", "0.1 3.5e38\n", -1,
       "line 1: '3.5e38' is beyond single precision (at most 3.4e38)"},
      {"time beyond double", "1e400 5\n", -1, "line 1: '1e400' is beyond double precision"},
      {"times going back", "0.1 5\n0.3 6\n0.2 7\n", -1,
       "line 3: the time 0.2 s does not come after the time before it, 0.3 s: the times must "
       "increase"},
      {"a time repeated", "0.1 5\n# again\n0.1 6\n", -1,
       "line 3: the time 0.1 s does not come after"},
      {"a line too long", "0.1 5\n" + longLine, -1, "line 2: longer than 4096 bytes"},
      // Room for three points of twelve bytes: the fourth is refused.
      {"too long for memory", "1 1\n2 2\n3 3\n4 4\n", 36,
       "line 4: the history is too long for memory: 4 points and more take over"},
  };
  for (const BadFile &c : cases) {
    SCOPED_TRACE(c.name);
    const LoadHistoryRead read = parseLoadHistory(c.text, c.room);
    EXPECT_TRUE(read.refusal.starts_with(c.refusal) ||
                (std::string(c.refusal).find("line") != 0 &&
                 read.refusal.find(c.refusal) != std::string::npos))
        << read.refusal;
    EXPECT_TRUE(read.history.t.empty());
    EXPECT_EQ(read.refusal.find('\n'), std::string::npos);
  }
  // The room that holds them all takes them.
  EXPECT_EQ(parseLoadHistory("1 1\n2 2\n3 3\n", 36).refusal, "");
}

TEST(LoadHistoryReader, PiecesOfAnySizeReadAsTheWhole) {
  std::string text = "# steps\r\n";
  for (int n = 30001; n <= 33000; ++n) {
    char line[64];
    std::snprintf(line, sizeof line, "%.5f %.9g\r\n", n / 100000.0, 0.37 * n - 11000.0);
    text += line;
  }
  const LoadHistoryRead whole = parseLoadHistory(text);
  ASSERT_EQ(whole.refusal, "");
  for (std::size_t piece : {1u, 7u, 4096u}) {
    LoadHistoryParser parser;
    for (std::size_t k = 0; k < text.size(); k += piece) {
      ASSERT_TRUE(parser.add(std::string_view(text).substr(k, piece)));
    }
    const LoadHistoryRead read = parser.finish();
    EXPECT_EQ(read.history.t, whole.history.t) << "pieces of " << piece;
    EXPECT_EQ(read.history.q, whole.history.q) << "pieces of " << piece;
    EXPECT_EQ(read.sha256, whole.sha256);
  }
}

struct TempFiles {
  fs::path dir;
  TempFiles() {
    std::string pattern = (fs::temp_directory_path() / "zapata-load-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
  }
  ~TempFiles() { fs::remove_all(dir); }
};

TEST(LoadHistoryReader, FilesThatCannotServeAreRefusedWithoutWaiting) {
  TempFiles files;
  const fs::path good = files.dir / "good.txt";
  std::ofstream(good, std::ios::binary) << "0.4 100\n0.5 -100\n";
  const fs::path fifo = files.dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path unreadable = files.dir / "locked.txt";
  std::ofstream(unreadable) << "0.4 100\n";
  fs::permissions(unreadable, fs::perms::none);
  struct Case {
    fs::path path;
    const char *says;
  };
  const Case cases[] = {
      {files.dir / "missing.txt", "No such file or directory"},
      {files.dir, "a directory"},
      // Nobody writes to the FIFO: reading it would wait for ever.
      {fifo, "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path.string());
    const LoadHistoryRead read = readLoadHistory(c.path.string());
    EXPECT_EQ(read.refusal.find("load history '" + c.path.string() + "': "), 0u) << read.refusal;
    EXPECT_NE(read.refusal.find(c.says), std::string::npos) << read.refusal;
  }
  if (::geteuid() != 0) {
    EXPECT_NE(readLoadHistory(unreadable.string()).refusal.find("Permission denied"),
              std::string::npos);
  }
  const LoadHistoryRead read = readLoadHistory(good.string());
  EXPECT_EQ(read.refusal, "");
  EXPECT_EQ(read.history.q, (std::vector<float>{100.0f, -100.0f}));
  EXPECT_EQ(read.sha256, parseLoadHistory("0.4 100\n0.5 -100\n").sha256);
}

// The standard's own examples (FIPS 180-4 and its test vectors), the
// million-byte one fed in pieces that do not fit the blocks.
TEST(Sha256, StandardVectors) {
  struct Case {
    std::string message;
    std::size_t piece;
    const char *digest;
  };
  const Case cases[] = {
      {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 5,
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), 997,
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // 55, 56 and 64 bytes: the length fits the last block, needs one
      // more, or the message fills a block.
      {std::string(55, 'x'), 55,
       "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), 3, "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(64, 'x'), 64,
       "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
  };
  for (const Case &c : cases) {
    Sha256 digest;
    for (std::size_t k = 0; k < c.message.size(); k += c.piece) {
      digest.add(std::string_view(c.message).substr(k, c.piece));
    }
    EXPECT_EQ(digest.hex(), c.digest) << c.message.size() << " bytes";
  }
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(LoadShapes, HistoryGivesItsOwnValuesAtItsTimesAndInterpolatesBetween) {
  // Times written as the exact decimals of steps, as a history of one line
  // per step is written, out to the longest run.
  const int steps[] = {30001, 30003, 30004, 50000, 16777217, 999999999};
  std::string text;
  for (int n : steps) {
    char line[64];
    std::snprintf(line, sizeof line, "%.5f %.9g\n", n / 100000.0,
                  n == 30003 ? 3.0 : (n == 50000 ? -0.0 : 1.0 / 3.0 * n));
    text += line;
  }
  const LoadHistoryRead read = parseLoadHistory(text);
  ASSERT_EQ(read.refusal, "");
  const LoadHistory &h = read.history;
  for (std::size_t k = 0; k < h.q.size(); ++k) {
    EXPECT_TRUE(sameBits(historyValue(h, steps[k]), h.q[k])) << "step " << steps[k];
  }
  EXPECT_TRUE(sameBits(historyValue(h, 30000), 0.0f));
  EXPECT_TRUE(sameBits(historyValue(h, 1), 0.0f));
  EXPECT_TRUE(sameBits(historyValue(h, 1000000000), 0.0f)) << "zero after the last time";
  EXPECT_TRUE(std::signbit(historyValue(h, 50000))) << "the table's -0 itself";
  // Half way between 30001 (10000.333) and 30003 (3): the mean.
  const float q1 = h.q[0];
  EXPECT_EQ(historyValue(h, 30002), 0.5f * q1 + 0.5f * 3.0f);
  // A quarter of the way from 30004 to 50000, within rounding of the line.
  const float a = h.q[2], b = h.q[3];
  EXPECT_NEAR(historyValue(h, 30004 + 4999), a + (b - a) * (4999.0f / 19996.0f), 1e-3f);
}

TEST(LoadShapes, PulseIsAZeroMeanRickerAfterTheRamp) {
  const float fc = 25.0f, Qe = 1000.0f;
  // Centred 1.5 / fc = 0.06 s, 6000 steps, after the ramp; over by 12000.
  EXPECT_EQ(pulseValue(fc, Qe, 30000), 0.0f);
  EXPECT_EQ(pulseValue(fc, Qe, 36000), Qe);
  EXPECT_LT(std::fabs(pulseValue(fc, Qe, 30001)), 1e-7f * Qe);
  EXPECT_LT(std::fabs(pulseValue(fc, Qe, 41999)), 1e-7f * Qe);
  EXPECT_EQ(pulseValue(fc, Qe, 42000), 0.0f);
  double sum = 0.0, peak = 0.0;
  int crossings = 0;
  for (int n = 30001; n < 42000; ++n) {
    const float q = pulseValue(fc, Qe, n);
    sum += q;
    peak = std::max(peak, static_cast<double>(std::fabs(q)));
    crossings += (q < 0.0f) != (pulseValue(fc, Qe, n + 1) < 0.0f) && n + 1 < 42000;
    EXPECT_TRUE(sameBits(q, pulseValue(fc, Qe, 72000 - n))) << "not symmetric at " << n;
  }
  // A Ricker pulse has no mean and crosses zero twice, at t0 +- 1 / (pi fc sqrt 2).
  EXPECT_LT(std::fabs(sum) * 1e-5, 1e-4 * Qe / fc);
  EXPECT_EQ(peak, Qe);
  EXPECT_EQ(crossings, 2);
  // 1 / (pi 25 sqrt 2) s = 900.3 steps from the centre.
  EXPECT_GT(pulseValue(fc, Qe, 36000 + 900), 0.0f);
  EXPECT_LT(pulseValue(fc, Qe, 36000 + 901), 0.0f);
}

TEST(LoadShapes, ChirpStartsFromZeroAtTheRampAndSweepsItsBand) {
  const float Qe = 500.0f;
  const int ntTotal = 100001;
  EXPECT_EQ(chirpValue(5.0f, 80.0f, Qe, 30000, ntTotal), 0.0f);
  EXPECT_LT(std::fabs(chirpValue(5.0f, 80.0f, Qe, 30001, ntTotal)), 0.02f * Qe);
  // At one frequency it is the sine of that frequency.
  for (int n : {30001, 31234, 65000, 100001}) {
    const double tau = (n - 30000) / 100000.0;
    EXPECT_NEAR(chirpValue(20.0f, 20.0f, Qe, n, ntTotal), Qe * std::sin(2.0 * M_PI * 20.0 * tau),
                1e-3)
        << n;
  }
  // Zero crossings come at the rate of the frequency swept: near the start
  // about 2 f1, near the end about 2 f2, a second each.
  auto crossingsIn = [&](int from, int to) {
    int count = 0;
    for (int n = from; n < to; ++n) {
      count += (chirpValue(5.0f, 80.0f, Qe, n, ntTotal) < 0.0f) !=
               (chirpValue(5.0f, 80.0f, Qe, n + 1, ntTotal) < 0.0f);
    }
    return count;
  };
  EXPECT_NEAR(crossingsIn(30001, 32001) / 0.02, 2 * (5.0 + 0.5 * 75.0 * 0.01 / 0.7), 60.0);
  EXPECT_NEAR(crossingsIn(98001, 100001) / 0.02, 2 * 80.0, 60.0);
}

TEST(LoadShapes, LoadWithNoOscillationIsTheRampsOwnBits) {
  for (float Q0 : {60000.0f, -0.0f, 0.0f, 123.5f, -7.0f}) {
    for (int n : {1, 2, 29999, 30000}) {
      const float ramp = (static_cast<float>(n) * Q0) / (0.0f - 30000.0f);
      EXPECT_TRUE(sameBits(loadWithOscillation(n, Q0, 0.0f), ramp)) << Q0 << " step " << n;
    }
    EXPECT_TRUE(sameBits(loadWithOscillation(30001, Q0, 250.0f), -(250.0f + Q0)));
  }
}

struct LoadOptionCase {
  std::vector<std::string_view> arguments;
  LoadKind kind;
  float a, b; // fc, or f1 and f2
  std::vector<std::string> recorded;
};

TEST(CommandLine, LoadShapesTakeTheirValues) {
  const LoadOptionCase cases[] = {
      {{"--load=harmonic"}, LoadKind::Harmonic, 0.0f, 0.0f, {"--load=harmonic"}},
      {{"--load=pulse:25"}, LoadKind::Pulse, 25.0f, 0.0f, {"--load=pulse:25"}},
      {{"--load", "pulse:2.5e1"}, LoadKind::Pulse, 25.0f, 0.0f, {"--load=pulse:2.5e1"}},
      {{"--load=chirp:0:80"}, LoadKind::Chirp, 0.0f, 80.0f, {"--load=chirp:0:80"}},
      {{"--load=chirp:60:5.5"}, LoadKind::Chirp, 60.0f, 5.5f, {"--load=chirp:60:5.5"}},
      {{"--load=pulse:0.001"}, LoadKind::Pulse, 0.001f, 0.0f, {"--load=pulse:0.001"}},
      {{"--load=chirp:0:50000"}, LoadKind::Chirp, 0.0f, 50000.0f, {"--load=chirp:0:50000"}},
      {{"--load-history=blow.txt"}, LoadKind::History, 0.0f, 0.0f, {"--load-history=blow.txt"}},
  };
  for (const LoadOptionCase &c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    SCOPED_TRACE(c.arguments[0]);
    ASSERT_EQ(line.command, Command::Analyse) << line.refusal;
    EXPECT_EQ(line.options.load.kind, c.kind);
    EXPECT_EQ(c.kind == LoadKind::Pulse ? line.options.load.fc : line.options.load.f1,
              c.kind == LoadKind::Pulse ? c.a : (c.kind == LoadKind::Chirp ? c.a : 0.0f));
    EXPECT_EQ(line.options.load.f2, c.kind == LoadKind::Chirp ? c.b : 0.0f);
    EXPECT_EQ(line.options.given, c.recorded);
  }
  const std::string shapes = "option --load takes harmonic, pulse:FC or chirp:F1:F2";
  for (std::string_view refused :
       {"--load=", "--load=pulse", "--load=pulse:", "--load=pulse:0", "--load=pulse:-5",
        "--load=pulse:nan", "--load=pulse:inf", "--load=pulse:50001", "--load=pulse:25:30",
        "--load=pulse:1e-30", "--load=pulse:0.0009", "--load=chirp:-0:1e-50", "--load=chirp:5",
        "--load=chirp:5:", "--load=chirp:0:0", "--load=chirp:-1:5", "--load=chirp:5:80:3",
        "--load=Pulse:25", "--load=sine"}) {
    const CommandLine line = parseCommandLine({refused});
    EXPECT_EQ(line.command, Command::Refuse) << refused;
    EXPECT_NE(line.refusal.find(shapes), std::string::npos) << line.refusal;
  }
  EXPECT_EQ(parseCommandLine({"--load-history="}).command, Command::Refuse);
  const CommandLine both = parseCommandLine({"--load=pulse:25", "--load-history=blow.txt"});
  EXPECT_EQ(both.command, Command::Refuse);
  EXPECT_EQ(both.refusal, "zapata: options --load and --load-history both give the shape of the "
                          "load: give one of them; 'zapata --help' lists the options");
}

} // namespace
} // namespace zapata
