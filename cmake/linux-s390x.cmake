# Linux on IBM Z, big-endian, static musl, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(DAYNUMBER_CROSS_TRIPLET s390x-linux-gnu)
set(DAYNUMBER_MULTIARCH s390x-linux-gnu)
set(DAYNUMBER_EMULATOR qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
