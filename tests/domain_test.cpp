// The programs' whole domain through both of them in-process, on every processor the suite runs on:
// byte order and word width must not matter (under an emulator the sample of tests/day_sample.h).
#include <gtest/gtest.h>

#include <string>

#include "calendar/calendar.h"
#include "date-to-daynumber/prendiva.h"
#include "daynumber-to-date/selkomar.h"
#include "tests/day_sample.h"
#include "tests/fake_platform.h"

namespace {

// Every day number through selkomar, its date back through prendiva: the same number, and each
// date after the one before.
TEST(Domain, EveryDayNumberRoundTripsThroughBothPrograms) {
  long long previous = 0;
  for (const int32_t n : sample::DayNumbers(1500, 9999)) {
    const std::string number = std::to_string(n);
    const std::string ymd = fake::Run(selkomar::Run, fake::Tail(number)).output;
    ASSERT_EQ(ymd.size(), 10u) << number << ": " << ymd;
    const long long date = std::stoll(ymd);
    ASSERT_GT(date, previous) << number;
    previous = date;
    const std::string dmy = ymd.substr(6, 2) + ' ' + ymd.substr(4, 2) + ' ' + ymd.substr(0, 4);
    ASSERT_EQ(fake::Run(prendiva::Run, fake::Tail(dmy)).output, number + "\r\n") << dmy;
  }
}

}  // namespace
