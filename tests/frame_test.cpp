// The frame's pieces: number reading, lower-casing, the option scan, the argument view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/frame.h"
#include "tests/fake_platform.h"

namespace {

// A row's errorPosition is 1-based and 0 means the text was accepted; a refused text carries the
// value 0 too.
struct NumberRow {
  const char* text;
  int32_t value;
  uint16_t errorPosition;
};

TEST(ParseNumber, Table) {
  // The decimal limit is tested in two places. "2684354560" stops at its tenth digit, because the
  // nine before it already make 268435456, which is 2^28. "2684354559" has 268435455 there, so its
  // last digit is taken in and the 32-bit range refuses it one past the end, at 11. Leading zeros
  // don't count towards either limit. Hexadecimal is a 32-bit pattern instead: "$FFFFFFFF" is -1,
  // and its negation wraps to 1.
  const NumberRow rows[] = {
      {"", 0, 1},
      {"   ", 0, 4},
      {"  12", 12, 0},
      {"12 ", 0, 3},
      {"+", 0, 2},
      {"-", 0, 2},
      {"+-5", 0, 2},
      {"12a3", 0, 3},
      {"1.5", 0, 2},
      {"\t5", 0, 1},
      {"-0", 0, 0},
      {"007", 7, 0},
      {"+ 5", 0, 2},
      {"2147483647", 2147483647, 0},
      {"2147483648", 0, 11},
      {"-2147483648", INT32_MIN, 0},
      {"-2147483649", 0, 12},
      {"2684354559", 0, 11},
      {"2684354560", 0, 10},
      {"9999999999", 0, 10},
      {"00000000000000000002147483647", 2147483647, 0},
      {"$", 0, 2},
      {"-$", 0, 3},
      {"$ff", 255, 0},
      {"$FF", 255, 0},
      {"$7FFFFFFF", 2147483647, 0},
      {"$80000000", INT32_MIN, 0},
      {"$FFFFFFFF", -1, 0},
      {"-$FFFFFFFF", 1, 0},
      {"+$A", 10, 0},
      {"$100000000", 0, 10},
      {"$000000001", 1, 0},
      {"$1G", 0, 3},
      {"$$1", 0, 2},
      {"1$", 0, 2},
  };
  for (const NumberRow& row : rows) {
    const ParsedNumber parsed = ParseNumber(Text{row.text, std::char_traits<char>::length(row.text)});
    EXPECT_EQ(parsed.value, row.value) << '"' << row.text << '"';
    EXPECT_EQ(parsed.errorPosition, row.errorPosition) << '"' << row.text << '"';
  }
}

// A position past 65535 must not wrap around to 0, which would read as success.
TEST(ParseNumber, LongTextsNeverWrapToSuccess) {
  // The lengths lie on both sides of 65535 and at twice 65536, where a position cut to 16 bits
  // would come out as 0 or as a small number.
  for (const size_t length : {65534u, 65535u, 65536u, 65537u, 131072u, 200000u}) {
    const std::string blanks(length, ' ');
    const ParsedNumber onlyBlanks = ParseNumber(Text{blanks.data(), blanks.size()});
    // With 65535 blanks the true position is 65536, which is 0 in 16 bits, so the expected
    // position stays at 65535.
    EXPECT_EQ(onlyBlanks.errorPosition, length + 1 < 65535 ? length + 1 : 65535) << length;
    const std::string trailing = "5" + blanks;
    // The error is the first blank after the digit, so the position is 2 however many blanks
    // follow.
    EXPECT_EQ(ParseNumber(Text{trailing.data(), trailing.size()}).errorPosition, 2) << length;
    const std::string paddedNumber = blanks + "5";
    EXPECT_EQ(ParseNumber(Text{paddedNumber.data(), paddedNumber.size()}).value, 5) << length;
    // Zeros keep the magnitude at 0, so no digit limit stops the reading before the x at the far
    // end.
    const std::string zeros = std::string(length, '0') + "x";
    EXPECT_NE(ParseNumber(Text{zeros.data(), zeros.size()}).errorPosition, 0) << length;
  }
}

TEST(LowerCaseAscii, OnlyAToZChange) {
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const char expected = code >= 'A' && code <= 'Z' ? static_cast<char>(code + 32) : c;
    EXPECT_EQ(LowerCaseAscii(c), expected) << code;
  }
  // '@' and '[' are the neighbours of 'A' and 'Z' in ASCII, and the last two bytes are negative
  // where char is signed.
  const char mixed[] = "/SeT@[\x80\xC4";
  // There is no room for the closing NUL, so the result has to be read by its size.
  char lowered[sizeof mixed - 1];
  LowerCaseAscii(Literal(mixed), lowered);
  EXPECT_EQ(std::string(lowered, sizeof lowered), std::string("/set@[\x80\xC4"));
}

