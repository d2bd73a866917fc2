# Native POSIX programs: no C++ runtime, static where the toolchain can link them so, and where
# Debian's musl-tools is there against musl, whose static start-up costs a tenth of glibc's: batch
# loops run these thousands of times. Every choice is tested here, so that other systems get the
# best their toolchain allows.
# A 64-bit time_t and file offsets from the C library wherever it offers both: glibc on 32-bit
# processors has 32 bits by default, and musl 64 always. The tests that read the clock get them too.
add_compile_definitions(_TIME_BITS=64 _FILE_OFFSET_BITS=64)

include(GNUInstallDirs)
set(posix_sources platform/posix.cpp platform/posix_today.cpp platform/posix_zone.cpp platform/zone_reader.cpp)
add_library(platform_posix OBJECT ${posix_sources})
target_include_directories(platform_posix PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform_posix PRIVATE ${WARNINGS} -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables)
# The help names the folder where the install puts the worked examples.
target_compile_definitions(platform_posix PRIVATE DAYNUMBER_DOCDIR="${CMAKE_INSTALL_FULL_DOCDIR}")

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
# How every POSIX program links, the package's own too.
function(daynumber_posix_link program)
  target_link_options(${program} PRIVATE ${gc_sections} $<$<BOOL:${link_static}>:-static> ${no_relro}
    $<$<BOOL:${DAYNUMBER_LINKER_AS_NEEDED}>:-Wl,--as-needed>)
  if(DAYNUMBER_LIBC STREQUAL "musl")
    target_link_options(${program} PRIVATE -specs=${DAYNUMBER_MUSL_GCC_FILE})
  endif()
  if(CMAKE_OBJCOPY)
    # The compilers' identification strings, from the C library's objects too, are of no use to a user.
    add_custom_command(TARGET ${program} POST_BUILD COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${program}>)
  endif()
endfunction()
daynumber_posix_link(prendiva)
daynumber_posix_link(selkomar)
if(link_static)
  message(STATUS "prendiva and selkomar: static, ${DAYNUMBER_LIBC}")
else()
  message(STATUS "prendiva and selkomar: dynamically linked")
endif()
# Man pages as Debian ships them: the version filled in, gzip -9n, so that the same sources give the
# same bytes.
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
# is linked in (doc/debian/copyright.LIBC), none where it is a shared library. Its Files paragraphs
# name the source's files, as the copyright format has them; what a static C library adds to the
# programs goes into the header paragraph, which speaks for the package as a whole: the first
# paragraph of copyright.LIBC joins it, the rest (a licence of its own) follows the others.
file(READ ${CMAKE_SOURCE_DIR}/doc/debian/copyright copyright_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/debian/copyright)
set(libc_copyright ${CMAKE_SOURCE_DIR}/doc/debian/copyright.${DAYNUMBER_LIBC})
if(link_static AND EXISTS ${libc_copyright})
  file(READ ${libc_copyright} libc_text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${libc_copyright})
  string(FIND "${copyright_text}" "\n\n" header_end)
  string(SUBSTRING "${copyright_text}" 0 ${header_end} header)
  string(SUBSTRING "${copyright_text}" ${header_end} -1 paragraphs)
  string(FIND "${libc_text}" "\n\n" libc_header_end)
  if(libc_header_end EQUAL -1)
    set(libc_header "${libc_text}")
    set(libc_paragraphs "")
  else()
    string(SUBSTRING "${libc_text}" 0 ${libc_header_end} libc_header)
    string(SUBSTRING "${libc_text}" ${libc_header_end} -1 libc_paragraphs)
  endif()
  string(STRIP "${libc_header}" libc_header)
  string(STRIP "${libc_paragraphs}" libc_paragraphs)
  set(copyright_text "${header}\n${libc_header}${paragraphs}")
  if(libc_paragraphs)
    string(APPEND copyright_text "\n${libc_paragraphs}\n")
  endif()
elseif(link_static)
  message(WARNING "doc/debian/copyright names no terms for ${DAYNUMBER_LIBC}, linked into the programs")
