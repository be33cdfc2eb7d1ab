# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the copies of the README and the user documents that are installed, all in one folder
# (Debian's /usr/share/doc/kestrove/), with their links made to fit it: README.md's doc/NAME.md and
# the documents' ../README.md lead to the files beside them, the licence leads to the licence file
# installed there, and a link to a file the installation leaves out (CONTRIBUTING.md) becomes its
# plain name, said to be in the source tree.
#
#   cmake -DSOURCE_DIR=... -DDOCUMENTS=README.md,doc/protocol.md,... -DOUTPUT_DIR=...
#         -DLICENSE_FILE=copyright -P installed_docs.cmake
foreach(variable SOURCE_DIR DOCUMENTS OUTPUT_DIR LICENSE_FILE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "installed_docs.cmake needs -D${variable}=...")
  endif()
endforeach()

string(REPLACE "," ";" DOCUMENTS "${DOCUMENTS}")
file(MAKE_DIRECTORY ${OUTPUT_DIR})
foreach(document ${DOCUMENTS})
  file(READ ${SOURCE_DIR}/${document} text)
  # Links to the top folder: from the README as they are, from doc/ with "../" before them.
  if(document STREQUAL "README.md")
    set(top "")
    string(REPLACE "[doc/" "[" text "${text}")
    string(REPLACE "](doc/" "](" text "${text}")
  else()
    set(top "../")
    string(REPLACE "](../README.md" "](README.md" text "${text}")
  endif()
  string(REPLACE "[COPYING](${top}COPYING)" "[${LICENSE_FILE}](${LICENSE_FILE})" text "${text}")
  string(REPLACE "." "\\." top "${top}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\(${top}CONTRIBUTING\\.md(#[^)]*)?\\)" "\\1 in the source tree" text
    "${text}")
  get_filename_component(name ${document} NAME)
  file(WRITE ${OUTPUT_DIR}/${name} "${text}")
endforeach()
