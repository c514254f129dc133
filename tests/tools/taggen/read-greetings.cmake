cmake_minimum_required(VERSION 3.20)
# Prints what the build's reader makes of a greetings list, as kvt_taggen --list prints it:
#   cmake -DLIST=names.txt -P read-greetings.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../media/greetings/Greetings.cmake)
kvt_read_greetings(names files ${LIST})
set(out "")
foreach(held file IN ZIP_LISTS names files)
  kvt_greeting_display_text(name "${held}")
  string(APPEND out "${file}\t${name}\n")
endforeach()
# One write, so that a name is printed exactly as written.
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${out}")
