// SELKOMAR's entry from the platform's start-up.
#include "daynumber-to-date/selkomar.h"
#include "frame/entry.h"

void ProgramEntry() { selkomar::Run(); }
