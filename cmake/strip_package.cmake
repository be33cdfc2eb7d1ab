# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on its staging folder, after it has stripped the programs: removes the sections
# that a stripped program still carries and nothing reads (the compilers' version comments), as
# Debian's own packaging does, so that the packaged programs hold only what runs.
if(NOT CPACK_KESTROVE_STRIP)
  return()
endif()
file(GLOB_RECURSE stagedFiles LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS stagedFiles)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_KESTROVE_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${CPACK_KESTROVE_STRIP} could not strip ${file}")
    endif()
  endif()
endforeach()
