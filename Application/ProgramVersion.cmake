# Writes the program's version source: the project's version and, in a checkout of the project's
# own repository, its `git describe`. Run on every build, so that the revision follows the commits;
# the file is only rewritten when its text changes.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P ProgramVersion.cmake
set(revision "")
find_package(Git QUIET)
if(GIT_FOUND)
  # Only the project's own checkout counts, not a repository the sources were unpacked into.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty
        OUTPUT_VARIABLE revision RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET)
      if(failed)
        set(revision "")
      endif()
    endif()
  endif()
endif()
string(REGEX REPLACE "[^0-9A-Za-z._+-]" "" revision "${revision}")
file(WRITE ${OUTPUT}.new
  "// Written by the build (Application/ProgramVersion.cmake).\n"
  "#include \"Application/ProgramVersion.h\"\n\n"
  "const char* ProgramVersion() {\n    return \"${VERSION}\";\n}\n\n"
  "const char* ProgramRevision() {\n    return \"${revision}\";\n}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
