# SPDX-License-Identifier: GPL-3.0-or-later
# Installation and the Debian package, laid out as Debian's own chess engines are: the program
# among the games, its book in a data folder, a manual page in section 6, and a plugin file by
# which xboard lists the engine.
#
#   cmake --install build/release --prefix DIR     the tree below DIR
#   cd build/release && cpack -G DEB               kestrove_<version>_<arch>.deb, for /usr
include(GNUInstallDirs)

# The version comes from protocol/version.h (the top-level project reads it).
set(KESTROVE_VERSION ${PROJECT_VERSION})

# Games belong in games/ (/usr/games, /usr/local/games: the FHS and Debian's policy); Windows has
# no such folder. perft and bench are developer tools with generic names that must not land on
# anyone's PATH, so they go to the package's private folder of programs.
if(WIN32)
  set(kestroveGamesDefault ${CMAKE_INSTALL_BINDIR})
else()
  set(kestroveGamesDefault games)
endif()
set(KESTROVE_INSTALL_GAMESDIR ${kestroveGamesDefault} CACHE STRING
  "Folder of the engine program, relative to the prefix")
set(KESTROVE_INSTALL_TOOLSDIR ${CMAKE_INSTALL_LIBEXECDIR}/kestrove CACHE STRING
  "Folder of the perft and bench tools, relative to the prefix")
set(KESTROVE_INSTALL_BOOKDIR ${CMAKE_INSTALL_DATADIR}/kestrove)
set(KESTROVE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/kestrove)
set(KESTROVE_INSTALL_PLUGINDIR ${CMAKE_INSTALL_DATADIR}/games/plugins/xboard)

# The engine finds its book from its own folder, which keeps a moved installation working.
cmake_path(ABSOLUTE_PATH KESTROVE_INSTALL_GAMESDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
  OUTPUT_VARIABLE kestroveGamesPath)
cmake_path(ABSOLUTE_PATH KESTROVE_INSTALL_BOOKDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
  OUTPUT_VARIABLE kestroveBookPath)
file(RELATIVE_PATH kestroveDataFromProgram ${kestroveGamesPath} ${kestroveBookPath})
# The WebAssembly module carries its book inside, beside the program at the root of its own file
# system (/kestrove2 and /kesbook.pgn).
if(EMSCRIPTEN)
  set(kestroveDataFromProgram .)
endif()
target_compile_definitions(kestrove_core PRIVATE KESTROVE_DATA_FROM_PROGRAM="${kestroveDataFromProgram}")

# The manual page and the plugin file carry the program's name, kestrove on 32-bit builds.
string(TOUPPER ${KESTROVE_PROGRAM} KESTROVE_PROGRAM_UPPER)
configure_file(${PROJECT_SOURCE_DIR}/doc/kestrove.6.in ${PROJECT_BINARY_DIR}/${KESTROVE_PROGRAM}.6 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/doc/xboard.eng.in ${PROJECT_BINARY_DIR}/${KESTROVE_PROGRAM}.eng @ONLY)

