# Reads the greeted groups: kvt_read_greetings(<names var> <files var>) sets the two variables in
# the caller's scope to the display names and the tag file names, in list order. Any folder may
# include this file, whatever the order in which folders are added.
set(KVT_GREETINGS_LIST ${CMAKE_CURRENT_LIST_DIR}/names.txt)

function(kvt_read_greetings names_var files_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KVT_GREETINGS_LIST})
  file(STRINGS ${KVT_GREETINGS_LIST} lines ENCODING UTF-8)
  set(names)
  set(files)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" name)
    if(name STREQUAL "" OR name MATCHES "^#")
      continue()
    endif()
    # The tag file name: lower case, each run of other characters than a-z and 0-9 one '_', no
    # '_' at either end (kvt_taggen applies the same rule).
    string(TOLOWER "${name}" file)
    string(REGEX REPLACE "[^a-z0-9]+" "_" file "${file}")
    string(REGEX REPLACE "^_+|_+$" "" file "${file}")
    list(APPEND names "${name}")
    list(APPEND files "${file}")
  endforeach()
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${files_var} "${files}" PARENT_SCOPE)
endfunction()
