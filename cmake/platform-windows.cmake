# prendiva.exe and selkomar.exe: no C runtime, only kernel32, so that no DLL beyond the system's is needed.
add_library(platform_windows OBJECT platform/windows.cpp platform/memory.cpp)
target_include_directories(platform_windows PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform_windows PRIVATE ${WARNINGS} ${FREESTANDING_FLAGS})

foreach(program prendiva selkomar)
  add_executable(${program})
  target_link_libraries(${program} PRIVATE shared_code platform_windows kernel32)
  target_link_options(${program} PRIVATE -nostdlib -nostartfiles -Wl,--entry,WindowsStart
    -Wl,--subsystem,console -Wl,--gc-sections -s)
endforeach()
target_sources(prendiva PRIVATE date-to-daynumber/main.cpp)
target_sources(selkomar PRIVATE daynumber-to-date/main.cpp)
set_source_files_properties(platform/memory.cpp PROPERTIES COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)

# DAYNUM10-WIN64.ZIP: the programs and the worked examples at the top level.
install(TARGETS prendiva selkomar DESTINATION .)
install(FILES doc/EXAMPLES.TXT doc/windows/README.TXT DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME DAYNUM10-WIN64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
