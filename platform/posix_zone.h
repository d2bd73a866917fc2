// POSIX: where today's zone comes from, as tzcode and glibc find it; no platform calls, so that the
// tests drive it directly.
#pragma once

namespace zone {

// The zone for TZ's value, TZDIR's (each null where unset) and a set-user-ID run (secure): a file,
// named by its path or by a name under a folder, and failing that a rule; neither is UTC.
struct Source {
  const char* folder;  // the name's folder, or null where the name is the path itself
  const char* name;    // the file, or null for none
  const char* rule;    // the rule where no sound file can be read, or null for none
};

// The folder of the system's zone files, where TZDIR does not name one.
constexpr const char* kZoneFolder = "/usr/share/zoneinfo";

Source Find(const char* tz, const char* tzdir, bool secure);

}  // namespace zone
