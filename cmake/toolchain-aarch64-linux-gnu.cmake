# Cross-building for 64-bit ARM Linux on a Debian x86-64 machine:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
# Compiler: Debian's g++-aarch64-linux-gnu. Libraries: the arm64 builds of
# expat, zlib and GoogleTest from the multiarch archive (libexpat1-dev:arm64,
# zlib1g-dev:arm64, libgtest-dev:arm64), which live beside the machine's own
# under /usr/lib/aarch64-linux-gnu. Programs built here run through
# qemu-aarch64 (Debian's qemu-user), so ctest and the build steps that run a
# freshly built program work as on a native build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The cross compiler's own runtime (libc, libstdc++, the dynamic loader)
# is under this prefix; qemu looks there first and falls back to the
# machine's paths, where the multiarch libraries are.
#
# The dynamic loader and libc must come from the same build of the C
# library. The loader is the prefix's, but left to itself it searches the
# multiarch directory first and takes the libc6:arm64 there, which the
# multiarch -dev packages pull in and which is usually a newer Debian
# revision than the cross toolchain's. The two share private structures,
# and the mixed pair makes pthread_create spin for ever, so every program
# that starts a thread hangs. The library path puts the prefix's libc (and
# libstdc++) first; expat and zlib are still found in the multiarch one.
set(OSTREL_AARCH64_PREFIX /usr/aarch64-linux-gnu)
find_program(OSTREL_QEMU_AARCH64 qemu-aarch64)
if(OSTREL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OSTREL_QEMU_AARCH64} -L ${OSTREL_AARCH64_PREFIX}
      -E LD_LIBRARY_PATH=${OSTREL_AARCH64_PREFIX}/lib)
endif()

# Headers and libraries: the target's (multiarch paths) first, never the
# machine's x86-64 libraries; programs such as help2man are the machine's.
set(CMAKE_FIND_ROOT_PATH ${OSTREL_AARCH64_PREFIX} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config (which FindEXPAT asks first) must read the target's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig)
