# Native POSIX programs: static, no C++ runtime, and where Debian's musl-tools is there against
# musl, whose static start-up costs a tenth of glibc's: batch loops run these thousands of times.
add_library(platform_posix OBJECT platform/posix.cpp)
target_include_directories(platform_posix PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform_posix PRIVATE ${WARNINGS} -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables)

# Sanitizers need their runtime linked dynamically.
option(DAYNUMBER_STATIC "Link the POSIX programs statically" ON)
string(REPLACE "-gnu" "-musl" musl_triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
set(DAYNUMBER_MUSL_GCC_FILE "/usr/lib/${musl_triplet}/musl-gcc.specs" CACHE FILEPATH
  "The file of musl-tools that points gcc at musl's headers, start files and library")
if(DAYNUMBER_STATIC AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND EXISTS "${DAYNUMBER_MUSL_GCC_FILE}")
  set(DAYNUMBER_LIBC musl)
  # The shared code is freestanding; only the platform layer sees the C library's headers.
  target_compile_options(platform_posix PRIVATE -specs=${DAYNUMBER_MUSL_GCC_FILE})
elseif(DAYNUMBER_STATIC)
  set(DAYNUMBER_LIBC glibc)
  message(NOTICE "prendiva and selkomar link glibc statically: musl-tools (apt-get install musl-tools) "
                 "makes them a thirtieth of the size and quicker to start")
endif()

add_daynumber_program(prendiva date-to-daynumber platform_posix)
add_daynumber_program(selkomar daynumber-to-date platform_posix)
foreach(program prendiva selkomar)
  target_link_options(${program} PRIVATE -Wl,--gc-sections $<$<BOOL:${DAYNUMBER_STATIC}>:-static>)
  if(DAYNUMBER_LIBC STREQUAL "musl")
    target_link_options(${program} PRIVATE -specs=${DAYNUMBER_MUSL_GCC_FILE})
  endif()
  if(DAYNUMBER_STATIC)
    # The compilers' identification strings, from the C library's objects too, are of no use to a user.
    add_custom_command(TARGET ${program} POST_BUILD COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${program}>)
  endif()
endforeach()
if(DAYNUMBER_LIBC)
  message(STATUS "prendiva and selkomar: static, ${DAYNUMBER_LIBC}")
endif()

# Man pages as Debian ships them: the version filled in, gzip -9n, so that the same sources give the
# same bytes.
include(GNUInstallDirs)
set(man_pages)
foreach(page date-to-daynumber/prendiva.1 daynumber-to-date/selkomar.1)
  get_filename_component(name ${page} NAME)
  configure_file(${page} ${CMAKE_BINARY_DIR}/man/${name} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${name}.gz
    COMMAND gzip -9n < ${CMAKE_BINARY_DIR}/man/${name} > ${CMAKE_BINARY_DIR}/man/${name}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${name} VERBATIM)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${name}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9n < ${CMAKE_SOURCE_DIR}/doc/debian/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/debian/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)

install(TARGETS prendiva selkomar DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES doc/EXAMPLES.TXT doc/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES doc/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME daynumber-tools)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME daynumber-tools)
set(CPACK_PACKAGE_CONTACT "Day-number tools team <daynumber-tools@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Day-number tools team <daynumber-tools@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert between calendar dates and chronological Julian day numbers")
set(CPACK_PACKAGE_DESCRIPTION "prendiva writes the day number of a date, selkomar the date of a day number,
plainly or as @set lines for batch files. Julian calendar up to 4 October
1582, Gregorian from 15 October 1582, for the years 1500 to 9999.")
# Static programs: they depend on nothing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_STRIP_FILES ON)
