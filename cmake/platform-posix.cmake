# Native POSIX programs: static, no C++ runtime, so that start-up costs what the C library's does.
add_library(platform_posix OBJECT platform/posix.cpp)
target_include_directories(platform_posix PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform_posix PRIVATE ${WARNINGS} -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables)

# Sanitizers need their runtime linked dynamically.
option(DAYNUMBER_STATIC "Link the POSIX programs statically" ON)
add_daynumber_program(prendiva date-to-daynumber platform_posix)
add_daynumber_program(selkomar daynumber-to-date platform_posix)
foreach(program prendiva selkomar)
  target_link_options(${program} PRIVATE -Wl,--gc-sections $<$<BOOL:${DAYNUMBER_STATIC}>:-static>)
endforeach()

include(GNUInstallDirs)
install(TARGETS prendiva selkomar DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES date-to-daynumber/prendiva.1 daynumber-to-date/selkomar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES doc/EXAMPLES.TXT DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME daynumber-tools)
set(CPACK_PACKAGE_CONTACT "the calendar day-number tools team, through the project's issue tracker")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The day-number tools team")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert between calendar dates and chronological Julian day numbers")
set(CPACK_PACKAGE_DESCRIPTION "prendiva writes the day number of a date, selkomar the date of a day number,
plainly or as @set lines for batch files. Julian calendar up to 4 October
1582, Gregorian from 15 October 1582, for the years 1500 to 9999.")
# Static programs: they depend on nothing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_STRIP_FILES ON)
