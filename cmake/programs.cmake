# What every platform's build does alike.

# The release's files that this build makes, listed for scripts/release.sh in release-artefacts, a
# line each: the target that makes it and the file, relative to the build folder.
file(WRITE ${CMAKE_BINARY_DIR}/release-artefacts "")
function(daynumber_release_artefact target file)
  file(APPEND ${CMAKE_BINARY_DIR}/release-artefacts "${target} ${file}\n")
endfunction()

# CONTENT into FILE, written only when it changes, so that what is made from FILE is made again only then.
function(daynumber_write_if_changed file content)
  file(WRITE ${file}.new "${content}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()

# PROGRAM from the shared code, its entry in ENTRY_DIR/main.cpp (or the file named after the
# libraries) and the platform layer with what else LIBRARIES names.
function(add_daynumber_program program entry_dir libraries)
  set(entry main.cpp)
  if(ARGC GREATER 3)
    set(entry ${ARGV3})
  endif()
  add_executable(${program} ${CMAKE_SOURCE_DIR}/${entry_dir}/${entry})
  target_link_libraries(${program} PRIVATE shared_code ${libraries})
endfunction()

# The time the archives give their members (cmake/source-date-epoch.cmake), looked up at every build.
set(DAYNUMBER_EPOCH_FILE ${CMAKE_BINARY_DIR}/source-date-epoch)
add_custom_target(source_date_epoch
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUTPUT=${DAYNUMBER_EPOCH_FILE}
          -P ${CMAKE_SOURCE_DIR}/cmake/source-date-epoch.cmake
  BYPRODUCTS ${DAYNUMBER_EPOCH_FILE} VERBATIM)

# The tree's files as ENTRIES for daynumber_zip, NAME=FILE each, into OUTPUT: those git tracks in the
# tree's own repository, else (an unpacked source tarball) every file but the build's own. The file
# that carries the commit's time goes as the time the build found, as the source tarball has it
# filled in, so that a clone and its tarball give the same entries.
function(daynumber_source_entries output)
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE no_git ERROR_QUIET)
  if(NOT no_git)
    file(REAL_PATH "${top}" top)
  endif()
  file(REAL_PATH "${CMAKE_SOURCE_DIR}" source)
  if(NOT no_git AND top STREQUAL source)
    execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} ls-files
      OUTPUT_VARIABLE names RESULT_VARIABLE failed COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" names "${names}")
  else()
    file(GLOB_RECURSE names LIST_DIRECTORIES false RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*)
    list(FILTER names EXCLUDE REGEX "^(build|dist|\\.git)/")
  endif()
  set(entries)
  foreach(name IN LISTS names)
    if(name STREQUAL "cmake/commit-time")
      list(APPEND entries ${name}=${DAYNUMBER_EPOCH_FILE})
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/${name} AND NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${name})
      list(APPEND entries ${name}=${CMAKE_SOURCE_DIR}/${name})
    endif()
  endforeach()
  set(${output} ${entries} PARENT_SCOPE)
endfunction()

# The licence and the changelog as DOS and Windows read texts: LICENSE.TXT and CHANGES.TXT in CR LF.
function(daynumber_licence_text)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/text/LICENSE.TXT @ONLY NEWLINE_STYLE CRLF)
  file(READ ${CMAKE_SOURCE_DIR}/doc/debian/changelog changes)
  string(REPLACE "\n" "\r\n" changes "${changes}")
  daynumber_write_if_changed(${CMAKE_BINARY_DIR}/text/CHANGES.TXT "${changes}")
endfunction()

# The zip archive ARCHIVE in the build folder from ENTRIES, NAME=FILE each, built after PROGRAMS; the
# same bytes from the same files, whatever the time, time zone, locale, umask or folder
# (cmake/make-zip.sh). DOS: members made as under DOS (zip -k); TAR NAME: the entries as one tar
# archive NAME in it.
function(daynumber_zip archive)
  cmake_parse_arguments(PARSE_ARGV 1 zip "DOS" "TAR" "PROGRAMS;ENTRIES")
  set(options)
  if(zip_DOS)
    list(APPEND options --dos)
  endif()
  if(zip_TAR)
    list(APPEND options --tar ${zip_TAR})
  endif()
  find_program(DAYNUMBER_ZIP zip REQUIRED)
  set(files)
  foreach(entry IN LISTS zip_ENTRIES)
    string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
    list(APPEND files ${file})
  endforeach()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${archive}
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/make-zip.sh ${DAYNUMBER_ZIP} ${CMAKE_BINARY_DIR}/${archive}
            ${DAYNUMBER_EPOCH_FILE} ${CMAKE_BINARY_DIR}/stage/${archive} ${options} ${zip_ENTRIES}
    DEPENDS ${zip_PROGRAMS} ${files} ${DAYNUMBER_EPOCH_FILE} ${CMAKE_SOURCE_DIR}/cmake/make-zip.sh
    VERBATIM)
endfunction()
