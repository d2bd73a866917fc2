# prendiva.exe and selkomar.exe: no C runtime, only kernel32, so that no DLL beyond the system's is needed.
add_library(platform_windows OBJECT platform/windows.cpp platform/memory.cpp)
target_include_directories(platform_windows PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform_windows PRIVATE ${WARNINGS} ${FREESTANDING_FLAGS})

add_daynumber_program(prendiva date-to-daynumber platform_windows)
add_daynumber_program(selkomar daynumber-to-date platform_windows)
# 64-bit or 32-bit Windows, by the compiler's pointers: the archive DAYNUMnn-WIN64 or DAYNUMnn-WIN32.
math(EXPR DAYNUMBER_WINDOWS_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
set(DAYNUMBER_WINDOWS_ARCHIVE ${DAYNUMBER_ARCHIVE}-WIN${DAYNUMBER_WINDOWS_BITS})
# 32-bit Windows symbols carry a leading underscore. A linker that finds no entry starts the program at
# the first code it has, so its warnings are errors here.
if(DAYNUMBER_WINDOWS_BITS EQUAL 32)
  set(entry _WindowsStart)
else()
  set(entry WindowsStart)
endif()
foreach(program prendiva selkomar)
  target_link_libraries(${program} PRIVATE kernel32)
  target_link_options(${program} PRIVATE -nostdlib -nostartfiles -Wl,--entry,${entry}
    -Wl,--subsystem,console -Wl,--gc-sections -Wl,--fatal-warnings -s)
  # No link time in the PE header (nor the checksum that covers it): the same sources, the same bytes.
  target_link_options(${program} PRIVATE -Wl,--no-insert-timestamp)
endforeach()
set_source_files_properties(platform/memory.cpp PROPERTIES COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)

# The version and the archive's name filled into README.TXT, which stays CR LF.
set(texts ${CMAKE_BINARY_DIR}/text)
configure_file(doc/windows/README.TXT ${texts}/README.TXT @ONLY NEWLINE_STYLE CRLF)
daynumber_licence_text()
daynumber_zip(${DAYNUMBER_WINDOWS_ARCHIVE}.zip PROGRAMS prendiva selkomar ENTRIES
  prendiva.exe=$<TARGET_FILE:prendiva> selkomar.exe=$<TARGET_FILE:selkomar>
  EXAMPLES.TXT=${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT CHANGES.TXT=${texts}/CHANGES.TXT README.TXT=${texts}/README.TXT
  LICENSE.TXT=${texts}/LICENSE.TXT)
add_custom_target(archives ALL DEPENDS ${CMAKE_BINARY_DIR}/${DAYNUMBER_WINDOWS_ARCHIVE}.zip)
daynumber_release_artefact(archives ${DAYNUMBER_WINDOWS_ARCHIVE}.zip)
add_dependencies(archives source_date_epoch)
# mingw's GCC puts zero-filled data into .data$ sections under -fdata-sections, which would store the
# held-output buffer in the .exe; without it such data lands in .bss.
target_compile_options(shared_code PRIVATE -fno-data-sections)
