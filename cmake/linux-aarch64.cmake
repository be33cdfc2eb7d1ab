# SPDX-License-Identifier: GPL-3.0-or-later
# 64-bit ARM Linux build: clang for the target aarch64-linux-gnu, with Debian's arm64 cross
# libraries and binutils (libstdc++-12-dev-arm64-cross, binutils-aarch64-linux-gnu); it runs here
# under qemu-user (qemu-aarch64 -L /usr/aarch64-linux-gnu). Debian's g++-aarch64-linux-gnu would
# serve as well, but it cannot be installed beside gcc-multilib, which the 32-bit x86 build needs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(kestroveTarget aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES clang++ clang++-14 REQUIRED)
find_program(CMAKE_C_COMPILER NAMES clang clang-14)
set(CMAKE_CXX_COMPILER_TARGET ${kestroveTarget})
set(CMAKE_C_COMPILER_TARGET ${kestroveTarget})
find_program(CMAKE_STRIP NAMES ${kestroveTarget}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${kestroveTarget})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${kestroveTarget})
