// What a Windows write comes to: the two cases wine cannot produce, an old console's count on code
// page 65001 and the disk-full errors, with their neighbours.
#include <gtest/gtest.h>

#include "platform/windows_output.h"

namespace {

TEST(WindowsOutput, ASuccessfulConsoleWriteTookAllOfIt) {
  const struct {
    bool succeeded, console;
    size_t count, taken, written;
  } rows[] = {
      {true, true, 9, 3, 9},   // three box characters in UTF-8, counted as characters
      {true, false, 9, 3, 3},  // a pipe or file that took less: a short write
      {false, true, 9, 3, 3},  // a failed write counts what it says, console or not
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::WrittenCount(row.succeeded, row.console, row.count, row.taken), row.written)
        << row.succeeded << row.console << " " << row.count << " " << row.taken;
  }
}

TEST(WindowsOutput, AFullDiskIs101AndOtherErrorsTheirOwnNumber) {
  const struct {
    uint32_t error;
    uint16_t number;
  } rows[] = {
      {112, 101},         // ERROR_DISK_FULL
      {39, 101},          // ERROR_HANDLE_DISK_FULL
      {6, 6},             // ERROR_INVALID_HANDLE
      {111, 111},         // beside ERROR_DISK_FULL
      {113, 113},
      {1000, 1000},       // above what the error line shows
      {0x10000, 0xFFFF},  // beyond 16 bits: the largest there is
      {0x10070, 0xFFFF},  // not cut to 112 and taken for a full disk
  };
  for (const auto& row : rows) EXPECT_EQ(platform::WriteErrorNumber(row.error), row.number) << row.error;
}

}  // namespace
