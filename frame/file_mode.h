// Many dates in one run, where the platform reads long options: `--file=FILE` (or `--file FILE`, "-"
// for standard input) converts each line of FILE into one line of output, so that paste and join
// line them up.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/text.h"

// No answer line is longer: a day number has 7 digits, a date YYYYMMDD 8.
constexpr size_t kLongestAnswer = 16;

// Converts one line of the file: fills answer[0, *size) with the output line (without its line end)
// and returns an empty text, or returns why the line is wrong.
using LineConverter = Text (*)(Text line, char* answer, size_t* size);

struct FileProgram {
  Text name;  // as messages on standard error name the program
  LineConverter convert;
  Text help;  // the help screen's lines on --file
};

// Where the command line asks for --file, converts the file and ends the run: status 0, 1 if any line
// was wrong, 2 for a usage mistake or a failed read. Else returns, the help's lines on --file set,
// and the command line is read as ever.
void RunFileIfAsked(const FileProgram& program);

// "00" to "99", for the digits of answer lines, two at a time.
inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
static_assert(sizeof kDigitPairs == 201, "00 to 99");

// value's last `count` decimal digits, zeros in front, into at[0, count): inline, so that a constant
// count unrolls, as an answer line is written for every line of the input.
inline void PutDigits(char* at, uint32_t value, int count) {
  while (count >= 2) {
    count -= 2;
    const uint32_t pair = value % 100;  // [0, 99]
    value /= 100;
    at[count] = kDigitPairs[2 * pair];
    at[count + 1] = kDigitPairs[2 * pair + 1];
  }
  if (count == 1) at[0] = static_cast<char>('0' + value % 10);
}

// Cuts line into fields at spaces and tabs, into fields[0, capacity): how many there are, capacity + 1
// where there are more.
size_t SplitAtBlanks(Text line, Text* fields, size_t capacity);
