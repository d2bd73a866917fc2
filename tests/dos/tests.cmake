# The DOS programs in DOSBox: the case table and the batch-file use cases, in one DOSBox start.
add_test(NAME dosbox_cases
  COMMAND ${CMAKE_BINARY_DIR}/host/run_cases dos $<TARGET_FILE_DIR:PRENDIVA> ${CMAKE_BINARY_DIR}/dosbox
          ${CMAKE_CURRENT_SOURCE_DIR}/dos ${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT)
add_test(NAME dos_archive COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DARCHIVE=${DAYNUMBER_ARCHIVE}.zip
  "-DFILES=PRENDIVA.COM;SELKOMAR.COM;EXAMPLES.TXT;CHANGES.TXT;READ.ME;LICENSE.TXT" -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -P ${CMAKE_CURRENT_SOURCE_DIR}/install/check_archive.cmake)
daynumber_timeout(120 dosbox_cases)

# The same rows, examples and use cases on a real DOS kernel: the FreeDOS floppy booted in qemu, one
# bounded boot; beside it, each in a boot of its own, Ctrl-C typed across runs of both programs' help. Skipped where the floppy is absent (FREEDOS.TXT).
add_test(NAME freedos_cases
  COMMAND ${CMAKE_BINARY_DIR}/host/run_cases freedos $<TARGET_FILE_DIR:PRENDIVA> ${CMAKE_BINARY_DIR}/freedos/cases
          ${CMAKE_CURRENT_SOURCE_DIR}/dos ${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT)
set(freedos_tests freedos_cases)
foreach(program PRENDIVA SELKOMAR)
  foreach(mode console file)
    string(TOLOWER freedos_break_${program}_${mode} name)
    add_test(NAME ${name} COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/dos/freedos.py break
             $<TARGET_FILE_DIR:PRENDIVA> ${CMAKE_BINARY_DIR}/freedos/${name} ${program} ${mode})
    list(APPEND freedos_tests ${name})
  endforeach()
endforeach()
foreach(program PRENDIVA SELKOMAR)
  string(TOLOWER freedos_critical_${program} name)
  add_test(NAME ${name} COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/dos/freedos.py critical
           $<TARGET_FILE_DIR:PRENDIVA> ${CMAKE_BINARY_DIR}/freedos/${name} ${program})
  list(APPEND freedos_tests ${name})
endforeach()
set_tests_properties(${freedos_tests} PROPERTIES SKIP_RETURN_CODE 77)
daynumber_timeout(600 ${freedos_tests})
daynumber_timeout(10 dos_archive)

# The same .COM bytes in a model PC of our own, with faults DOSBox cannot make, and the probe that
# shows the model's own INT 23h and INT 24h paths.
add_executable(PROBE ${CMAKE_CURRENT_SOURCE_DIR}/dos/probe.S)
set_target_properties(PROBE PROPERTIES SUFFIX .COM)
target_link_options(PROBE PRIVATE -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/dos-com.ld)
add_test(NAME dos_machine COMMAND ${CMAKE_BINARY_DIR}/host/dos_machine_tests)
set_tests_properties(dos_machine PROPERTIES
  ENVIRONMENT "DOS_PROGRAMS=$<TARGET_FILE_DIR:PRENDIVA>;DOS_PROBE=$<TARGET_FILE:PROBE>")
daynumber_timeout(60 dos_machine)
add_test(NAME freedos_package COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/dos/check_freedos_package.sh ${CMAKE_BINARY_DIR})
daynumber_timeout(10 freedos_package)
# The texts as the build makes them for the archives: every line in CR LF.
add_test(NAME crlf_texts COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/crlf_texts.sh ${CMAKE_BINARY_DIR}/text/READ.ME
  ${CMAKE_BINARY_DIR}/text/DAYNUM.LSM ${CMAKE_BINARY_DIR}/text/LICENSE.TXT ${CMAKE_SOURCE_DIR}/doc/EXAMPLES.TXT)
daynumber_timeout(10 crlf_texts)
