# PRENDIVA.COM and SELKOMAR.COM: the shared code, the DOS platform layer and the start-up code.
enable_language(ASM)
# -flto as such (cmake/dos-i386-com.cmake), not CMake's -flto=auto -fno-fat-lto-objects for GCC.
set(CMAKE_CXX_COMPILE_OPTIONS_IPO -flto)
set(CMAKE_CXX_LINK_OPTIONS_IPO -flto)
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

# The version, the archive's name and the release date filled into READ.ME and the LSM record; both
# stay CR LF.
set(texts ${CMAKE_BINARY_DIR}/text)
configure_file(doc/dos/READ.ME ${texts}/READ.ME @ONLY NEWLINE_STYLE CRLF)
configure_file(doc/dos/DAYNUM.LSM ${texts}/DAYNUM.LSM @ONLY NEWLINE_STYLE CRLF)
daynumber_licence_text()

# The programs, the worked examples, the changes, a short READ.ME and the licence, all 8.3 names,
# made as under DOS.
set(programs PRENDIVA SELKOMAR)
daynumber_zip(${DAYNUMBER_ARCHIVE}.zip DOS PROGRAMS ${programs} ENTRIES
  PRENDIVA.COM=$<TARGET_FILE:PRENDIVA> SELKOMAR.COM=$<TARGET_FILE:SELKOMAR>
  EXAMPLES.TXT=${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT CHANGES.TXT=${texts}/CHANGES.TXT READ.ME=${texts}/READ.ME
  LICENSE.TXT=${texts}/LICENSE.TXT)
# The same as a FreeDOS package, whose files all have 8.3 names, made as FreeDOS makes its packages
# (zip -k): APPINFO\DAYNUM.LSM, the programs in BIN, the texts in DOC\DAYNUM and the source in
# SOURCE\DAYNUM\SOURCES.ZIP, as one tar archive there, since the tree's names have no 8.3 form.
daynumber_source_entries(sources)
daynumber_zip(SOURCES.ZIP DOS TAR ${DAYNUMBER_ARCHIVE}.TAR ENTRIES ${sources})
daynumber_zip(DAYNUM.ZIP DOS PROGRAMS ${programs} ENTRIES
  APPINFO/DAYNUM.LSM=${texts}/DAYNUM.LSM
  BIN/PRENDIVA.COM=$<TARGET_FILE:PRENDIVA> BIN/SELKOMAR.COM=$<TARGET_FILE:SELKOMAR>
  DOC/DAYNUM/EXAMPLES.TXT=${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT DOC/DAYNUM/CHANGES.TXT=${texts}/CHANGES.TXT
  DOC/DAYNUM/READ.ME=${texts}/READ.ME DOC/DAYNUM/LICENSE.TXT=${texts}/LICENSE.TXT
  SOURCE/DAYNUM/SOURCES.ZIP=${CMAKE_BINARY_DIR}/SOURCES.ZIP)
add_custom_target(archives ALL DEPENDS ${CMAKE_BINARY_DIR}/${DAYNUMBER_ARCHIVE}.zip ${CMAKE_BINARY_DIR}/DAYNUM.ZIP)
daynumber_release_artefact(archives ${DAYNUMBER_ARCHIVE}.zip)
daynumber_release_artefact(archives DAYNUM.ZIP)
add_dependencies(archives source_date_epoch)
