// PRENDIVA's entry where the platform reads long options: a file of dates with --file, else the
// command line as everywhere.
#include "date-to-daynumber/prendiva.h"
#include "frame/entry.h"
#include "frame/file_mode.h"

void ProgramEntry() {
  RunFileIfAsked(prendiva::FileMode());
  prendiva::Run();
}
