# Writes the demo's two greetings tables (tag files and display names, in list order) into a
# source file: kvt_write_greetings_tables(<output .cpp>). The names come from
# media/greetings/names.txt, read by the same rule that names the painted tag files.
include(${CMAKE_SOURCE_DIR}/media/greetings/Greetings.cmake)

function(kvt_write_greetings_tables output)
  kvt_read_greetings(names files)
  list(LENGTH names count)
  if(NOT count EQUAL 81)
    message(FATAL_ERROR "${KVT_GREETINGS_LIST} names ${count} groups; the demo greets 81")
  endif()
  set(file_rows)
  set(name_rows)
  foreach(i RANGE 80)
    list(GET names ${i} held)
    kvt_greeting_display_text(name "${held}")
    list(GET files ${i} file)
    # Names are printable ASCII; only the two characters a string literal cannot hold as they
    # are need escaping.
    string(REPLACE "\\" "\\\\" name "${name}")
    string(REPLACE "\"" "\\\"" name "${name}")
    string(APPEND file_rows "    u\"tags\\\\${file}.bin\",\n")
    string(APPEND name_rows "    u\"${name}\",\n")
  endforeach()
  set(content "// Generated from media/greetings/names.txt by Application/KVTGreetings.cmake.\n")
  string(APPEND content "#include \"Application/KVTGreetings.h\"\n\n")
  string(APPEND content "const char16_t* const kGreetingsTagFiles[kGreetingsCount] = {\n${file_rows}};\n\n")
  string(APPEND content "const char16_t* const kGreetingsNames[kGreetingsCount] = {\n${name_rows}};\n")
  # Written only when it changes, so that a configure run does not rebuild the demo.
  file(CONFIGURE OUTPUT ${output} CONTENT "${content}")
endfunction()
