// SELKOMAR's entry from the platform's start-up.
#include "daynumber-to-date/selkomar.h"
#include "platform/platform.h"

void ProgramEntry() { selkomar::Run(); }
