# What every platform's build does alike.

# PROGRAM from the shared code, its entry in ENTRY_DIR/main.cpp and the platform layer.
function(add_daynumber_program program entry_dir platform_library)
  add_executable(${program} ${CMAKE_SOURCE_DIR}/${entry_dir}/main.cpp)
  target_link_libraries(${program} PRIVATE shared_code ${platform_library})
endfunction()

# A zip archive NAME.zip with both programs, FILES and the licence at its top level, made by cpack.
# The licence goes as LICENSE.TXT in CR LF, as DOS and Windows read texts.
macro(daynumber_zip_archive name prendiva selkomar)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/text/LICENSE.TXT @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS ${prendiva} ${selkomar} DESTINATION .)
  install(FILES ${ARGN} ${CMAKE_BINARY_DIR}/text/LICENSE.TXT DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${name})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endmacro()
