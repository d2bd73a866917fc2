// The --file table: good lines, each kind of wrong line, CR LF, no final line end, long lines up to
// 1 MiB, an empty file, NUL bytes, failed opens and reads, and the usage mistakes.
#include "tests/file_cases.h"

#include "date-to-daynumber/prendiva.h"
#include "daynumber-to-date/selkomar.h"

namespace file_cases {
namespace {

using namespace std::string_literals;

// 1 << 20 is 1,048,576 bytes, all of them digits, so length alone makes the line wrong: the rows
// that use it expect the message on 255 bytes, not the one on a bad date or number. It has no line
// end of its own; a row adds one, or leaves it off to test the end of the input.
const std::string kMiB(1 << 20, '1');
// 255 bytes: the longest line, a date behind blanks.
const std::string kLongest = std::string(247, ' ') + "1 1 1500";

// Expected on standard error straight after the message on a usage mistake, in rows with status 2.
// FILE in capitals is literal text: WithName replaces only the lower-case mark in braces.
const std::string kUsageP = "Usage: prendiva --file=FILE   (FILE - is standard input)\n";
// Differs from the text above in the program's name alone, so a change to the wording of one
// belongs in both.
const std::string kUsageS = "Usage: selkomar --file=FILE   (FILE - is standard input)\n";

// Rows fill Case by position, in the order of its fields, so a new field there shifts the values
// here. A wrong input line still gives an empty output line, which keeps output line n the answer
// to input line n. The status is 0 if every line is good, 1 if at least one is wrong, and 2 if the
// input cannot be read or the command line is mistaken. Of several faults in a date the first is
// reported: 32 13 1499 gives only the day, but 32 x 2009 is no date at all.
std::vector<Case> Make() {
  using I = Input;
  // Shared by most rows; others pass the name as a separate argument to cover that form too. In
  // the rows on length, one CR before the LF belongs to the line end: kLongest with \r\n still
  // counts 255 bytes, while with \r\r\n one CR stays and makes 256, as does a 0 put in front. The
  // row with NUL bytes needs its s suffix, as a plain literal would be cut at the first NUL.
  // Hexadecimal rows repeat known values: $7D9 is 2009 and $257549 is 2454857.
  const std::vector<std::string> file = {"--file={file}"};
  return {
      {"good dates, both calendars", "prendiva", file, I::kFile,
       "25 1 2009\n1 1 1500\n31 12 9999\n4 10 1582\n15 10 1582\n31 2 2009\n",
       "2454857\n2268933\n5373484\n2299160\n2299161\n2454894\n", "", 0},
      {"blanks, signs and hexadecimal as on the command line", "prendiva", {"--file", "{file}"}, I::kFile,
       " 25\t1  2009 \n\t$19 $1 $7D9\n+25 +1 +2009\n025 01 02009\n", "2454857\n2454857\n2454857\n2454857\n", "", 0},
      {"each kind of wrong line", "prendiva", file, I::kFile,
       "25 1 2009\n\n2009-01-25\n25 1\n25 1 2009 7\n32 1 2009\n0 1 2009\n1 13 2009\n1 1 1499\n1 1 10000\n"
       "x 13 2009\n32 13 1499\n1 1 99999999999\n25 1 2009 /set\n  \n32 x 2009\n1 1 1500\n",
       "2454857\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n2268933\n",
       "prendiva: line 2: empty line\n"
       "prendiva: line 3: 2009-01-25: not a date as DD MM YYYY\n"
       "prendiva: line 4: 25 1: not a date as DD MM YYYY\n"
       "prendiva: line 5: 25 1 2009 7: not a date as DD MM YYYY\n"
       "prendiva: line 6: 32 1 2009: day out of range\n"
       "prendiva: line 7: 0 1 2009: day out of range\n"
       "prendiva: line 8: 1 13 2009: month out of range\n"
       "prendiva: line 9: 1 1 1499: year out of range\n"
       "prendiva: line 10: 1 1 10000: year out of range\n"
       "prendiva: line 11: x 13 2009: not a date as DD MM YYYY\n"
       "prendiva: line 12: 32 13 1499: day out of range\n"
       "prendiva: line 13: 1 1 99999999999: not a date as DD MM YYYY\n"
       "prendiva: line 14: 25 1 2009 /set: not a date as DD MM YYYY\n"
       "prendiva: line 15:   : not a date as DD MM YYYY\n"
       "prendiva: line 16: 32 x 2009: not a date as DD MM YYYY\n",
       1},
      {"CR LF line ends, a CR inside a line", "prendiva", file, I::kFile, "25 1 2009\r\n1 1 1500\r\n\r\n25\r1 2009\r\n",
       "2454857\n2268933\n\n\n",
       "prendiva: line 3: empty line\nprendiva: line 4: 25?1 2009: not a date as DD MM YYYY\n", 1},
      {"no final line end", "prendiva", file, I::kFile, "25 1 2009\n1 1 1500", "2454857\n2268933\n", "", 0},
      {"no final line end after a CR", "prendiva", file, I::kFile, "25 1 2009\r", "2454857\n", "", 0},
      {"a wrong last line without a line end", "prendiva", file, I::kFile, "25 1 2009\n2009", "2454857\n\n",
       "prendiva: line 2: 2009: not a date as DD MM YYYY\n", 1},
      {"the longest line, with and without a CR, and one byte more", "prendiva", file, I::kFile,
       kLongest + "\n" + kLongest + "\r\n0" + kLongest + "\n" + kLongest + "\r\r\n", "2268933\n2268933\n\n\n",
       "prendiva: line 3: longer than 255 bytes\nprendiva: line 4: longer than 255 bytes\n", 1},
      {"a 1 MiB line between dates", "prendiva", file, I::kFile, "25 1 2009\n" + kMiB + "\n1 1 1500\n",
       "2454857\n\n2268933\n", "prendiva: line 2: longer than 255 bytes\n", 1},
      {"a 1 MiB last line without a line end", "prendiva", file, I::kFile, "25 1 2009\n" + kMiB, "2454857\n\n",
       "prendiva: line 2: longer than 255 bytes\n", 1},
      {"an empty file", "prendiva", file, I::kFile, "", "", "", 0},
      {"one empty line", "prendiva", file, I::kFile, "\n", "\n", "prendiva: line 1: empty line\n", 1},
      {"NUL bytes and escapes shown as ?", "prendiva", file, I::kFile,
       "25\0 1 2009\n\0\n\x1b[2J\x7f\n25 1 2009\n"s, "\n\n\n2454857\n",
       "prendiva: line 1: 25? 1 2009: not a date as DD MM YYYY\nprendiva: line 2: ?: not a date as DD MM YYYY\n"
       "prendiva: line 3: ?[2J?: not a date as DD MM YYYY\n",
       1},
      {"standard input", "prendiva", {"--file=-"}, I::kStandardInput, "25 1 2009\n", "2454857\n", "", 0},
      {"standard input, the option apart", "prendiva", {"--file", "-"}, I::kStandardInput, "2009 1 25\n", "\n",
       "prendiva: line 1: 2009 1 25: day out of range\n", 1},
      {"a missing file", "prendiva", file, I::kMissing, "", "", "prendiva: {file}: No such file or directory\n", 2},
      {"a folder", "prendiva", file, I::kFolder, "", "", "prendiva: {file}: Is a directory\n", 2},
      {"with a date", "prendiva", {"--file={file}", "25", "1", "2009"}, I::kFile, "25 1 2009\n", "",
       "prendiva: --file goes alone, not with 25\n" + kUsageP, 2},
      {"with /set before it", "prendiva", {"/set", "--file", "{file}"}, I::kFile, "25 1 2009\n", "",
       "prendiva: --file goes alone, not with /set\n" + kUsageP, 2},
      {"twice", "prendiva", {"--file={file}", "--file=other"}, I::kFile, "25 1 2009\n", "",
       "prendiva: --file goes alone, not with --file=other\n" + kUsageP, 2},
      {"with --help", "prendiva", {"--help", "--file={file}"}, I::kFile, "25 1 2009\n", "",
       "prendiva: --file goes alone, not with --help\n" + kUsageP, 2},
      {"with no name", "prendiva", {"--file"}, I::kFile, "", "", "prendiva: --file needs a file name\n" + kUsageP, 2},
      {"with an empty name", "prendiva", {"--file="}, I::kFile, "", "", "prendiva: --file needs a file name\n" + kUsageP,
       2},
      {"empty arguments are no arguments", "prendiva", {"", "--file={file}", " "}, I::kFile, "25 1 2009\n",
       "2454857\n", "", 0},

      {"good day numbers", "selkomar", file, I::kFile,
       "2454857\n2268933\n5373484\n2299160\n2299161\n$257549\n +2454857\t\n", 
       "20090125\n15000101\n99991231\n15821004\n15821015\n20090125\n20090125\n", "", 0},
      {"each kind of wrong day number", "selkomar", file, I::kFile,
       "2268932\n5373485\n-1\n99999999999\nx\n2454857 1\n\n2454857\n",
       "\n\n\n\n\n\n\n20090125\n",
       "selkomar: line 1: 2268932: day number out of range\n"
       "selkomar: line 2: 5373485: day number out of range\n"
       "selkomar: line 3: -1: day number out of range\n"
       "selkomar: line 4: 99999999999: not a day number\n"
       "selkomar: line 5: x: not a day number\n"
       "selkomar: line 6: 2454857 1: not a day number\n"
       "selkomar: line 7: empty line\n",
       1},
      {"CR LF, no final line end", "selkomar", file, I::kFile, "2454857\r\n2268933", "20090125\n15000101\n", "", 0},
      {"a 1 MiB line", "selkomar", file, I::kFile, kMiB + "\n2454857\n", "\n20090125\n",
       "selkomar: line 1: longer than 255 bytes\n", 1},
      {"standard input", "selkomar", {"--file", "-"}, I::kStandardInput, "2454857\n", "20090125\n", "", 0},
      {"a missing file", "selkomar", {"--file", "{file}"}, I::kMissing, "", "",
       "selkomar: {file}: No such file or directory\n", 2},
      {"with a day number", "selkomar", {"2454857", "--file={file}"}, I::kFile, "2454857\n", "",
       "selkomar: --file goes alone, not with 2454857\n" + kUsageS, 2},
      {"with /set", "selkomar", {"--file={file}", "/set"}, I::kFile, "2454857\n", "",
       "selkomar: --file goes alone, not with /set\n" + kUsageS, 2},
  };
}

}  // namespace

// Takes nothing and returns nothing, so that it can be handed as a plain function pointer to the
// fake platform, which supplies the arguments.
void PrendivaEntry() {
  // Must come before Run, which would otherwise take --file as part of an ordinary command line.
  // No result is checked here: whenever this call returns, Run follows.
  RunFileIfAsked(prendiva::FileMode());
  prendiva::Run();
}

// The same order as in PrendivaEntry, with the other program's FileMode and Run; the two must not
// be mixed.
void SelkomarEntry() {
  RunFileIfAsked(selkomar::FileMode());
  selkomar::Run();
}

// Built on the first call and kept until the program ends, so references to its rows stay valid
// and the 1 MiB strings are not built again. The rows copy the constants above, so a first call
// from another file's static initializer could come before those are constructed.
const std::vector<Case>& Table() {
  static const std::vector<Case> table = Make();
  return table;
}

// Works on its own copy of text, so a row of the table stays unchanged and can be used again with
// another name. Callers pass both the arguments and the expected errors through it with the same
// name, or the two would not match.
std::string WithName(std::string text, const std::string& name) {
  const std::string mark = "{file}";
  // The search goes on behind the inserted name, so a name that itself contains the mark is not
  // replaced again without end. With the name /tmp/a, the mark in "prendiva: {file}: Is a
  // directory" is found at 10, and the next search starts at 16 and finds nothing. An empty name
  // also ends, since each round removes a mark.
  for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += name.size()) text.replace(at, mark.size(), name);
  return text;
}

}  // namespace file_cases
