# Writes the time the archives give their members, in seconds since 1970, to OUTPUT; the file changes
# only when the time does, so that the archives are made again only then. The time is
# SOURCE_DATE_EPOCH where it is set; else the commit's time that git archive filled into
# SOURCE/cmake/commit-time (a source tarball); else that of the last commit of the git work tree at
# SOURCE; else (a tree with neither) a fixed one, 1798070400: 24 December 2026, 00:00 UTC.
#   cmake -DSOURCE=dir -DOUTPUT=file -P source-date-epoch.cmake
cmake_minimum_required(VERSION 3.25)
set(epoch 1798070400)
file(STRINGS ${SOURCE}/cmake/commit-time archived LIMIT_COUNT 1)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
elseif(archived MATCHES "^[0-9]+$")
  set(epoch ${archived})
else()
  # Only SOURCE's own repository counts, not one that an unpacked tree happens to sit in.
  execute_process(COMMAND git -C ${SOURCE} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE no_git ERROR_QUIET)
  file(REAL_PATH "${SOURCE}" source)
  if(NOT no_git AND top)
    file(REAL_PATH "${top}" top)
  endif()
  if(NOT no_git AND top STREQUAL source)
    execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct
      OUTPUT_VARIABLE committed OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND committed)
      set(epoch ${committed})
    endif()
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a number of seconds")
endif()
file(WRITE ${OUTPUT}.new "${epoch}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
