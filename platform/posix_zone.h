// POSIX: which zone file the C library reads for TZ, and whether its bytes are safe for it to read.
#pragma once

#include <stddef.h>

namespace zone {

// Where TZ sends the C library, as musl decides it: a file by its path, a name to look up in each of
// kFolders in turn, or neither (a rule such as "CET-1CEST,M3.5.0,M10.5.0/3", or a TZ it refuses).
struct Lookup {
  const char* path;  // "/etc/localtime" where TZ is unset or empty
  const char* name;  // after each folder of kFolders, the first of which holds a file
};
constexpr const char* kFolders[] = {"/usr/share/zoneinfo/", "/share/zoneinfo/", "/etc/zoneinfo/"};

// tz is TZ's value or null; secure, a set-user-ID run, where only /etc/localtime and the folders count.
Lookup LookUp(const char* tz, bool secure);

// A TZif file whose every count fits its length and whose every index points inside: versions 1
// and 2 and later, the version 1 block read too, the footer a well-formed rule or empty.
bool IsSound(const unsigned char* bytes, size_t size);

// A POSIX TZ rule, as a footer holds it: "std offset [dst [offset] [,start[/time],end[/time]]]".
bool IsSoundRule(const char* rule, size_t size);

}  // namespace zone
