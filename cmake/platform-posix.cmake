# Native POSIX programs: static, no C++ runtime, so that start-up costs what the C library's does.
add_library(platform_posix OBJECT platform/posix.cpp)
target_include_directories(platform_posix PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(platform_posix PRIVATE ${WARNINGS} -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables)

# Sanitizers need their runtime linked dynamically.
option(DAYNUMBER_STATIC "Link the POSIX programs statically" ON)
foreach(program prendiva selkomar)
  add_executable(${program})
  target_link_libraries(${program} PRIVATE shared_code platform_posix)
  target_link_options(${program} PRIVATE -Wl,--gc-sections $<$<BOOL:${DAYNUMBER_STATIC}>:-static>)
endforeach()
target_sources(prendiva PRIVATE date-to-daynumber/main.cpp)
target_sources(selkomar PRIVATE daynumber-to-date/main.cpp)
