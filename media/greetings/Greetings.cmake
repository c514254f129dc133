# Reads the greeted groups: kvt_read_greetings(<names var> <files var> [<list file>]) sets the two
# variables in the caller's scope to the display names and the tag file names, in list order. Any
# folder may include this file, whatever the order in which folders are added; a script (cmake -P)
# may too.
#
# The rules are those of kvt_taggen's reader (tools/taggen), so that the build's tables and the
# painted tags always agree: blanks, tabs and carriage returns around a name are trimmed, blank
# lines and lines starting with '#' are skipped, a name holds printable ASCII only, and two names
# giving the same tag file name or a name giving an empty one stop the build with the line.
#
# CMake keeps lists as ';'-separated text, in which ';', '[', ']' and '\' have meanings of their
# own. While a name travels in a list they are held as control characters that no name can
# contain; kvt_greeting_display_text turns such a list item back into the name as written.
set(KVT_GREETINGS_LIST ${CMAKE_CURRENT_LIST_DIR}/names.txt)

string(ASCII 26 KVT_GREETINGS_HELD_SEMICOLON)
string(ASCII 28 KVT_GREETINGS_HELD_OPEN)
string(ASCII 29 KVT_GREETINGS_HELD_CLOSE)
string(ASCII 30 KVT_GREETINGS_HELD_BACKSLASH)

function(kvt_greeting_display_text out name)
  string(REPLACE "${KVT_GREETINGS_HELD_SEMICOLON}" ";" name "${name}")
  string(REPLACE "${KVT_GREETINGS_HELD_OPEN}" "[" name "${name}")
  string(REPLACE "${KVT_GREETINGS_HELD_CLOSE}" "]" name "${name}")
  string(REPLACE "${KVT_GREETINGS_HELD_BACKSLASH}" "\\" name "${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(kvt_read_greetings names_var files_var)
  set(list_file ${KVT_GREETINGS_LIST})
  if(ARGC GREATER 2)
    set(list_file ${ARGV2})
  endif()
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  endif()
  file(READ ${list_file} content)
  set(held "${KVT_GREETINGS_HELD_SEMICOLON}${KVT_GREETINGS_HELD_OPEN}")
  string(APPEND held "${KVT_GREETINGS_HELD_CLOSE}${KVT_GREETINGS_HELD_BACKSLASH}")
  if(content MATCHES "[${held}]")
    string(FIND "${content}" "${CMAKE_MATCH_0}" at)
    string(SUBSTRING "${content}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks number)
    math(EXPR number "${number} + 1")
    message(FATAL_ERROR
      "${list_file}:${number}: a name holds a character other than printable ASCII")
  endif()
  string(REPLACE ";" "${KVT_GREETINGS_HELD_SEMICOLON}" content "${content}")
  string(REPLACE "[" "${KVT_GREETINGS_HELD_OPEN}" content "${content}")
  string(REPLACE "]" "${KVT_GREETINGS_HELD_CLOSE}" content "${content}")
  string(REPLACE "\\" "${KVT_GREETINGS_HELD_BACKSLASH}" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(names)
  set(files)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "^[ \t\r]+" "" name "${line}")
    string(REGEX REPLACE "[ \t\r]+$" "" name "${name}")
    if(name STREQUAL "" OR name MATCHES "^#")
      continue()
    endif()
    set(where "${list_file}:${number}: ")
    if(name MATCHES "[^ -~${held}]")
      message(FATAL_ERROR "${where}a name holds a character other than printable ASCII")
    endif()
    kvt_greeting_display_text(shown "${name}")
    # The tag file name: lower case, each run of other characters than a-z and 0-9 one '_', no
    # '_' at either end.
    string(TOLOWER "${name}" file)
    string(REGEX REPLACE "[^a-z0-9]+" "_" file "${file}")
    string(REGEX REPLACE "^_+|_+$" "" file "${file}")
    if(file STREQUAL "")
      message(FATAL_ERROR "${where}\"${shown}\" gives an empty tag file name")
    endif()
    list(FIND files "${file}" earlier)
    if(NOT earlier EQUAL -1)
      message(FATAL_ERROR
        "${where}\"${shown}\" gives the tag file name \"${file}\" a second time")
    endif()
    list(APPEND names "${name}")
    list(APPEND files "${file}")
  endforeach()
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${files_var} "${files}" PARENT_SCOPE)
endfunction()
