// TZif files made byte by byte, sound and broken, for the zone-file tests.
#pragma once

#include <stdint.h>

#include <string>

namespace zone_files {

// value as `bytes` big-endian bytes, as TZif stores its numbers.
inline std::string Big(uint64_t value, int bytes) {
  std::string result;
  for (int i = bytes - 1; i >= 0; --i) result += static_cast<char>(value >> (8 * i) & 0xFF);
  return result;
}

// A zone of two types over two transitions, with a leap second and both indicator sets: version 1,
// or 2 with the 64-bit block and a footer.
struct Zone {
  char version;
  std::string footer;  // between the newlines, for version 2
};

// One block, its header and data, with times timeSize bytes wide.
inline std::string Block(char version, int timeSize) {
  const std::string abbreviations("CET\0CEST\0", 9);
  std::string block = "TZif" + std::string(1, version) + std::string(15, '\0');
  for (const uint32_t count : {2u, 2u, 1u, 2u, 2u, static_cast<uint32_t>(abbreviations.size())}) block += Big(count, 4);
  block += Big(0x10000000, timeSize) + Big(0x20000000, timeSize);
  block += std::string("\x01\x00", 2);
  block += Big(3600, 4) + std::string("\x00\x00", 2) + Big(7200, 4) + std::string("\x01\x04", 2);
  block += abbreviations;
  block += Big(0x30000000, timeSize) + Big(1, 4);
  block += std::string("\x00\x01\x00\x00", 4);
  return block;
}

inline size_t Version1Size() { return Block('\0', 4).size(); }

inline std::string File(const Zone& zone) {
  if (zone.version == '\0') return Block('\0', 4);
  return Block(zone.version, 4) + Block(zone.version, 8) + "\n" + zone.footer + "\n";
}

// A version 2 file of one type and no transitions, the type at `offset` seconds and the footer as given.
inline std::string OneType(int32_t offset, const std::string& footer) {
  std::string block;
  for (const int timeSize : {4, 8}) {
    (void)timeSize;
    block += "TZif2" + std::string(15, '\0');
    for (const uint32_t count : {0u, 0u, 0u, 0u, 1u, 4u}) block += Big(count, 4);
    block += Big(static_cast<uint32_t>(offset), 4) + std::string("\0\0", 2) + std::string("ABC\0", 4);
  }
  return block + "\n" + footer + "\n";
}

// The file with the 32-bit count at `at` set to value; the counts of each header start 20 bytes in.
inline std::string WithCount(std::string file, size_t at, uint32_t value) { return file.replace(at, 4, Big(value, 4)); }

inline std::string WithByte(std::string file, size_t at, char value) {
  file[at] = value;
  return file;
}

// The 44-byte files that crashed static musl 1.2.3, as made with printf and head: a version 2 and a
// version 1 file with a huge transition count, a version 1 file with a huge type count.
const std::string kHugeTimesV2 = "TZif2" + std::string(27, '\0') + std::string("\x10\0\0\0\0\0\0\x01\0\0\0\x04", 12);
const std::string kHugeTimesV1 = "TZif" + std::string(28, '\0') + std::string("\x10\0\0\0\0\0\0\x01\0\0\0\x04", 12);
const std::string kHugeTypesV1 = "TZif" + std::string(28, '\0') + std::string("\0\0\0\0\x10\0\0\0\0\0\0\x04", 12);

}  // namespace zone_files
