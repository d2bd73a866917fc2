// Today's date for the programs, which reach the platform only through the frame.
#include "frame/frame.h"
#include "platform/platform.h"

LocalDate TodaysDate() { return platform::Today(); }
