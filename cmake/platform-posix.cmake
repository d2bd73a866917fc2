# Native POSIX programs: no C++ runtime, static where the toolchain can link them so, and where
# Debian's musl-tools is there against musl, whose static start-up costs a tenth of glibc's: batch
# loops run these thousands of times. Every choice is tested here, so that other systems get the
# best their toolchain allows.
# A 64-bit time_t and file offsets from the C library wherever it offers both: glibc on 32-bit
# processors has 32 bits by default, and musl 64 always. The tests that read the clock get them too.
add_compile_definitions(_TIME_BITS=64 _FILE_OFFSET_BITS=64)

add_library(platform_posix OBJECT platform/posix.cpp platform/posix_today.cpp platform/posix_zone.cpp)
target_include_directories(platform_posix PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform_posix PRIVATE ${WARNINGS} -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables)

include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
# A program that reaches the C library, as the platform layer does.
set(libc_probe "#include <unistd.h>\nint main() { return static_cast<int>(write(1, \"\", 0)); }\n")

# Sanitizers need their runtime linked dynamically.
option(DAYNUMBER_STATIC "Link the POSIX programs statically where the toolchain can" ON)
string(REPLACE "-gnu" "-musl" musl_triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
set(DAYNUMBER_MUSL_GCC_FILE "/usr/lib/${musl_triplet}/musl-gcc.specs" CACHE FILEPATH
  "The file of musl-tools that points gcc at musl's headers, start files and library")
set(DAYNUMBER_LIBC "")
set(link_static OFF)
if(DAYNUMBER_STATIC)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND EXISTS "${DAYNUMBER_MUSL_GCC_FILE}")
    # The flags go to the compiler and the linker alike.
    set(CMAKE_REQUIRED_FLAGS "-specs=${DAYNUMBER_MUSL_GCC_FILE}")
    set(CMAKE_REQUIRED_LINK_OPTIONS -static)
    check_cxx_source_compiles("${libc_probe}" DAYNUMBER_LINKS_MUSL_STATICALLY)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
  endif()
  if(DAYNUMBER_LINKS_MUSL_STATICALLY)
    set(DAYNUMBER_LIBC musl)
    set(link_static ON)
    # The shared code is freestanding; only the platform layer sees the C library's headers.
    target_compile_options(platform_posix PRIVATE -specs=${DAYNUMBER_MUSL_GCC_FILE})
  else()
    set(CMAKE_REQUIRED_LINK_OPTIONS -static)
    check_cxx_source_compiles("${libc_probe}" DAYNUMBER_LINKS_STATICALLY)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(DAYNUMBER_LINKS_STATICALLY)
      check_cxx_source_compiles("#include <features.h>\n#ifndef __GLIBC__\n#error\n#endif\nint main() {}\n"
        DAYNUMBER_LIBC_IS_GLIBC)
      if(DAYNUMBER_LIBC_IS_GLIBC)
        set(DAYNUMBER_LIBC glibc)
      else()
        set(DAYNUMBER_LIBC "the system's C library")
      endif()
      set(link_static ON)
      message(NOTICE "prendiva and selkomar link the system's C library statically: musl-tools "
                     "(apt-get install musl-tools) makes them a thirtieth of the size and quicker to start")
    else()
      message(NOTICE "prendiva and selkomar link dynamically: this toolchain cannot link them statically")
    endif()
  endif()
endif()

# Unused functions and data left out, with whichever flag the linker knows.
check_linker_flag(CXX -Wl,--gc-sections DAYNUMBER_LINKER_GC_SECTIONS)
if(DAYNUMBER_LINKER_GC_SECTIONS)
  set(gc_sections -Wl,--gc-sections)
else()
  check_linker_flag(CXX -Wl,-dead_strip DAYNUMBER_LINKER_DEAD_STRIP)
  set(gc_sections $<$<BOOL:${DAYNUMBER_LINKER_DEAD_STRIP}>:-Wl,-dead_strip>)
endif()

# A static musl program has no loader to make its RELRO region read-only after start-up: the region
# only pads the file, up to the largest page the processor's kernels use (64 KiB on AArch64).
check_linker_flag(CXX -Wl,-z,norelro DAYNUMBER_LINKER_NORELRO)
set(no_relro $<$<AND:$<BOOL:${DAYNUMBER_LINKER_NORELRO}>,$<STREQUAL:${DAYNUMBER_LIBC},musl>>:-Wl,-z,norelro>)

# Linked dynamically, the programs need the C library alone: not the C++ runtime and the maths and
# unwinding libraries that g++ and clang++ add on their own.
if(NOT link_static)
  check_linker_flag(CXX -Wl,--as-needed DAYNUMBER_LINKER_AS_NEEDED)
endif()

