// PRENDIVA's entry from the platform's start-up.
#include "date-to-daynumber/prendiva.h"
#include "platform/platform.h"

void ProgramEntry() { prendiva::Run(); }