install(TARGETS ${KESTROVE_PROGRAM} RUNTIME DESTINATION ${KESTROVE_INSTALL_GAMESDIR})
install(TARGETS perft bench RUNTIME DESTINATION ${KESTROVE_INSTALL_TOOLSDIR})
install(FILES ${PROJECT_SOURCE_DIR}/kesbook.pgn DESTINATION ${KESTROVE_INSTALL_BOOKDIR})
install(FILES ${PROJECT_BINARY_DIR}/${KESTROVE_PROGRAM}.eng DESTINATION ${KESTROVE_INSTALL_PLUGINDIR})
# Debian ships manual pages compressed.
set(kestroveManPage ${PROJECT_BINARY_DIR}/${KESTROVE_PROGRAM}.6)
find_program(KESTROVE_GZIP gzip)
if(KESTROVE_GZIP AND NOT WIN32)
  add_custom_command(OUTPUT ${kestroveManPage}.gz
    COMMAND ${KESTROVE_GZIP} -9nkf ${kestroveManPage}
    DEPENDS ${kestroveManPage} VERBATIM)
  add_custom_target(kestrove_manpage ALL DEPENDS ${kestroveManPage}.gz)
  install(FILES ${kestroveManPage}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  install(FILES ${kestroveManPage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
# The README and the user documents, all in the documentation folder (a doc/ folder inside it
# would repeat the name), with their links fitted to that folder: the licence they link to is the
# copyright file there (COPYING on Windows, which has no copyright file), and CONTRIBUTING.md,
# which is about the source, is named as part of the source tree.
if(WIN32)
  set(kestroveLicenseFile COPYING)
  install(FILES ${PROJECT_SOURCE_DIR}/COPYING DESTINATION ${KESTROVE_INSTALL_DOCDIR})
else()
  set(kestroveLicenseFile copyright)
endif()
set(kestroveDocSources README.md doc/front-ends.md doc/protocol.md doc/building.md)
set(kestroveDocsDir ${PROJECT_BINARY_DIR}/installed-docs)
set(kestroveDocs)
set(kestroveDocDepends ${PROJECT_SOURCE_DIR}/cmake/installed_docs.cmake)
foreach(document ${kestroveDocSources})
  get_filename_component(name ${document} NAME)
  list(APPEND kestroveDocs ${kestroveDocsDir}/${name})
  list(APPEND kestroveDocDepends ${PROJECT_SOURCE_DIR}/${document})
endforeach()
string(REPLACE ";" "," kestroveDocArgument "${kestroveDocSources}")
add_custom_command(OUTPUT ${kestroveDocs}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DDOCUMENTS=${kestroveDocArgument}
    -DOUTPUT_DIR=${kestroveDocsDir} -DLICENSE_FILE=${kestroveLicenseFile}
    -P ${PROJECT_SOURCE_DIR}/cmake/installed_docs.cmake
  DEPENDS ${kestroveDocDepends} VERBATIM)
add_custom_target(kestrove_docs ALL DEPENDS ${kestroveDocs})
install(FILES ${kestroveDocs} DESTINATION ${KESTROVE_INSTALL_DOCDIR})
# What Debian asks of every package's documentation folder: the copyright file in its
# machine-readable form and the changelog, compressed. The package is native (built by the
# project itself, its version without a Debian revision), so the changelog is changelog.gz.
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/debian/copyright DESTINATION ${KESTROVE_INSTALL_DOCDIR})
  if(KESTROVE_GZIP)
    set(kestroveChangelog ${PROJECT_BINARY_DIR}/changelog)
    add_custom_command(OUTPUT ${kestroveChangelog}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/debian/changelog ${kestroveChangelog}
      COMMAND ${KESTROVE_GZIP} -9nf ${kestroveChangelog}
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/debian/changelog VERBATIM)
    add_custom_target(kestrove_changelog ALL DEPENDS ${kestroveChangelog}.gz)
    install(FILES ${kestroveChangelog}.gz DESTINATION ${KESTROVE_INSTALL_DOCDIR})
  else()
    install(FILES ${PROJECT_SOURCE_DIR}/doc/debian/changelog DESTINATION ${KESTROVE_INSTALL_DOCDIR})
  endif()
endif()

# The Debian package. Its files go below /usr; dpkg-shlibdeps works out the library dependencies.
# Whoever builds a package to hand out puts their own address here. The default names no real
# mailbox and says so: the .invalid domain is reserved never to exist (RFC 2606), so no mail meant
# for the maintainer can reach a stranger, unlike a made-up or an example domain.
set(kestroveMaintainerDefault "Kestrove developers <kestrove@packages.invalid>")
set(KESTROVE_PACKAGE_MAINTAINER ${kestroveMaintainerDefault} CACHE STRING
  "Maintainer field of the Debian package")
# Build folders configured before keep the earlier default, which Debian's tools reject.
if(KESTROVE_PACKAGE_MAINTAINER STREQUAL "Kestrove developers <kestrove@localhost>")
  set(KESTROVE_PACKAGE_MAINTAINER ${kestroveMaintainerDefault} CACHE STRING
    "Maintainer field of the Debian package" FORCE)
endif()
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGE_NAME kestrove)
set(CPACK_PACKAGE_VERSION ${KESTROVE_VERSION})
set(CPACK_PACKAGE_VENDOR Kestrove)
set(CPACK_PACKAGE_CONTACT ${KESTROVE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "xboard and UCI compatible chess engine")
set(CPACK_PACKAGE_DESCRIPTION
  "Kestrove is a console chess engine for chess front ends such as xboard,
PyChess, Scid, ChessX and gnome-chess. It speaks the xboard protocol and UCI,
plays from its own opening book and chooses its moves by an iteratively
deepened principal-variation search.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
if(NOT WIN32 AND CMAKE_STRIP)
  set(CPACK_KESTROVE_STRIP ${CMAKE_STRIP})
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip_package.cmake)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package is for the program's architecture, not the build machine's: the 32-bit x86 build
# makes an i386 package.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
# The 64-bit ARM build makes an arm64 package. dpkg-shlibdeps knows only the libraries of the
# machine's own architecture, so its dependencies are stated here, as the tool states them on an
# arm64 machine for what the program links to (C library 2.34 symbols, libgcc_s, the C++ library of
# GCC 12).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard | pychess | scid | chessx | gnome-chess")
include(CPack)
