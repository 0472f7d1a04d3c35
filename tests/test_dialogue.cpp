// The console dialogue: conversion of one value item, the reading of answer
// lines from a whole input text, and the thirteen prompts with their fatal
// errors.

#include "driver/dialogue.h"
#include "model/error.h"
#include "model/fpenv.h"
#include "model/run.h"
#include "output/console.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <xmmintrin.h>

namespace zapata {
namespace {

using namespace std::string_view_literals;

// What a read or a conversion must leave: a stored value (compared bit for
// bit, so the sign of a zero counts), the untouched variable (null answer or
// failure), or a NaN of the given sign.
enum class Leaves { Value, Unchanged, NaN };

struct Expected {
  int outcome;
  Leaves leaves;
  float value; // Value: the single it must hold; NaN: its sign (+1 or -1)
};

Expected stores(float x) { return {0, Leaves::Value, x}; }
Expected nullAnswer() { return {0, Leaves::Unchanged, 0.0f}; }
Expected nan(float sign) { return {0, Leaves::NaN, sign}; }
Expected fails(int number) { return {number, Leaves::Unchanged, 0.0f}; }

// A value no answer in these tables gives: a null answer must leave it.
constexpr float sentinel = -12345.75f;

std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }

void checkLeaves(const Expected &e, int outcome, float value, const std::string &what) {
  EXPECT_EQ(outcome, e.outcome) << what;
  switch (e.leaves) {
  case Leaves::Value:
    EXPECT_EQ(bitsOf(value), bitsOf(e.value)) << what << ": got " << value << ", want " << e.value;
    break;
  case Leaves::Unchanged:
    EXPECT_EQ(bitsOf(value), bitsOf(sentinel)) << what << ": got " << value;
    break;
  case Leaves::NaN:
    EXPECT_TRUE(std::isnan(value)) << what << ": got " << value;
    EXPECT_EQ(std::signbit(value), e.value < 0.0f) << what;
    break;
  }
}

// Shows control characters of a case in a failure message.
std::string printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return "\"" + out + "\"";
}

// The whole run converts with flush-to-zero on; so do these tests, and the
// previous control word is restored for the other tests of the executable.
class DialogueTest : public ::testing::Test {
protected:
  void SetUp() override {
    savedControl = _mm_getcsr();
    setFloatingPointEnvironment();
  }
  void TearDown() override { _mm_setcsr(savedControl); }
  unsigned int savedControl = 0;
};

// Singles given by their bits where no literal states them plainly.
const float smallestDenormal = std::bit_cast<float>(std::uint32_t{1}); // 2^-149
// 1e-40 / 2^-149 = 71362.38..., so the nearest single is 71362 * 2^-149.
const float nearest1em40 = std::bit_cast<float>(std::uint32_t{71362});
const float inf = std::numeric_limits<float>::infinity();

struct ItemCase {
  std::string_view item;
  Expected expected;
};