// A program run on the fake platform takes no arguments and returns nothing, so the scan's result
// is left here for the test to read.
Options scanned;
void ScanOnly() {
  scanned = ScanOptions([] { WriteLine(Literal("USAGE")); });
  EndProgram(0);
}

// In a row with an invalid argument the two flags are not compared.
struct ScanRow {
  const char* tail;
  bool setMode;
  bool helpWanted;
  const char* invalid;  // the argument reported as invalid, or null
};

// The first invalid argument is the one reported, and it wins over help on either side of it: both
// "/? /x" and "/x /?" report "/x". Options match as whole arguments, so "/settings" is not "/set".
TEST(ScanOptions, Table) {
  const ScanRow rows[] = {
      {"", false, false, nullptr},
      {"/set", true, false, nullptr},
      {"/SET", true, false, nullptr},
      {"/Set /set", true, false, nullptr},
      {"/h", false, true, nullptr},
      {"/H", false, true, nullptr},
      {"/?", false, true, nullptr},
      {"/set /h 3", true, true, nullptr},
      {"12/5 -h ? set", false, false, nullptr},
      {"/settings", false, false, "/settings"},
      {"/", false, false, "/"},
      {"//set", false, false, "//set"},
      {"/?/h", false, false, "/?/h"},
      {"/SETX", false, false, "/SETX"},
      {"/? /x", false, false, "/x"},
      {"/x /?", false, false, "/x"},
      {"/set /x /y", false, false, "/x"},
      {"/\xC4", false, false, "/\xC4"},
  };
  for (const ScanRow& row : rows) {
    // Cleared before each run so that flags set by the row before can't pass for this row's
    // result.
    scanned = Options{false, false};
    const fake::Outcome outcome = fake::Run(ScanOnly, fake::Tail(row.tail));
    EXPECT_EQ(outcome.status, 0) << row.tail;
    if (row.invalid == nullptr) {
      EXPECT_EQ(outcome.output, "") << row.tail;
      EXPECT_EQ(scanned.setMode, row.setMode) << row.tail;
      EXPECT_EQ(scanned.helpWanted, row.helpWanted) << row.tail;
    } else {
      EXPECT_EQ(outcome.output, "\r\nUSAGE\r\n\r\nInvalid parameter " + std::string(row.invalid) + "\r\n\a")
          << row.tail;
    }
  }
}

std::vector<std::string> walked;
void WalkOnly() {
  ArgumentWalk walk;
  // The argument is a view of bytes and a size, so each one is copied into a string that outlasts
  // the run.
  Text argument;
  while (walk.Next(&argument)) walked.emplace_back(argument.bytes, argument.size);
  EndProgram(0);
}

// Quotes don't hold an argument together, control characters separate like blanks, and 0x7F and
// 0xFF belong to the argument.
TEST(ArgumentWalk, CutsLikeADosTail) {
  const struct {
    std::vector<std::string> pieces;
    std::vector<std::string> arguments;
  } rows[] = {
      {{}, {}},
      {{""}, {}},
      {{"  \t "}, {}},
      {{"\"a b\""}, {"\"a", "b\""}},
      {{"one\ttwo\x01three\x1Fz four"}, {"one", "two", "three", "z", "four"}},
      {{"", "25 1", "", "2009"}, {"25", "1", "2009"}},
      {{"\x7F\xFF"}, {"\x7F\xFF"}},
  };
  for (const auto& row : rows) {
    walked.clear();
    fake::Setup setup;
    setup.pieces = row.pieces;
    fake::Run(WalkOnly, setup);
    EXPECT_EQ(walked, row.arguments);
  }
}

TEST(DecimalText, PlainDecimal) {
  // INT32_MIN is here because its magnitude doesn't fit in an int32_t.
  for (const int32_t value : {0, 7, 10, -1, 2454857, INT32_MAX, INT32_MIN}) {
    const NumberText number = DecimalText(value);
    EXPECT_EQ(std::string(number.text().bytes, number.text().size), std::to_string(value));
  }
}

}  // namespace
