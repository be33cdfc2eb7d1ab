# SPDX-License-Identifier: GPL-3.0-or-later
# WebAssembly build with emscripten (Debian: apt-get install emscripten): kestrove2.js, its
# search-thread loader kestrove2.worker.js and the module kestrove2.wasm, with the book inside.
if(DEFINED ENV{EMSCRIPTEN})
  set(kestroveEmscriptenRoot $ENV{EMSCRIPTEN})
else()
  set(kestroveEmscriptenRoot /usr/share/emscripten)
endif()
include(${kestroveEmscriptenRoot}/cmake/Modules/Platform/Emscripten.cmake)

# The linker runs JavaScript tools that need Debian's node-acorn, which lives in /usr/share/nodejs:
# Debian's Node.js looks there by itself, a Node.js from elsewhere only when told.
set(kestroveNodePath /usr/share/nodejs)
if(DEFINED ENV{NODE_PATH} AND NOT "$ENV{NODE_PATH}" STREQUAL "")
  string(APPEND kestroveNodePath ":$ENV{NODE_PATH}")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${kestroveNodePath})