// Every accepted form: sign, point anywhere, the three exponent letters in both
// cases, the sign-only exponent, the repeat form, infinities and NaNs.
const std::vector<ItemCase> acceptedItems = {
    {"30", stores(30.0f)},
    {"-2", stores(-2.0f)},
    {"+7", stores(7.0f)},
    {"0.35", stores(0.35f)},
    {".5", stores(0.5f)},
    {"5.", stores(5.0f)},
    {"-0.3", stores(-0.3f)},
    {"0.1", stores(0.1f)},
    {"007.250", stores(7.25f)},
    {"2.1E+10", stores(2.1e10f)},
    {"2.1e10", stores(2.1e10f)},
    {"7d-3", stores(7.0e-3f)},
    {"7D-3", stores(7.0e-3f)},
    {"5e8", stores(5.0e8f)},
    {"1q-2", stores(0.01f)},
    {"1.0Q5", stores(1.0e5f)},
    {"5.e2", stores(500.0f)},
    {".5e1", stores(5.0f)},
    {"2.5e03", stores(2500.0f)},
    {"2.5D3", stores(2500.0f)},
    {"2.5+3", stores(2500.0f)},
    {"2.1+10", stores(2.1e10f)},
    {"7-3", stores(7.0e-3f)},
    {"-.5-1", stores(-0.05f)},
    {"1e-0", stores(1.0f)},
    {"0", stores(0.0f)},
    {"000", stores(0.0f)},
    {"-0", stores(-0.0f)},
    {"-0.0e5", stores(-0.0f)},
    {"0e99999999999999999999", stores(0.0f)},
    // Long digit runs: leading zeros, a far exponent brought back by the point.
    {"0.000000000000000000000000000000000000000000000000001e60", stores(1.0e9f)},
    {"1000000000000000000000000000000000000000000000000000000000000e-60", stores(1.0f)},
    // Ties to even at 2^24, where singles are 2 apart: 16777216 has an even
    // significand, 16777218 an odd one, 16777220 an even one.
    {"16777217", stores(16777216.0f)},
    {"16777219", stores(16777220.0f)},
    {"16777217.00000000000000000000000000001", stores(16777218.0f)},
    {"16777218.99999999999999999999999999999", stores(16777218.0f)},
    {"1.6777217e7", stores(16777216.0f)},
    // The top of the range: FLT_MAX = 2^128 - 2^104, halfway to the next
    // power of two 2^128 - 2^103 = 340282356779733661637539395458142568448.
    {"3.4028235e38", stores(FLT_MAX)},
    {"340282356779733661637539395458142568447", stores(FLT_MAX)},
    {"-3.4028235e38", stores(-FLT_MAX)},
    // The bottom: FLT_MIN, denormals, and what lies below half of 2^-149
    // (2^-150 = 7.00649232162408535...e-46) becomes a zero of the same sign.
    // A denormal is stored as a denormal although flush-to-zero is on.
    {"1.1754943508222875e-38", stores(FLT_MIN)},
    {"1e-40", stores(nearest1em40)},
    {"1.401298464324817e-45", stores(smallestDenormal)},
    {"7.006492321624086e-46", stores(smallestDenormal)},
    {"7.006492321624085e-46", stores(0.0f)},
    {"1e-46", stores(0.0f)},
    {"-1e-50", stores(-0.0f)},
    {"1e-99999999999999999999", stores(0.0f)},
    {"-1d-99999999999999999999999999999999", stores(-0.0f)},
    // Infinities and not-a-numbers, letters in any case.
    {"inf", stores(inf)},
    {"INF", stores(inf)},
    {"+Inf", stores(inf)},
    {"-INFINITY", stores(-inf)},
    {"infinity", stores(inf)},
    {"NaN", nan(1.0f)},
    {"-nan", nan(-1.0f)},
    {"NAN()", nan(1.0f)},
    {"nan(abc)", nan(1.0f)},
    {"+NaN(0x7fc00000)", nan(1.0f)},
    // Repeat forms: only the value counts; the count is never converted.
    {"3*0.25", stores(0.25f)},
    {"12*-1.5", stores(-1.5f)},
    {"1*7", stores(7.0f)},
    {"007*2", stores(2.0f)},
    {"99999999999999999999999999999999*2", stores(2.0f)},
    {"2*inf", stores(inf)},
    {"3*", nullAnswer()},
    {"99999999999999999999999999*", nullAnswer()},
};

