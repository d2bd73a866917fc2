// POSIX: the zone file that TZ names, found as musl finds it, and its TZif structure checked, so
// that a file which would send the C library's reader past its end is never handed to it.
#include "platform/posix_zone.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

namespace zone {

Lookup LookUp(const char* tz, bool secure) {
  const char* s = tz == nullptr || *tz == '\0' ? "/etc/localtime" : tz;
  const size_t length = strlen(s);
  if (length > PATH_MAX + 1) return Lookup{nullptr, nullptr};
  // A file where TZ begins with ':' or has a '/' before any ','; else a rule, read from TZ itself.
  const char* slash = strchr(s, '/');
  if (*s != ':' && (slash == nullptr || memchr(s, ',', static_cast<size_t>(slash - s)) != nullptr)) {
    return Lookup{nullptr, nullptr};
  }
  if (*s == ':') ++s;
  if (*s == '/' || *s == '.') {
    if (secure && strcmp(s, "/etc/localtime") != 0) return Lookup{nullptr, nullptr};
    return Lookup{s, nullptr};
  }
  if (strlen(s) > NAME_MAX || strchr(s, '.') != nullptr) return Lookup{nullptr, nullptr};
  return Lookup{nullptr, s};
}

namespace {

uint32_t Read32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 | at[3];
}

// The end of the block whose 44-byte header starts at `at`, its times timeSize bytes wide; 0 if unsound.
size_t SoundBlock(const unsigned char* bytes, size_t size, size_t at, size_t timeSize) {
  if (size < at || size - at < 44 || memcmp(bytes + at, "TZif", 4) != 0) return 0;
  const unsigned char* counts = bytes + at + 20;
  const uint64_t utIndicators = Read32(counts), standardIndicators = Read32(counts + 4), leaps = Read32(counts + 8),
                 times = Read32(counts + 12), types = Read32(counts + 16), characters = Read32(counts + 20);
  if (types == 0 || characters == 0) return 0;
  if ((standardIndicators != 0 && standardIndicators != types) || (utIndicators != 0 && utIndicators != types)) {
    return 0;
  }
  // 64 bits wide: no product of 32-bit counts by these sizes wraps.
  const uint64_t end = at + 44 + times * (timeSize + 1) + types * 6 + characters + leaps * (timeSize + 4) +
                       standardIndicators + utIndicators;
  if (end > size) return 0;
  const unsigned char* typeOfTime = bytes + at + 44 + times * timeSize;
  for (size_t i = 0; i < times; ++i) {
    if (typeOfTime[i] >= types) return 0;
  }
  const unsigned char* type = typeOfTime + times;
  const unsigned char* abbreviations = type + types * 6;
  for (size_t i = 0; i < types; ++i) {
    if (type[i * 6 + 5] >= characters) return 0;
  }
  // Every abbreviation ends inside the block.
  if (abbreviations[characters - 1] != '\0') return 0;
  return static_cast<size_t>(end);
}

// A rule's text, read left to right.
struct Cursor {
  const char* at;
  const char* end;
  char Peek() const { return at < end ? *at : '\0'; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at;
    return true;
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// 1 to `most` digits, their value in *value.
bool Digits(Cursor* c, int most, int* value) {
  int count = 0;
  *value = 0;
  for (; IsDigit(c->Peek()) && count < most; ++count) *value = *value * 10 + (*c->at++ - '0');
  return count > 0 && !IsDigit(c->Peek());
}

// "ABC" or "<+0330>": three or more.
bool Name(Cursor* c) {
  int count = 0;
  if (c->Take('<')) {
    for (; IsLetter(c->Peek()) || IsDigit(c->Peek()) || c->Peek() == '+' || c->Peek() == '-'; ++count) ++c->at;
    return count >= 3 && c->Take('>');
  }
  for (; IsLetter(c->Peek()); ++count) ++c->at;
  return count >= 3;
}

// [+-]hh[:mm[:ss]], hours up to 167 as a rule's time may have them.
bool Offset(Cursor* c) {
  if (!c->Take('+')) c->Take('-');
  int value;
  if (!Digits(c, 3, &value) || value > 167) return false;
  for (int part = 0; part < 2 && c->Take(':'); ++part) {
    if (!Digits(c, 2, &value) || value > 59) return false;
  }
  return true;
}

// Mm.w.d, Jn or n, each field in its range (a month indexes the C library's month table), then [/time].
bool Change(Cursor* c) {
  int value;
  if (c->Take('M')) {
    if (!Digits(c, 2, &value) || value < 1 || value > 12 || !c->Take('.')) return false;
    if (!Digits(c, 1, &value) || value < 1 || value > 5 || !c->Take('.')) return false;
    if (!Digits(c, 1, &value) || value > 6) return false;
  } else {
    const bool julian = c->Take('J');
    if (!Digits(c, 3, &value) || value < (julian ? 1 : 0) || value > 365) return false;
  }
  return !c->Take('/') || Offset(c);
}

}  // namespace

bool IsSoundRule(const char* rule, size_t size) {
  Cursor c{rule, rule + size};
  if (!Name(&c) || !Offset(&c)) return false;
  if (c.at == c.end) return true;
  if (!Name(&c)) return false;
  if (c.at != c.end && c.Peek() != ',' && !Offset(&c)) return false;
  if (c.at == c.end) return true;
  return c.Take(',') && Change(&c) && c.Take(',') && Change(&c) && c.at == c.end;
}

bool IsSound(const unsigned char* bytes, size_t size) {
  size_t end = SoundBlock(bytes, size, 0, 4);
  if (end == 0) return false;
  // Version 2 and later: the 64-bit block follows, which the reader takes in place of the first.
  if (bytes[4] != '\0') end = SoundBlock(bytes, size, end, 8);
  if (end == 0) return false;
  if (end == size) return true;
  // The footer, "\n" rule "\n": the reader finds it from the last byte back to the "\n" before it.
  if (size - end < 2 || bytes[end] != '\n' || bytes[size - 1] != '\n') return false;
  const char* rule = reinterpret_cast<const char*>(bytes + end + 1);
  const size_t ruleSize = size - end - 2;
  if (memchr(rule, '\n', ruleSize) != nullptr) return false;
  return ruleSize == 0 || IsSoundRule(rule, ruleSize);
}

}  // namespace zone
