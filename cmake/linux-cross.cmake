# What every Linux cross build shares, included by the toolchain files linux-PROCESSOR.cmake once they
# have named the processor, Debian's GNU triplet of its cross compiler, the multiarch folder of its
# libraries and its qemu-user emulator: Debian's cross g++, static against Debian's musl for that
# processor (musl-dev:ARCH), and the tests run under the emulator, or natively where it is empty.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${DAYNUMBER_CROSS_TRIPLET}-g++)
# The multiarch folders: GoogleTest (libgtest-dev:ARCH), and musl's, /usr/lib/<arch>-linux-musl*.
set(CMAKE_LIBRARY_ARCHITECTURE ${DAYNUMBER_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH /usr/${DAYNUMBER_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(DAYNUMBER_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DAYNUMBER_EMULATOR})
endif()
# The test programs link the cross glibc statically, so that neither the emulator nor the machine
# needs that processor's shared libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