// Malformed items (59) and well-formed items that give no single (64).
const std::vector<ItemCase> refusedItems = {
    {"abc", fails(59)},
    {"1.2.3", fails(59)},
    {"1.0e8.5", fails(59)},
    {"", fails(59)},
    {"+", fails(59)},
    {"-", fails(59)},
    {".", fails(59)},
    {"+.", fails(59)},
    {"+-5", fails(59)},
    {"--5", fails(59)},
    {"5+", fails(59)},
    {"5-", fails(59)},
    {"5e", fails(59)},
    {"5E+", fails(59)},
    {"5d-", fails(59)},
    {"5e+-3", fails(59)},
    {"5++3", fails(59)},
    {"E5", fails(59)},
    {"e5", fails(59)},
    {"d3", fails(59)},
    {".e5", fails(59)},
    {"-e5", fails(59)},
    {"1e5e5", fails(59)},
    {"1e5+3", fails(59)},
    {"1+5+3", fails(59)},
    {"1e5.", fails(59)},
    {"1x5", fails(59)},
    {"5kPa", fails(59)},
    {"0x10", fails(59)},
    {"1_000", fails(59)},
    {"1,5", fails(59)},
    {"1 5", fails(59)},
    {"5\r", fails(59)},
    {"5\0"sv, fails(59)},
    {"\0"sv, fails(59)},
    {"'5'", fails(59)},
    {"\"5\"", fails(59)},
    {"(1.0", fails(59)},
    {"(1,2)", fails(59)},
    {"in", fails(59)},
    {"infin", fails(59)},
    {"infinityy", fails(59)},
    {"inf5", fails(59)},
    {"na", fails(59)},
    {"nanx", fails(59)},
    {"nan(", fails(59)},
    {"nan)", fails(59)},
    {"nan(a)b", fails(59)},
    {"+-inf", fails(59)},
    {"-T", fails(59)},
    // Repeat counts: missing, zero, not a decimal integer.
    {"*5", fails(59)},
    {"*", fails(59)},
    {"0*5", fails(59)},
    {"00*5", fails(59)},
    {"0*", fails(59)},
    {"1.5*2", fails(59)},
    {"+3*2", fails(59)},
    {"x*2", fails(59)},
    {"3**5", fails(59)},
    {"3*abc", fails(59)},
    {"3*2*1", fails(59)},
    // Logical values.
    {"T", fails(64)},
    {"F", fails(64)},
    {"t", fails(64)},
    {"f", fails(64)},
    {".TRUE.", fails(64)},
    {".F.", fails(64)},
    {".t", fails(64)},
    {"true", fails(64)},
    {"False", fails(64)},
    {"3*T", fails(64)},
    // Magnitudes beyond the single range, the exact halfway above FLT_MAX
    // included (it ties to the even neighbour, which is infinity).
    {"1e39", fails(64)},
    {"-1e39", fails(64)},
    {"3.5e38", fails(64)},
    {"3.4028236e38", fails(64)},
    {"340282356779733661637539395458142568448", fails(64)},
    {"1e99999999999999999999", fails(64)},
    {"-1d+99999999999999999999999999999999", fails(64)},
    {"0.00000000000000000000000000000000000000000000000000001e93", fails(64)},
};

TEST_F(DialogueTest, ConvertsEveryAcceptedForm) {
  for (const ItemCase &c : acceptedItems) {
    float value = sentinel;
    const int outcome = convertValueItem(c.item, value);
    checkLeaves(c.expected, outcome, value, printable(c.item));
  }
}

TEST_F(DialogueTest, RefusesMalformedAndUnrepresentableItems) {
  for (const ItemCase &c : refusedItems) {
    float value = sentinel;
    const int outcome = convertValueItem(c.item, value);
    checkLeaves(c.expected, outcome, value, printable(c.item));
  }
}

// A mantissa of thousands of digits is converted in one step, not truncated.
TEST_F(DialogueTest, ConvertsVeryLongMantissas) {
  const std::string zeros(5000, '0');
  const struct {
    std::string item;
    Expected expected;
  } cases[] = {
      {"0." + zeros + "1e5001", stores(1.0f)},
      {"1" + zeros + "e-5000", stores(1.0f)},
      {"16777217." + zeros + "1", stores(16777218.0f)},
      {"16777217." + zeros, stores(16777216.0f)},
      {"0." + zeros + "1", stores(0.0f)},
      {"1" + zeros, fails(64)},
  };
  for (const auto &c : cases) {
    float value = sentinel;
    const int outcome = convertValueItem(c.item, value);
    checkLeaves(c.expected, outcome, value, c.item.substr(0, 20) + "...");
  }
}

