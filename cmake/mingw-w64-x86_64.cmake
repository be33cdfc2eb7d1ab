# SPDX-License-Identifier: GPL-3.0-or-later
# Windows x64 console build, cross-compiled with Debian's mingw-w64.
set(KESTROVE_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
