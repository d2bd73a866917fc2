// TZif files and POSIX TZ rules, read as Python's zoneinfo reads them (and glibc, for the leap
// seconds of right/ zones and the rules of TZ itself); every count checked against the bytes at hand.
#include "platform/zone_reader.h"

namespace zone {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr uint64_t kHeaderSize = 44;
// A footer's newlines and rule: tzcode takes names of at most 255 bytes, so a rule it reads is shorter.
constexpr uint64_t kLongestFooter = 1024;

// b > 0; the quotient rounded down and the remainder in [0, b - 1], for instants before 1970 too.
int64_t FloorDivide(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }
int64_t FloorModulo(int64_t a, int64_t b) { return a - FloorDivide(a, b) * b; }

bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Days from 1 January 1970 to the date (Hinnant's days_from_civil); month [1, 12], day [1, 31].
int64_t DayOfDate(int64_t year, int32_t month, int32_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = FloorDivide(year, 400);
  const int64_t yearOfEra = year - era * 400;                                                   // [0, 399]
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;      // [0, 365]
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;       // [0, 146096]
  return era * 146097 + dayOfEra - 719468;
}

int32_t DaysInMonth(int64_t year, int32_t month) {
  static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// ---- POSIX TZ rules ----

// A change between standard time and DST: Mm.w.d, Jn or n, and the local time of day it comes at.
struct Change {
  char form;      // 'M', 'J' or 'n'
  int32_t month;  // [1, 12] for 'M'
  int32_t week;   // [1, 5] for 'M', 5 the last
  int32_t day;    // weekday [0, 6] for 'M', [1, 365] for 'J', [0, 365] for 'n'
  int32_t time;   // seconds, [-167 h, 167 h]
};

struct Rule {
  int32_t standard;  // seconds east of UTC
  int32_t daylight;
  bool hasDaylight;
  Change start, end;
};

struct Cursor {
  const char* at;
  const char* end;
  char Peek() const { return at < end ? *at : '\0'; }
  bool Take(char c) {
    if (at == end || *at != c) return false;
    ++at;
    return true;
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// 1 to `most` digits and no more, their value at most `largest`.
bool Number(Cursor* c, int most, int32_t largest, int32_t* value) {
  int count = 0;
  *value = 0;
  for (; count < most && IsDigit(c->Peek()); ++count) *value = *value * 10 + (*c->at++ - '0');
  return count > 0 && !IsDigit(c->Peek()) && *value <= largest;
}

// "EST" or "<+0530>": three or more letters, or in angle brackets letters, digits, '+' and '-'.
bool Name(Cursor* c) {
  int count = 0;
  if (c->Take('<')) {
    for (; IsLetter(c->Peek()) || IsDigit(c->Peek()) || c->Peek() == '+' || c->Peek() == '-'; ++count) ++c->at;
    return count >= 3 && c->Take('>');
  }
  for (; IsLetter(c->Peek()); ++count) ++c->at;
  return count >= 3;
}

// [+-]hh[:mm[:ss]] in seconds, hours up to `largestHour` (24 for an offset, 167 for a time of day).
bool Seconds(Cursor* c, int most, int32_t largestHour, int32_t* seconds) {
  const bool negative = c->Take('-');
  if (!negative) c->Take('+');
  int32_t hours, minutes = 0, rest = 0;
  if (!Number(c, most, largestHour, &hours)) return false;
  if (c->Take(':')) {
    if (!Number(c, 2, 59, &minutes)) return false;
    if (c->Take(':') && !Number(c, 2, 59, &rest)) return false;
  }
  *seconds = hours * 3600 + minutes * 60 + rest;  // [0, 167 * 3600 + 3599]
  if (negative) *seconds = -*seconds;
  return true;
}

// A rule's offset is west of UTC; ours east.
bool Offset(Cursor* c, int32_t* east) {
  int32_t west;
  if (!Seconds(c, 2, 24, &west)) return false;
  *east = -west;
  return true;
}

bool ChangeOf(Cursor* c, Change* change) {
  change->time = 2 * 3600;
  if (c->Take('M')) {
    change->form = 'M';
    if (!Number(c, 2, 12, &change->month) || change->month < 1 || !c->Take('.')) return false;
    if (!Number(c, 1, 5, &change->week) || change->week < 1 || !c->Take('.')) return false;
    if (!Number(c, 1, 6, &change->day)) return false;
  } else {
    change->form = c->Take('J') ? 'J' : 'n';
    if (!Number(c, 3, 365, &change->day) || (change->form == 'J' && change->day < 1)) return false;
  }
  return !c->Take('/') || Seconds(c, 3, 167, &change->time);
}

bool ParseRule(const char* text, size_t size, Rule* rule) {
  Cursor c{text, text + size};
  if (!Name(&c) || !Offset(&c, &rule->standard)) return false;
  rule->hasDaylight = c.at != c.end;
  if (!rule->hasDaylight) return true;
  if (!Name(&c)) return false;
  rule->daylight = rule->standard + 3600;
  if (c.at != c.end && c.Peek() != ',' && !Offset(&c, &rule->daylight)) return false;
  if (c.at == c.end) {
    // A DST name alone: the US rule, second Sunday in March to first Sunday in November, at 02:00.
    rule->start = Change{'M', 3, 2, 0, 2 * 3600};
    rule->end = Change{'M', 11, 1, 0, 2 * 3600};
    return true;
  }
  return c.Take(',') && ChangeOf(&c, &rule->start) && c.Take(',') && ChangeOf(&c, &rule->end) && c.at == c.end;
}

// The day of the change in the year, counted from 1 January (0); [0, 365].
int64_t DayInYear(const Change& change, int64_t year, int64_t yearStart) {
  if (change.form == 'J') return change.day - 1 + (IsLeapYear(year) && change.day >= 60 ? 1 : 0);
  if (change.form == 'n') return change.day;
  const int64_t first = DayOfDate(year, change.month, 1);
  const int64_t weekday = FloorModulo(first + 4, 7);  // [0, 6], Sunday 0: 1970 began on a Thursday
  int64_t day = 1 + (change.day - weekday + 7) % 7 + 7 * (change.week - 1);  // [1, 35]
  if (day > DaysInMonth(year, change.month)) day -= 7;
  return first - yearStart + day - 1;
}

// Standard time or DST at `at` by the changes of at's year in UTC, as Python and glibc decide it;
// a start after the end is a southern DST, across the new year.
int64_t RuleOffset(const Rule& rule, int64_t at) {
  if (!rule.hasDaylight) return rule.standard;
  const int64_t year = DateOfDay(FloorDivide(at, kSecondsPerDay)).year;
  const int64_t yearStart = DayOfDate(year, 1, 1);
  const int64_t start =
      (yearStart + DayInYear(rule.start, year, yearStart)) * kSecondsPerDay + rule.start.time - rule.standard;
  const int64_t end =
      (yearStart + DayInYear(rule.end, year, yearStart)) * kSecondsPerDay + rule.end.time - rule.daylight;
  const bool daylight = start < end ? start <= at && at < end : !(end <= at && at < start);
  return daylight ? rule.daylight : rule.standard;
}

// ---- TZif ----

uint32_t Read32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
         at[3];
}

int64_t ReadTime(const unsigned char* at, uint64_t width) {
  if (width == 4) return static_cast<int32_t>(Read32(at));
  return static_cast<int64_t>(static_cast<uint64_t>(Read32(at)) << 32 | Read32(at + 4));
}

struct Counts {
  uint64_t utIndicators, standardIndicators, leaps, times, types, characters;
};

bool IsTzif(const unsigned char* bytes, size_t size, uint64_t at) {
  return size >= kHeaderSize && at <= size - kHeaderSize && bytes[at] == 'T' && bytes[at + 1] == 'Z' &&
         bytes[at + 2] == 'i' && bytes[at + 3] == 'f';
}

Counts CountsAt(const unsigned char* header) {
  const unsigned char* n = header + 20;
  return Counts{Read32(n), Read32(n + 4), Read32(n + 8), Read32(n + 12), Read32(n + 16), Read32(n + 20)};
}

// A block's data after its header: 32-bit counts by at most 12 bytes, so no sum wraps in 64 bits.
uint64_t DataSize(const Counts& n, uint64_t width) {
  return n.times * (width + 1) + n.types * 6 + n.characters + n.leaps * (width + 4) + n.standardIndicators +
         n.utIndicators;
}

// NUL is version 1, '2' to '4' the versions with a 64-bit block and a footer, and later digits are
// read as version 4 is, as Python reads them; any other byte is no TZif version.
int VersionOf(unsigned char byte) {
  if (byte == '\0') return 1;
  return byte >= '2' && byte <= '9' ? 2 : 0;
}

// A block's tables, each checked against the bytes.
struct Block {
  Counts n;
  uint64_t width;
  const unsigned char* times;
  const unsigned char* typeOfTime;
  const unsigned char* types;  // 6 bytes each: offset, DST flag, abbreviation index
  const unsigned char* leaps;
  uint64_t end;
};

bool ReadBlock(const unsigned char* bytes, size_t size, uint64_t at, uint64_t width, Block* block) {
  if (!IsTzif(bytes, size, at)) return false;
  const Counts n = CountsAt(bytes + at);
  if (n.types == 0 || n.characters == 0 || (n.standardIndicators != 0 && n.standardIndicators != n.types) ||
      (n.utIndicators != 0 && n.utIndicators != n.types)) {
    return false;
  }
  block->end = at + kHeaderSize + DataSize(n, width);
  if (block->end > size) return false;
  block->n = n;
  block->width = width;
  block->times = bytes + at + kHeaderSize;
  block->typeOfTime = block->times + n.times * width;
  block->types = block->typeOfTime + n.times;
  block->leaps = block->types + n.types * 6 + n.characters;
  for (uint64_t i = 0; i < n.types; ++i) {
    const unsigned char* type = block->types + i * 6;
    if (type[4] > 1 || type[5] >= n.characters) return false;
  }
  // Leap seconds in order, each correction one second from the last (the first may be any).
  for (uint64_t i = 1; i < n.leaps; ++i) {
    const unsigned char* leap = block->leaps + i * (width + 4);
    const int64_t step =
        static_cast<int64_t>(static_cast<int32_t>(Read32(leap + width))) - static_cast<int32_t>(Read32(leap - 4));
    if (ReadTime(leap, width) <= ReadTime(leap - width - 4, width) || step < -1 || step > 1) return false;
  }
  return true;
}

int64_t TypeOffset(const Block& block, uint64_t type) {
  return static_cast<int32_t>(Read32(block.types + type * 6));
}

// The correction of the last leap second at or before `at`.
int64_t LeapCorrection(const Block& block, int64_t at) {
  int64_t correction = 0;
  for (uint64_t i = 0; i < block.n.leaps; ++i) {
    const unsigned char* leap = block.leaps + i * (block.width + 4);
    if (ReadTime(leap, block.width) > at) break;
    correction = static_cast<int32_t>(Read32(leap + block.width));
  }
  return correction;
}

// The footer at `at`, "\n" rule "\n": a well-formed rule or none (empty); bytes after it are no
// concern of the reader's. A file without it Python and glibc refuse too.
bool ReadFooter(const unsigned char* bytes, size_t size, uint64_t at, Rule* rule, bool* hasRule) {
  if (at >= size || bytes[at] != '\n') return false;
  const char* const text = reinterpret_cast<const char*>(bytes + at + 1);
  const char* const end = reinterpret_cast<const char*>(bytes + size);
  const char* lineEnd = text;
  while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
  if (lineEnd == end) return false;
  *hasRule = lineEnd != text;
  return !*hasRule || ParseRule(text, static_cast<size_t>(lineEnd - text), rule);
}

}  // namespace

CivilDate DateOfDay(int64_t day) {
  day += 719468;
  const int64_t era = FloorDivide(day, 146097);
  const int64_t dayOfEra = day - era * 146097;                                                    // [0, 146096]
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // [0, 399]
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);      // [0, 365]
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;                                         // [0, 11]
  const int32_t dayOfMonth = static_cast<int32_t>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);  // [1, 31]
  const int32_t month = static_cast<int32_t>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);  // [1, 12]
  return CivilDate{yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, dayOfMonth};
}

