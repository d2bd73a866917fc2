// What a Windows write comes to: the two cases wine cannot produce, an old console's count on code
// page 65001 and the disk-full errors, with their neighbours, and the write step that the program's
// WriteFile goes through.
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

// The write step as the program takes it, over a WriteFile that answers as the row says.
TEST(WindowsOutput, TheWriteStepCountsAndNumbersAsWriteFileAnswers) {
  const struct {
    bool console, succeeded;
    uint32_t taken, lastError;
    size_t written;
    uint16_t error;
  } rows[] = {
      {true, true, 3, 0, 9, 0},        // an old console on code page 65001: 3 characters for 9 bytes
      {false, true, 9, 0, 9, 0},       // a pipe that took it all
      {false, true, 4, 0, 4, 0},       // a pipe or file that took less: the frame calls it short
      {false, false, 0, 112, 0, 101},  // ERROR_DISK_FULL
      {true, false, 0, 6, 0, 6},       // ERROR_INVALID_HANDLE, on a console too
  };
  const char bytes[] = "\xE2\x94\x80\xE2\x94\x98\xE2\x94\x82";  // three box characters
  for (const auto& row : rows) {
    uint32_t offered = 0;
    const auto write = [&](const char* at, uint32_t size, uint32_t* taken) {
      EXPECT_EQ(at, bytes);
      offered = size;
      *taken = row.taken;
      return row.succeeded;
    };
    size_t written = 1234;
    const uint16_t error =
        platform::WriteOutput(write, [&] { return row.lastError; }, row.console, bytes, sizeof bytes - 1, &written);
    EXPECT_EQ(offered, sizeof bytes - 1);
    EXPECT_EQ(written, row.written) << row.console << row.succeeded << " " << row.taken;
    EXPECT_EQ(error, row.error) << row.lastError;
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