// Reads from a whole input text as successive answers, one read per expected
// outcome, and stops at the first failure as the dialogue does.
struct InputCase {
  std::string name;
  std::string input;
  std::vector<Expected> reads;
};

// An input stream holding exactly text (an empty one included).
std::FILE *inputOf(const std::string &text) {
  std::FILE *in = std::tmpfile();
  if (in != nullptr) {
    std::fwrite(text.data(), 1, text.size(), in);
    std::rewind(in);
  }
  return in;
}

void readAll(const InputCase &c) {
  std::FILE *in = inputOf(c.input);
  ASSERT_NE(in, nullptr);
  for (std::size_t k = 0; k < c.reads.size(); ++k) {
    float value = sentinel;
    const int outcome = readReal(in, value);
    checkLeaves(c.reads[k], outcome, value, c.name + ", read " + std::to_string(k + 1));
    if (outcome != 0) {
      break;
    }
  }
  std::fclose(in);
}

const std::vector<InputCase> inputCases = {
    {"words after the answer are discarded", "12.5 7 9\n4\n", {stores(12.5f), stores(4.0f)}},
    {"one line per answer", "1 2\n3\n", {stores(1.0f), stores(3.0f), fails(24)}},
    {"empty lines are skipped", "\n\n0.5\n", {stores(0.5f), fails(24)}},
    {"blank and tab lines are skipped", "   \t \n\t\n  2.5D3\n", {stores(2500.0f)}},
    {"comma is a null answer", ",\n7\n", {nullAnswer(), stores(7.0f)}},
    {"comma after blanks, value after it", "  , 5\n6\n", {nullAnswer(), stores(6.0f)}},
    {"slash is a null answer", "/\n7\n", {nullAnswer(), stores(7.0f)}},
    {"slash with a value after it", "/5\n", {nullAnswer(), fails(24)}},
    {"repeat count with a value", "3*0.25\n", {stores(0.25f)}},
    {"repeat count alone", "3*\n8\n", {nullAnswer(), stores(8.0f)}},
    {"repeat count then a blank", "3* 7\n", {nullAnswer(), fails(24)}},
    {"repeat count then a tab", "3*\t7\n", {nullAnswer()}},
    {"repeat count then a comma", "3*,7\n", {nullAnswer()}},
    {"repeat count then a slash", "3*/\n", {nullAnswer()}},
    {"a unit after the value", "5e7 kPa\n", {stores(5.0e7f)}},
    {"comma ends the item", "5,6\n", {stores(5.0f), fails(24)}},
    {"slash ends the item", "5/6\n", {stores(5.0f)}},
    {"tab ends the item", "\t\t-0.3\t9\n", {stores(-0.3f)}},
    {"CR LF line ends", "1.0\r\n2.0\r\n", {stores(1.0f), stores(2.0f), fails(24)}},
    {"CR LF empty lines", "\r\n \r\n8\r\n", {stores(8.0f)}},
    {"CR before the end of input", "5\r", {stores(5.0f), fails(24)}},
    {"CR inside the item", "1\r2\n", {fails(59)}},
    {"only one CR belongs to the line end", "5\r\r\n", {fails(59)}},
    {"last line without LF", "7", {stores(7.0f), fails(24)}},
    {"empty input", "", {fails(24)}},
    {"input of blank lines only", "   \n\t\n\r\n", {fails(24)}},
    {"end of input at the third read", "1\n2\n", {stores(1.0f), stores(2.0f), fails(24)}},
    {"too large", "1e39\n", {fails(64)}},
    {"letters", "abc\n", {fails(59)}},
    {"second point", "1.2.3\n", {fails(59)}},
    {"second point in the exponent", "1.0e8.5\n", {fails(59)}},
    {"logical", "  .TRUE.\n", {fails(64)}},
    {"NUL byte in the item", std::string("5\0\n", 3), {fails(59)}},
    {"NUL byte after the item", std::string("5 \0\n6\n", 6), {stores(5.0f), stores(6.0f)}},
    {"quoted text", "'5'\n", {fails(59)}},
    {"parenthesised pair", "(1.0,2.0)\n", {fails(59)}},
    {"zero repeat count", "0*5\n", {fails(59)}},
    {"nan with text", "nan(x)\n", {nan(1.0f)}},
    {"vertical tab is not a blank", "\v5\n", {fails(59)}},
};