bool OffsetInRule(const char* text, size_t size, int64_t at, int64_t* offset) {
  Rule rule;
  if (!ParseRule(text, size, &rule)) return false;
  *offset = RuleOffset(rule, at);
  return true;
}

uint64_t BytesWanted(const unsigned char* bytes, size_t size) {
  if (size < kHeaderSize) return kHeaderSize;
  if (!IsTzif(bytes, size, 0)) return size;
  const uint64_t first = kHeaderSize + DataSize(CountsAt(bytes), 4);
  if (VersionOf(bytes[4]) != 2) return first;
  if (size < first + kHeaderSize) return first + kHeaderSize;
  if (!IsTzif(bytes, size, first)) return size;
  return first + kHeaderSize + DataSize(CountsAt(bytes + first), 8) + kLongestFooter;
}

bool OffsetInFile(const unsigned char* bytes, size_t size, int64_t at, int64_t* offset) {
  if (size < kHeaderSize) return false;
  const int version = VersionOf(bytes[4]);
  Block block;
  if (version == 0 || !ReadBlock(bytes, size, 0, 4, &block)) return false;
  // Version 2 and later: the 64-bit block and the footer take the place of the first block.
  Rule rule;
  bool hasRule = false;
  if (version == 2) {
    if (!ReadBlock(bytes, size, block.end, 8, &block)) return false;
    if (!ReadFooter(bytes, size, block.end, &rule, &hasRule)) return false;
  }
  // The transitions in order, each to a type there is; `passed` of them at or before `at`.
  uint64_t passed = 0;
  int64_t previous = 0;
  for (uint64_t i = 0; i < block.n.times; ++i) {
    const int64_t time = ReadTime(block.times + i * block.width, block.width);
    if ((i > 0 && time < previous) || block.typeOfTime[i] >= block.n.types) return false;
    if (time <= at) passed = i + 1;
    previous = time;
  }
  int64_t local;
  if (block.n.times > 0 && passed == 0) {
    // Before the first transition: the first standard-time type, else the first transition's.
    uint64_t type = 0;
    while (type < block.n.types && block.types[type * 6 + 4] != 0) ++type;
    local = TypeOffset(block, type < block.n.types ? type : block.typeOfTime[0]);
  } else if (hasRule && (block.n.times == 0 || at >= previous)) {
    // From the last transition on, the footer (RFC 8536, glibc; zoneinfo keeps the last type at the
    // instant itself and, where the footer is a fixed offset, after it too).
    local = RuleOffset(rule, at);
  } else if (block.n.times == 0) {
    local = TypeOffset(block, block.n.types - 1);
  } else {
    local = TypeOffset(block, block.typeOfTime[passed - 1]);
  }
  *offset = local - LeapCorrection(block, at);
  return true;
}

}  // namespace zone