endif()
set(DAYNUMBER_COPYRIGHT ${CMAKE_BINARY_DIR}/doc/copyright)
daynumber_write_if_changed(${DAYNUMBER_COPYRIGHT} "${copyright_text}")
install(FILES doc/EXAMPLES.TXT ${DAYNUMBER_COPYRIGHT} ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# cmake --build BUILD --target uninstall takes back the last cmake --install from BUILD.
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

# The Debian package (cmake --build BUILD --target deb), made by dpkg-deb from the install tree. Its
# control record declares no dependencies: static musl programs only; Built-Using names the musl
# source package that they contain, as Debian policy (7.8) asks of statically linked libraries.
# The package's architecture is the programs' processor, from the compiler's triplet: a cross build's
# is not the build machine's.
find_program(DAYNUMBER_DPKG_DEB dpkg-deb)
find_program(DAYNUMBER_DPKG_ARCHITECTURE dpkg-architecture)
find_program(DAYNUMBER_DPKG_QUERY dpkg-query)
if(DAYNUMBER_LIBC STREQUAL "musl" AND DAYNUMBER_DPKG_DEB AND DAYNUMBER_DPKG_ARCHITECTURE AND DAYNUMBER_DPKG_QUERY)
  # The package that holds the musl the programs link, and its source package's name and version.
  execute_process(COMMAND ${DAYNUMBER_DPKG_QUERY} -S ${DAYNUMBER_MUSL_GCC_FILE} OUTPUT_VARIABLE musl_owner
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE ": .*" "" musl_package "${musl_owner}")
  execute_process(COMMAND ${DAYNUMBER_DPKG_QUERY} -W "-f=\${source:Package} (= \${source:Version})" ${musl_package}
    OUTPUT_VARIABLE DAYNUMBER_BUILT_USING OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE triplet
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # It warns that the triplet is not the build machine's compiler's, which is the point.
  execute_process(COMMAND ${DAYNUMBER_DPKG_ARCHITECTURE} -t ${triplet} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE DAYNUMBER_DEB_ARCHITECTURE ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  configure_file(doc/debian/control.in ${CMAKE_BINARY_DIR}/deb/control @ONLY)
  # The package installs under /usr whatever this build's prefix: where that is not /usr, it gets
  # programs of its own (build/package/) whose help names the package's documentation folder.
  set(package_docdir /usr/${CMAKE_INSTALL_DOCDIR})
  set(package_programs)
  if(NOT CMAKE_INSTALL_FULL_DOCDIR STREQUAL package_docdir)
    add_library(platform_posix_package OBJECT EXCLUDE_FROM_ALL ${posix_sources})
    target_include_directories(platform_posix_package PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(platform_posix_package PRIVATE $<TARGET_PROPERTY:platform_posix,COMPILE_OPTIONS>)
    target_compile_definitions(platform_posix_package PRIVATE DAYNUMBER_DOCDIR="${package_docdir}")
    foreach(program prendiva selkomar)
      get_target_property(entry ${program} SOURCES)
      add_executable(${program}_package EXCLUDE_FROM_ALL ${entry})
      target_link_libraries(${program}_package PRIVATE shared_code file_mode platform_posix_package)
      set_target_properties(${program}_package PROPERTIES OUTPUT_NAME ${program}
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/package)
      daynumber_posix_link(${program}_package)
      list(APPEND package_programs $<TARGET_FILE:${program}_package>)
    endforeach()
  endif()
  set(DAYNUMBER_DEB ${CMAKE_BINARY_DIR}/daynumber-tools_${DAYNUMBER_VERSION}_${DAYNUMBER_DEB_ARCHITECTURE}.deb)
  add_custom_command(OUTPUT ${DAYNUMBER_DEB}
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/make-deb.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/stage/deb
            ${CMAKE_BINARY_DIR}/deb/control ${CMAKE_SOURCE_DIR}/doc/debian/lintian-overrides ${DAYNUMBER_EPOCH_FILE}
            ${DAYNUMBER_DEB} "${CMAKE_STRIP}" ${package_programs}
    DEPENDS prendiva selkomar ${package_programs} ${man_pages} ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_BINARY_DIR}/deb/control
            ${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT ${DAYNUMBER_COPYRIGHT}
            ${CMAKE_SOURCE_DIR}/doc/debian/lintian-overrides ${DAYNUMBER_EPOCH_FILE}
            ${CMAKE_SOURCE_DIR}/cmake/make-deb.sh ${CMAKE_BINARY_DIR}/cmake_install.cmake
    VERBATIM)
  add_custom_target(deb DEPENDS ${DAYNUMBER_DEB})
  get_filename_component(deb_name ${DAYNUMBER_DEB} NAME)
  daynumber_release_artefact(deb ${deb_name})
  add_dependencies(deb source_date_epoch man_pages changelog)
else()
  message(STATUS "No Debian package target: it needs dpkg-deb, dpkg-query, dpkg-architecture (dpkg-dev) and the programs linked statically with musl")
endif()
