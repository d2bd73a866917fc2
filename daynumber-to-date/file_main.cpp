// SELKOMAR's entry where the platform reads long options: a file of day numbers with --file, else the
// command line as everywhere.
#include "daynumber-to-date/selkomar.h"
#include "frame/entry.h"
#include "frame/file_mode.h"

void ProgramEntry() {
  RunFileIfAsked(selkomar::FileMode());
  selkomar::Run();
}
