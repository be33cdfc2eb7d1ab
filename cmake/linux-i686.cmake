# SPDX-License-Identifier: GPL-3.0-or-later
# 32-bit x86 Linux build with the host compiler in -m32 mode (needs gcc-multilib and g++-multilib).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Look for libraries in the 32-bit multiarch directories first.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
