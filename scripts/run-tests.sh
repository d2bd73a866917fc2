#!/usr/bin/env bash
# Installs what the suite needs (as root, with apt-get), then builds and runs every test preset, and
# checks the release: one version everywhere, the same bytes from every build of it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

# libc6-dev-i386 gives the DOS build its 32-bit headers; gcc-multilib, which would too, cannot be
# installed beside the cross compilers.
need_packages cmake make g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libunicorn-dev strace man-db \
  python3 tzdata groff-base valgrind libc6-dev-i386 musl-tools lintian dosbox qemu-system-x86 mtools g++-mingw-w64-x86-64 wine wine64 bsdutils \
  dash zsh zip unzip
# The Linux cross builds: Debian's cross compilers, musl and GoogleTest of each processor, qemu-user;
# the 32-bit Windows programs: their compiler, and wine32, an i386 package.
need_architectures arm64 armhf i386 s390x
need_packages dpkg-dev qemu-user-static g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu \
  g++-s390x-linux-gnu g++-riscv64-linux-gnu musl-dev:arm64 musl-dev:armhf musl-dev:i386 musl-dev:s390x \
  libgtest-dev:arm64 libgtest-dev:armhf libgtest-dev:i386 libgtest-dev:s390x g++-mingw-w64-i686 wine32:i386

for preset in default clang sanitize fuzz dos windows windows32 linux-aarch64 linux-armhf linux-i686 linux-s390x; do
  # The suite insists on its libraries, which a build of the programs alone goes without.
  if [ "$preset" = fuzz ]; then cmake --preset "$preset"; else cmake --preset "$preset" -DDAYNUMBER_TESTS=ON; fi
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
# RISC-V has no musl in Debian 12 and no tests here: its build shows the programs link with glibc alone.
cmake --preset linux-riscv64
cmake --build --preset linux-riscv64

tests/release/check_version.sh .
tests/release/check_reproducible.sh
