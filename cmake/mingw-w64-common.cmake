# SPDX-License-Identifier: GPL-3.0-or-later
# Shared part of the two mingw-w64 toolchains; KESTROVE_MINGW_TRIPLET names the target.
set(CMAKE_SYSTEM_NAME Windows)
if(KESTROVE_MINGW_TRIPLET MATCHES "^x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()

# Debian installs the compiler under its plain name (an alternative) and under the names of the
# two thread models; the engine uses no threads, so either model serves.
find_program(CMAKE_CXX_COMPILER NAMES
  ${KESTROVE_MINGW_TRIPLET}-g++ ${KESTROVE_MINGW_TRIPLET}-g++-win32 ${KESTROVE_MINGW_TRIPLET}-g++-posix
  REQUIRED)
find_program(CMAKE_C_COMPILER NAMES
  ${KESTROVE_MINGW_TRIPLET}-gcc ${KESTROVE_MINGW_TRIPLET}-gcc-win32 ${KESTROVE_MINGW_TRIPLET}-gcc-posix)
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
