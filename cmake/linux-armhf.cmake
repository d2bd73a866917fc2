# Linux on 32-bit ARM with hardware floating point (ARMv7, Debian's armhf), static musl, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(DAYNUMBER_CROSS_TRIPLET arm-linux-gnueabihf)
set(DAYNUMBER_MULTIARCH arm-linux-gnueabihf)
set(DAYNUMBER_EMULATOR qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
