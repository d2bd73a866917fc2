# PRENDIVA.COM and SELKOMAR.COM: the shared code, the DOS platform layer and the start-up code.
enable_language(ASM)
# The exit status of a run on a processor before the 80386, which only the start-up code can take.
set(NEEDS_386_STATUS 254)
add_library(platform_dos OBJECT platform/dos.cpp platform/dos-start.S platform/memory.cpp)
target_compile_definitions(platform_dos PRIVATE NEEDS_386_STATUS=${NEEDS_386_STATUS})
target_include_directories(platform_dos PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform_dos PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${WARNINGS} ${FREESTANDING_FLAGS}>)

set(COM_SIZE_LIMIT 4096)
add_daynumber_program(PRENDIVA date-to-daynumber platform_dos)
add_daynumber_program(SELKOMAR daynumber-to-date platform_dos)
foreach(program PRENDIVA SELKOMAR)
  set_target_properties(${program} PROPERTIES SUFFIX .COM)
  target_link_options(${program} PRIVATE -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/dos-com.ld)
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/dos-com.ld)
  # A .COM file that outgrows its budget is a failed build, not a surprise in DOSBox.
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${program}> -DLIMIT=${COM_SIZE_LIMIT}
            -P ${CMAKE_SOURCE_DIR}/cmake/check-size.cmake)
endforeach()
set_source_files_properties(platform/memory.cpp PROPERTIES COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)

# The version filled into READ.ME and the LSM record; both stay CR LF.
set(texts ${CMAKE_BINARY_DIR}/text)
configure_file(doc/dos/READ.ME ${texts}/READ.ME @ONLY NEWLINE_STYLE CRLF)
configure_file(doc/dos/DAYNUM.LSM ${texts}/DAYNUM.LSM @ONLY NEWLINE_STYLE CRLF)

# The programs, the worked examples and a short READ.ME, all 8.3 names.
daynumber_zip_archive(DAYNUM10 PRENDIVA SELKOMAR doc/EXAMPLES.TXT ${texts}/READ.ME)

# The same as a FreeDOS package: APPINFO\DAYNUM.LSM, the programs in BIN, the texts in DOC\DAYNUM.
set(freedos ${CMAKE_BINARY_DIR}/freedos)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/DAYNUM.ZIP
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${freedos}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${freedos}/APPINFO ${freedos}/BIN ${freedos}/DOC/DAYNUM
  COMMAND ${CMAKE_COMMAND} -E copy ${texts}/DAYNUM.LSM ${freedos}/APPINFO
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:PRENDIVA> $<TARGET_FILE:SELKOMAR> ${freedos}/BIN
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT ${texts}/READ.ME ${texts}/LICENSE.TXT
          ${freedos}/DOC/DAYNUM
  COMMAND ${CMAKE_COMMAND} -E chdir ${freedos} ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/DAYNUM.ZIP --format=zip
          APPINFO BIN DOC
  DEPENDS PRENDIVA SELKOMAR ${texts}/DAYNUM.LSM ${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT
          ${texts}/READ.ME ${texts}/LICENSE.TXT
  VERBATIM)
add_custom_target(freedos_package ALL DEPENDS ${CMAKE_BINARY_DIR}/DAYNUM.ZIP)
