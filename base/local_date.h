// A local date as the platform reads it and the frame hands it to the programs.
#pragma once

#include <stdint.h>

// Wide fields, so that a date the calendar types cannot hold shows as it is.
struct LocalDate {
  int32_t year;
  int32_t month;
  int32_t day;
};
