# Linux on 64-bit RISC-V with glibc (Debian 12 has no musl for it): built, not tested, to show the
# programs link there with nothing more than the C library.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(DAYNUMBER_CROSS_TRIPLET riscv64-linux-gnu)
set(DAYNUMBER_MULTIARCH riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
