# Linux on 64-bit ARM, static musl, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DAYNUMBER_CROSS_TRIPLET aarch64-linux-gnu)
set(DAYNUMBER_MULTIARCH aarch64-linux-gnu)
set(DAYNUMBER_EMULATOR qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