TEST_F(DialogueTest, ReadsAnswerLines) {
  for (const InputCase &c : inputCases) {
    readAll(c);
  }
}

TEST(DecimalComma, IsDigitsACommaAndDigitsAsTheFirstItem) {
  const struct {
    const char *line;
    bool decimalComma;
  } cases[] = {
      {"0,35", true},   {"  -2,5 m", true}, {"\t+12,0", true}, {"0,35,7", true}, {"5,", false},
      {",35", false},   {"0.5,3", false},   {"1e3,5", false},  {"3*0,2", false}, {"0 ,35", false},
      {"0, 35", false}, {"", false},        {"abc,12", false}, {"-,5", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(hasDecimalComma(c.line), c.decimalComma) << printable(c.line);
  }
}

// Very long lines: blanks before the answer, garbage after it, and an item of
// many digits, each read in one pass.
TEST_F(DialogueTest, ReadsVeryLongLines) {
  const std::string blanks(1000000, ' ');
  const std::string garbage(1000000, 'x');
  const std::string zeros(200000, '0');
  readAll(
      {"long blanks and garbage", blanks + "4 " + garbage + "\n6\n", {stores(4.0f), stores(6.0f)}});
  readAll({"long blank line", blanks + "\n" + blanks + "\t\n9\n", {stores(9.0f)}});
  readAll({"long item", "0." + zeros + "1e200001\n", {stores(1.0f)}});
  readAll({"long garbage item", garbage + "\n", {fails(59)}});
}

// The prompts as the console shows them: the record's leading blank, the text,
// CR LF.
const char *const promptLines[13] = {
    " Escriba el ancho de faja de carga (m):\r\n",
    " Escriba el espesor del estrato 1 (m):\r\n",
    " Escriba el delta en la direcci\xF3n x(m):\r\n",
    " Escriba el delta en la direcci\xF3n z(m):\r\n",
    " Escriba la densidad del estrato 1 (kg/m3):\r\n",
    " Escriba m\xF3"
    "dulo de elasticidad del estrato 1 (N/m2):\r\n",
    " Escriba m\xF3"
    "dulo de Poisson del estrato 1:\r\n",
    " Escriba la densidad del estrato 2 (kg/m3):\r\n",
    "  Escriba m\xF3"
    "dulo de elasticidad del estrato 2 (N/m2):\r\n",
    "  Escriba m\xF3"
    "dulo de Poisson del estrato 2:\r\n",
    " Escriba la fuerza excentrica u oscilante (N):\r\n",
    " Escriba la frecuencia de carga (revoluciones por segundo - Hz):\r\n",
    " Escriba la carga muerta, corresponde a la m\xE1quina y la cimentaci\xF3n(N):\r\n",
};

std::string promptsUpTo(int count) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    text += promptLines[k];
  }
  return text;
}

// Runs the dialogue on an input text with the console captured.
class RunDialogueTest : public DialogueTest {
protected:
  void SetUp() override {
    DialogueTest::SetUp();
    captureConsole(&console);
  }
  void TearDown() override {
    captureConsole(nullptr);
    DialogueTest::TearDown();
  }
  // Returns the error number thrown, 0 when the dialogue completed.
  int dialogue(zapata::Run &run, const std::string &input, std::string *message = nullptr) {
    std::FILE *in = inputOf(input);
    EXPECT_NE(in, nullptr);
    if (in == nullptr) {
      return -1;
    }
    int number = 0;
    try {
      runDialogue(run, in);
    } catch (const FatalError &e) {
      number = e.number;
      if (message != nullptr) {
        *message = e.text;
      }
    }
    std::fclose(in);
    return number;
  }
  std::string console;
};

