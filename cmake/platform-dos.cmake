# PRENDIVA.COM and SELKOMAR.COM: the shared code, the DOS platform layer and the start-up code.
enable_language(ASM)
add_library(platform_dos OBJECT platform/dos.cpp platform/dos-start.S platform/memory.cpp)
target_include_directories(platform_dos PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform_dos PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${WARNINGS} ${FREESTANDING_FLAGS}>)

set(COM_SIZE_LIMIT 4096)
foreach(program PRENDIVA SELKOMAR)
  add_executable(${program})
  set_target_properties(${program} PROPERTIES SUFFIX .COM)
  target_link_libraries(${program} PRIVATE shared_code platform_dos)
  target_link_options(${program} PRIVATE -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/dos-com.ld)
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/dos-com.ld)
  # A .COM file that outgrows its budget is a failed build, not a surprise in DOSBox.
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${program}> -DLIMIT=${COM_SIZE_LIMIT}
            -P ${CMAKE_SOURCE_DIR}/cmake/check-size.cmake)
endforeach()
target_sources(PRENDIVA PRIVATE date-to-daynumber/main.cpp)
target_sources(SELKOMAR PRIVATE daynumber-to-date/main.cpp)
set_source_files_properties(platform/memory.cpp PROPERTIES COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)

# DAYNUM10.ZIP: the programs, the worked examples and a short READ.ME, all 8.3 names, at the top level.
install(TARGETS PRENDIVA SELKOMAR DESTINATION .)
install(FILES doc/EXAMPLES.TXT doc/dos/READ.ME DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME DAYNUM10)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
