# The DOS programs in DOSBox: the case table and the batch-file use cases, in one DOSBox start.
add_test(NAME dosbox_cases
  COMMAND ${CMAKE_BINARY_DIR}/host/run_cases dos $<TARGET_FILE_DIR:PRENDIVA> ${CMAKE_BINARY_DIR}/dosbox
          ${CMAKE_CURRENT_SOURCE_DIR}/dos ${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT)
add_test(NAME dos_archive COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DARCHIVE=DAYNUM10.zip
  "-DFILES=PRENDIVA.COM;SELKOMAR.COM;EXAMPLES.TXT;READ.ME" -P ${CMAKE_CURRENT_SOURCE_DIR}/install/check_archive.cmake)
daynumber_timeout(120 dosbox_cases)
daynumber_timeout(10 dos_archive)
