# What every platform's build does alike.

# PROGRAM from the shared code, its entry in ENTRY_DIR/main.cpp and the platform layer.
function(add_daynumber_program program entry_dir platform_library)
  add_executable(${program} ${CMAKE_SOURCE_DIR}/${entry_dir}/main.cpp)
  target_link_libraries(${program} PRIVATE shared_code ${platform_library})
endfunction()

# The time the archives give their members (cmake/source-date-epoch.cmake), looked up at every build.
set(DAYNUMBER_EPOCH_FILE ${CMAKE_BINARY_DIR}/source-date-epoch)
add_custom_target(source_date_epoch
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUTPUT=${DAYNUMBER_EPOCH_FILE}
          -P ${CMAKE_SOURCE_DIR}/cmake/source-date-epoch.cmake
  BYPRODUCTS ${DAYNUMBER_EPOCH_FILE} VERBATIM)

# The licence as DOS and Windows read texts: LICENSE.TXT in CR LF.
function(daynumber_licence_text)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/text/LICENSE.TXT @ONLY NEWLINE_STYLE CRLF)
endfunction()

# The zip archive ARCHIVE in the build folder from ENTRIES, NAME=FILE each, built after PROGRAMS; the
# same bytes from the same files, whatever the time, time zone, locale, umask or folder
# (cmake/make-zip.sh).
function(daynumber_zip archive)
  cmake_parse_arguments(PARSE_ARGV 1 zip "" "" "PROGRAMS;ENTRIES")
  find_program(DAYNUMBER_ZIP zip REQUIRED)
  set(files)
  foreach(entry IN LISTS zip_ENTRIES)
    string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
    list(APPEND files ${file})
  endforeach()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${archive}
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/make-zip.sh ${DAYNUMBER_ZIP} ${CMAKE_BINARY_DIR}/${archive}
            ${DAYNUMBER_EPOCH_FILE} ${CMAKE_BINARY_DIR}/stage/${archive} ${zip_ENTRIES}
    DEPENDS ${zip_PROGRAMS} ${files} ${DAYNUMBER_EPOCH_FILE} ${CMAKE_SOURCE_DIR}/cmake/make-zip.sh
    VERBATIM)
endfunction()
