# DOS .COM programs from the machine's own g++: 16-bit real-mode code for a 386 or later, linked
# into a flat image at offset 100h with no C or C++ runtime and no libgcc (both are 32-bit code).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Every byte counts against 4096: registers for arguments, a 4-byte stack, whole-program optimisation.
set(DOS_CODE_FLAGS "-m16 -march=i386 -mregparm=3 -mpreferred-stack-boundary=2 -fomit-frame-pointer -fno-pic -fno-stack-protector -malign-data=abi -fno-peel-loops -fno-tree-dominator-opts")
# Whole-program optimisation through CMake's own switch (its flags are cmake/platform-dos.cmake's),
# not in the flags above: CMake identifies the compiler by strings in an object compiled with those,
# and an LTO object keeps them only in its compressed stream, where the build folder's path,
# compressed beside them, decides whether they survive.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
set(CMAKE_CXX_FLAGS_INIT "${DOS_CODE_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${DOS_CODE_FLAGS} -Oz -nostdlib -static -no-pie -Wl,-m,elf_i386 -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,-z,noexecstack")

set(DAYNUMBER_PLATFORM dos)
