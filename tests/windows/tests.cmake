# One wine prefix for every test here, made and settled first: a 32-bit Windows for the 32-bit
# programs, as on the PCs they are for, a 64-bit one for the 64-bit programs. The wine tests take
# turns in it; the fixture and the lock are this build folder's, so that a run over several build
# folders runs the other folders' tests beside them.
set(wine_prefix ${CMAKE_BINARY_DIR}/wine/wineprefix)
add_test(NAME wine_prefix COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/prepare_prefix.sh ${wine_prefix})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP ${wine_prefix})
# The Windows programs in wine's cmd: the case table and the batch-file use cases, in one cmd run.
add_test(NAME wine_cmd_cases
  COMMAND ${CMAKE_BINARY_DIR}/host/run_cases windows $<TARGET_FILE_DIR:prendiva> ${CMAKE_BINARY_DIR}/wine/work
          ${CMAKE_CURRENT_SOURCE_DIR}/windows ${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT)
add_test(NAME wine_failing_output
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/faults.sh $<TARGET_FILE_DIR:prendiva> ${CMAKE_BINARY_DIR}/wine/wineprefix)
set_tests_properties(wine_cmd_cases wine_failing_output PROPERTIES RESOURCE_LOCK ${wine_prefix} FIXTURES_REQUIRED ${wine_prefix})
add_test(NAME windows_archive COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DARCHIVE=${DAYNUMBER_WINDOWS_ARCHIVE}.zip
  "-DFILES=prendiva.exe;selkomar.exe;EXAMPLES.TXT;CHANGES.TXT;README.TXT;LICENSE.TXT" -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -P ${CMAKE_CURRENT_SOURCE_DIR}/install/check_archive.cmake)
# A console for the programs under wine: the break and the usage drawing, with a driver of our own.
add_executable(console_driver ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_driver.cpp)
target_link_options(console_driver PRIVATE -static)
add_test(NAME wine_console
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/console.sh $<TARGET_FILE_DIR:prendiva> $<TARGET_FILE:console_driver>
          ${CMAKE_BINARY_DIR}/wine/console ${CMAKE_BINARY_DIR}/wine/wineprefix)
set_tests_properties(wine_console PROPERTIES RESOURCE_LOCK ${wine_prefix} FIXTURES_REQUIRED ${wine_prefix})
# Ctrl-C and Ctrl-Break at random moments of the run's last part and its end, 340 runs of each of 12
# cases (2,040 of each event), on a console and into a file. Each worker makes a prefix of its own
# from the settled one and reads nothing else of it, so the sweep runs beside the other wine tests.
add_test(NAME wine_break_sweep
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/break_sweep.sh $<TARGET_FILE_DIR:prendiva> $<TARGET_FILE:console_driver>
          ${CMAKE_BINARY_DIR}/wine/sweep ${wine_prefix} 340)
set_tests_properties(wine_break_sweep PROPERTIES FIXTURES_REQUIRED ${wine_prefix})
# The 4 KiB held-output buffer is uninitialised data: it takes no room in the .exe files.
add_test(NAME windows_buffer_not_stored
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/buffer_not_stored.sh $<TARGET_FILE:prendiva> $<TARGET_FILE:selkomar>)
# The Windows versions README.TXT names, from what the programs import.
add_test(NAME windows_imports
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/imports.sh ${CMAKE_SOURCE_DIR}/doc/windows/README.TXT
          $<TARGET_FILE:prendiva> $<TARGET_FILE:selkomar>)
# Each wine test in a prefix of the programs' own Windows: wine refuses one of the other kind.
set_tests_properties(wine_prefix wine_cmd_cases wine_failing_output wine_console wine_break_sweep PROPERTIES
  ENVIRONMENT "WINEARCH=win${DAYNUMBER_WINDOWS_BITS};TMPDIR=${CMAKE_BINARY_DIR}/wine/tmp")
daynumber_timeout(120 wine_prefix wine_cmd_cases wine_failing_output)
# Some 30 driven breaks and 200 randomly timed runs, each bounded by the driver and each case by
# console.sh, which names a case that hangs: this bound is only the last resort.
daynumber_timeout(1200 wine_console)
# Each run bounded by the driver, each driver by the sweep; some minutes on two loaded cores.
daynumber_timeout(2400 wine_break_sweep)
daynumber_timeout(10 windows_archive windows_buffer_not_stored windows_imports)
# The texts as the build makes them for the archive: every line in CR LF.
add_test(NAME crlf_texts COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/crlf_texts.sh ${CMAKE_BINARY_DIR}/text/README.TXT
  ${CMAKE_BINARY_DIR}/text/LICENSE.TXT ${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT)
daynumber_timeout(10 crlf_texts)
