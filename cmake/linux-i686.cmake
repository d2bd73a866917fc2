# Linux on 32-bit x86, static musl; an x86-64 kernel runs it, and its tests, natively.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DAYNUMBER_CROSS_TRIPLET i686-linux-gnu)
set(DAYNUMBER_MULTIARCH i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
