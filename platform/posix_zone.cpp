// POSIX: the zone that TZ names, found as tzcode and glibc find it.
#include "platform/posix_zone.h"

namespace zone {
namespace {

bool StartsWith(const char* text, const char* start) {
  for (; *start != '\0'; ++start, ++text) {
    if (*text != *start) return false;
  }
  return true;
}

bool Equal(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// A ".." component, which may lead out of the zone folder.
bool LeadsUp(const char* name) {
  for (const char* at = name; *at != '\0'; ++at) {
    if ((at == name || at[-1] == '/') && at[0] == '.' && at[1] == '.' && (at[2] == '/' || at[2] == '\0')) return true;
  }
  return false;
}

}  // namespace

Source Find(const char* tz, const char* tzdir, bool secure) {
  constexpr const char* kLocaltime = "/etc/localtime";
  if (tz == nullptr) return Source{nullptr, kLocaltime, nullptr};
  // Empty: UTC, as glibc and tzcode take it; ":" alone the system's zone, as glibc takes it.
  if (*tz == '\0') return Source{nullptr, nullptr, nullptr};
  const char* name = *tz == ':' ? tz + 1 : tz;
  if (*name == '\0') return Source{nullptr, kLocaltime, nullptr};
  // A name that is no file is read as a rule, the ':' left off, as glibc reads it.
  if (*name == '/') {
    // A set-user-ID run reads no file of the caller's choosing: only the system's zone and folder.
    const bool allowed =
        !secure || ((Equal(name, kLocaltime) || StartsWith(name, "/usr/share/zoneinfo/")) && !LeadsUp(name));
    return Source{nullptr, allowed ? name : nullptr, name};
  }
  if (secure) return Source{kZoneFolder, LeadsUp(name) ? nullptr : name, name};
  return Source{tzdir != nullptr && *tzdir != '\0' ? tzdir : kZoneFolder, name, name};
}

}  // namespace zone