# Both programs read --file here: their entries with the file mode.
add_library(file_mode OBJECT ${FILE_MODE_SOURCES})
target_include_directories(file_mode PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(file_mode PRIVATE ${WARNINGS} ${FREESTANDING_FLAGS})
add_daynumber_program(prendiva date-to-daynumber "platform_posix;file_mode" file_main.cpp)
add_daynumber_program(selkomar daynumber-to-date "platform_posix;file_mode" file_main.cpp)
foreach(program prendiva selkomar)
  target_link_options(${program} PRIVATE ${gc_sections} $<$<BOOL:${link_static}>:-static> ${no_relro}
    $<$<BOOL:${DAYNUMBER_LINKER_AS_NEEDED}>:-Wl,--as-needed>)
  if(DAYNUMBER_LIBC STREQUAL "musl")
    target_link_options(${program} PRIVATE -specs=${DAYNUMBER_MUSL_GCC_FILE})
  endif()
  if(CMAKE_OBJCOPY)
    # The compilers' identification strings, from the C library's objects too, are of no use to a user.
    add_custom_command(TARGET ${program} POST_BUILD COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${program}>)
  endif()
endforeach()
if(link_static)
  message(STATUS "prendiva and selkomar: static, ${DAYNUMBER_LIBC}")
else()
  message(STATUS "prendiva and selkomar: dynamically linked")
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
# The copyright file names what the programs contain: the authors' work, and the C library where it
# is linked in (doc/debian/copyright.LIBC), none where it is a shared library.
set(copyright_parts ${CMAKE_SOURCE_DIR}/doc/debian/copyright)
if(link_static AND EXISTS ${CMAKE_SOURCE_DIR}/doc/debian/copyright.${DAYNUMBER_LIBC})
  list(APPEND copyright_parts ${CMAKE_SOURCE_DIR}/doc/debian/copyright.${DAYNUMBER_LIBC})
elseif(link_static)
  message(WARNING "doc/debian/copyright names no terms for ${DAYNUMBER_LIBC}, linked into the programs")
endif()
# Paragraphs apart by one blank line.
set(copyright_text)
foreach(part IN LISTS copyright_parts)
  file(READ ${part} text)
  if(copyright_text)
    string(APPEND copyright_text "\n")
  endif()
  string(APPEND copyright_text "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${part})
endforeach()
set(DAYNUMBER_COPYRIGHT ${CMAKE_BINARY_DIR}/doc/copyright)
daynumber_write_if_changed(${DAYNUMBER_COPYRIGHT} "${copyright_text}")
install(FILES doc/EXAMPLES.TXT ${DAYNUMBER_COPYRIGHT} ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# cmake --build BUILD --target uninstall takes back the last cmake --install from BUILD.
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

# The Debian package (cmake --build BUILD --target deb), made by dpkg-deb from the install tree. Its
# control record declares no dependencies: static musl programs only.
# The package's architecture is the programs' processor, from the compiler's triplet: a cross build's
# is not the build machine's.
find_program(DAYNUMBER_DPKG_DEB dpkg-deb)
find_program(DAYNUMBER_DPKG_ARCHITECTURE dpkg-architecture)
if(DAYNUMBER_LIBC STREQUAL "musl" AND DAYNUMBER_DPKG_DEB AND DAYNUMBER_DPKG_ARCHITECTURE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE triplet
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # It warns that the triplet is not the build machine's compiler's, which is the point.
  execute_process(COMMAND ${DAYNUMBER_DPKG_ARCHITECTURE} -t ${triplet} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE DAYNUMBER_DEB_ARCHITECTURE ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  configure_file(doc/debian/control.in ${CMAKE_BINARY_DIR}/deb/control @ONLY)
  set(DAYNUMBER_DEB ${CMAKE_BINARY_DIR}/daynumber-tools_${DAYNUMBER_VERSION}_${DAYNUMBER_DEB_ARCHITECTURE}.deb)
  add_custom_command(OUTPUT ${DAYNUMBER_DEB}
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/make-deb.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/stage/deb
            ${CMAKE_BINARY_DIR}/deb/control ${CMAKE_SOURCE_DIR}/doc/debian/lintian-overrides ${DAYNUMBER_EPOCH_FILE}
            ${DAYNUMBER_DEB}
    DEPENDS prendiva selkomar ${man_pages} ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_BINARY_DIR}/deb/control
            ${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT ${DAYNUMBER_COPYRIGHT}
            ${CMAKE_SOURCE_DIR}/doc/debian/lintian-overrides ${DAYNUMBER_EPOCH_FILE}
            ${CMAKE_SOURCE_DIR}/cmake/make-deb.sh ${CMAKE_BINARY_DIR}/cmake_install.cmake
    VERBATIM)
  add_custom_target(deb DEPENDS ${DAYNUMBER_DEB})
  get_filename_component(deb_name ${DAYNUMBER_DEB} NAME)
  daynumber_release_artefact(deb ${deb_name})
  add_dependencies(deb source_date_epoch man_pages changelog)
else()
  message(STATUS "No Debian package target: it needs dpkg-deb, dpkg-architecture (dpkg-dev) and the programs linked statically with musl")
endif()