TEST_F(RunDialogueTest, StoresTheThirteenAnswersInOrder) {
  auto run = std::make_unique<zapata::Run>();
  run->Q0 = 99.0f; // cleared after the twelfth answer, before its own prompt
  const int number = dialogue(*run, "3\n2.5\n0.3\n0.25\n1800\n5e7\n0.3\n2000\n"
                                    "1.2e8\n0.25\n1500\n12\n40000\n");
  ASSERT_EQ(number, 0);
  EXPECT_EQ(console, promptsUpTo(13));
  EXPECT_EQ(run->B, 3.0f);
  EXPECT_EQ(run->H_1, 2.5f);
  EXPECT_EQ(run->dx, 0.3f);
  EXPECT_EQ(run->dz, 0.25f);
  EXPECT_EQ(run->ro_1, 1800.0f);
  EXPECT_EQ(run->E_1, 5.0e7f);
  EXPECT_EQ(run->v_1, 0.3f);
  EXPECT_EQ(run->ro_2, 2000.0f);
  EXPECT_EQ(run->E_2, 1.2e8f);
  EXPECT_EQ(run->v_2, 0.25f);
  EXPECT_EQ(run->Qe, 1500.0f);
  EXPECT_EQ(run->fr, 12.0f);
  EXPECT_EQ(run->Q0, 40000.0f);
  // The domain is derived before the last prompt: 10 x B wide, 7 x B deep.
  EXPECT_EQ(run->Lx, 30.0f);
  EXPECT_EQ(run->Lz, 21.0f);
}

TEST_F(RunDialogueTest, NullAnswersLeaveZeroAndTheDeadLoadIsCleared) {
  auto run = std::make_unique<zapata::Run>();
  run->Q0 = 99.0f;
  const int number = dialogue(*run, ",\n/\n3*\n\n\n1\n1\n1\n1\n1\n1\n1\n1\n1\n,\n");
  ASSERT_EQ(number, 0);
  EXPECT_EQ(console, promptsUpTo(13));
  EXPECT_EQ(bitsOf(run->B), bitsOf(0.0f));
  EXPECT_EQ(bitsOf(run->H_1), bitsOf(0.0f));
  EXPECT_EQ(bitsOf(run->dx), bitsOf(0.0f));
  EXPECT_EQ(run->dz, 1.0f);
  EXPECT_EQ(run->fr, 1.0f);
  EXPECT_EQ(bitsOf(run->Q0), bitsOf(0.0f));
}

// A failed read throws its number and message; no later prompt is written.
TEST_F(RunDialogueTest, FailedReadsEndTheDialogue) {
  const struct {
    std::string input;
    int number;
    const char *message;
    int promptsShown;
  } cases[] = {
      {"", 24, "end-of-file during read, unit -4, file CONIN$", 1},
      {"1\n2\n3\n4\n5\n6\n", 24, "end-of-file during read, unit -4, file CONIN$", 7},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n \n", 24,
       "end-of-file during read, unit -4, file CONIN$", 13},
      {"2\n3\n0.1\n0.1\n1800\n5e7 kPa\n0.3\n2000\n1.0e8.5\n", 59,
       "list-directed I/O syntax error, unit -4, file CONIN$", 9},
      {"abc\n", 59, "list-directed I/O syntax error, unit -4, file CONIN$", 1},
      {"1\n1e39\n", 64, "input conversion error, unit -4, file CONIN$", 2},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n.F.\n", 64,
       "input conversion error, unit -4, file CONIN$", 13},
  };
  for (const auto &c : cases) {
    console.clear();
    auto run = std::make_unique<zapata::Run>();
    std::string message;
    EXPECT_EQ(dialogue(*run, c.input, &message), c.number) << printable(c.input);
    EXPECT_EQ(message, c.message) << printable(c.input);
    EXPECT_EQ(console, promptsUpTo(c.promptsShown)) << printable(c.input);
  }
}

} // namespace
} // namespace zapata
