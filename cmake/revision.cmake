# Writes the header with the program's version and the git revision of the
# source tree (empty outside git), and rewrites it only when either changed,
# so that a build without new commits compiles nothing again.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P revision.cmake
set(revision "")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(revision "")
  else()
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" update-index -q --refresh
                    OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" diff-index --quiet HEAD --
                    RESULT_VARIABLE changed ERROR_QUIET)
    if(changed)
      string(APPEND revision "+")
    endif()
  endif()
endif()
set(text "#pragma once\n#define SIMENSAYO_VERSION \"${VERSION}\"\n#define SIMENSAYO_REVISION \"${revision}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
