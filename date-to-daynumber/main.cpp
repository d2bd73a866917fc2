// PRENDIVA's entry from the platform's start-up.
#include "date-to-daynumber/prendiva.h"
#include "frame/entry.h"

void ProgramEntry() { prendiva::Run(); }
