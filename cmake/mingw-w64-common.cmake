# SPDX-License-Identifier: GPL-3.0-or-later
# Shared part of the two mingw-w64 toolchains; KESTROVE_MINGW_TRIPLET names the target.
set(CMAKE_SYSTEM_NAME Windows)
if(KESTROVE_MINGW_TRIPLET MATCHES "^x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()

# Debian installs the compiler under the names of its two thread models (and its plain name as an
# alternative for one of them). The search threads need the POSIX model, whose standard library has
# std::thread; linked statically, its thread library goes into the program.
find_program(CMAKE_CXX_COMPILER NAMES ${KESTROVE_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${KESTROVE_MINGW_TRIPLET}-gcc-posix)
find_program(CMAKE_RC_COMPILER NAMES ${KESTROVE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KESTROVE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C99 printf family instead of the old system runtime's, so that 64-bit and size_t formats
# print exactly as on Linux.
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
