# What follows from the version set in CMakeLists.txt, for every platform's build.

# The version is set once, in CMakeLists.txt; the changelog's top entry must be that release (it gives
# the release date too), and the DOS and Windows archives take their 8.3 names from its digits.
file(STRINGS ${CMAKE_SOURCE_DIR}/doc/debian/changelog changelog_lines)
list(GET changelog_lines 0 changelog_top)
if(NOT changelog_top MATCHES "^daynumber-tools \\(([^)]*)\\)" OR NOT CMAKE_MATCH_1 STREQUAL DAYNUMBER_VERSION)
  message(FATAL_ERROR "doc/debian/changelog's top entry is '${changelog_top}', not version ${DAYNUMBER_VERSION} "
                      "as CMakeLists.txt sets it: give the release its entry there first")
endif()
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
    string(LENGTH "${CMAKE_MATCH_1}" day_digits)
    set(day ${CMAKE_MATCH_1})
    if(day_digits EQUAL 1)
      set(day 0${day})
    endif()
    if(month LESS 10)
      set(month 0${month})
    endif()
    set(DAYNUMBER_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT DAYNUMBER_RELEASE_DATE OR month STREQUAL "00")
  message(FATAL_ERROR "doc/debian/changelog's top entry has no trailer line with its date")
endif()
# The copyright line of LICENSE, which --version writes.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE DAYNUMBER_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT DAYNUMBER_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line that begins with Copyright")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
string(REGEX REPLACE "[^0-9]" "" version_digits "${DAYNUMBER_VERSION}")
set(DAYNUMBER_ARCHIVE DAYNUM${version_digits})
string(LENGTH "${DAYNUMBER_ARCHIVE}" archive_length)
if(archive_length GREATER 8)
  message(FATAL_ERROR "version ${DAYNUMBER_VERSION} makes the archive name ${DAYNUMBER_ARCHIVE}, longer than "
                      "DOS's 8 characters")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/debian/changelog)

# The release's facts for the scripts and checks (scripts/release.sh, tests/release/), which read
# them here and nowhere else: BUILD/release-facts, lines of NAME='VALUE' for a shell to source. The
# presets that make the release, the Debian processors they build for, and every artefact of dist/.
set(DAYNUMBER_RELEASE_PRESETS default dos windows windows32 linux-aarch64 linux-armhf linux-i686)
set(DAYNUMBER_RELEASE_DEB_ARCHITECTURES amd64 arm64 armhf i386)
set(DAYNUMBER_WINDOWS_BITS_RELEASED 64 32)
set(DAYNUMBER_TARBALL daynumber-tools-${DAYNUMBER_VERSION}.tar.gz)
# Where the release is published, for the LSM record's Primary-site: the site and the folder.
set(DAYNUMBER_PRIMARY_SITE "example.org /daynumber-tools/${DAYNUMBER_VERSION}")
set(release_artefacts ${DAYNUMBER_ARCHIVE}.zip DAYNUM.ZIP)
foreach(bits IN LISTS DAYNUMBER_WINDOWS_BITS_RELEASED)
  list(APPEND release_artefacts ${DAYNUMBER_ARCHIVE}-WIN${bits}.zip)
endforeach()
foreach(architecture IN LISTS DAYNUMBER_RELEASE_DEB_ARCHITECTURES)
  list(APPEND release_artefacts daynumber-tools_${DAYNUMBER_VERSION}_${architecture}.deb)
endforeach()
list(JOIN DAYNUMBER_RELEASE_PRESETS " " presets_words)
list(JOIN DAYNUMBER_RELEASE_DEB_ARCHITECTURES " " architectures_words)
list(JOIN release_artefacts " " artefacts_words)
file(WRITE ${CMAKE_BINARY_DIR}/release-facts.new
  "version='${DAYNUMBER_VERSION}'\n"
  "archive='${DAYNUMBER_ARCHIVE}'\n"
  "release_date='${DAYNUMBER_RELEASE_DATE}'\n"
  "presets='${presets_words}'\n"
  "deb_architectures='${architectures_words}'\n"
  "tarball='${DAYNUMBER_TARBALL}'\n"
  "primary_site='${DAYNUMBER_PRIMARY_SITE}'\n"
  "# Every artefact but the source tarball, which only a git clone makes, and SHA256SUMS.\n"
  "artefacts='${artefacts_words}'\n")
file(COPY_FILE ${CMAKE_BINARY_DIR}/release-facts.new ${CMAKE_BINARY_DIR}/release-facts ONLY_IF_DIFFERENT)
file(REMOVE ${CMAKE_BINARY_DIR}/release-facts.new)
