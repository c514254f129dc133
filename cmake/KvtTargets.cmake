# Shared build settings and the helpers that every folder uses to declare its targets.

add_library(kvt_options INTERFACE)
target_compile_options(kvt_options INTERFACE
  -Wall -Wextra
  # Log lines name source files relative to the project root.
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
target_include_directories(kvt_options INTERFACE ${CMAKE_SOURCE_DIR})
if(KVT_SANITIZE)
  target_compile_options(kvt_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kvt_options INTERFACE -fsanitize=address,undefined)
endif()
if(KVT_FUZZ)
  # Everything carries the fuzzer's coverage and the sanitizers; only the targets of tests/fuzz
  # link libFuzzer's main.
  target_compile_options(kvt_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kvt_options INTERFACE -fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)

# A static library made of every .cpp in the given folders (default: the current one).
#   kvt_layer(target [DIRS d1 d2 ...] [EXCLUDE file ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(kvt_layer target)
  cmake_parse_arguments(L "" "" "DIRS;EXCLUDE;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT L_DIRS)
    set(L_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(excluded IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    # A layer that has no code yet still links, so that its users can name it.
    set(sources ${CMAKE_BINARY_DIR}/kvt_empty_layer.cpp)
    if(NOT EXISTS ${sources})
      file(WRITE ${sources} "// A layer without sources.\n")
    endif()
  endif()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC kvt_options ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# Sanitizer builds: a library unloaded before the exit (SDL unloads the GL driver with its last
# window) leaves what it still held without a name to suppress it by, so the test programs, and
# the program they run, keep every library loaded until they exit.
function(kvt_keep_loaded_libraries target)
  if(KVT_SANITIZE)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/KeepLoadedLibraries.cpp)
    target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
  endif()
endfunction()

# Joins the ASAN_OPTIONS=... entries of an environment list into one, and the LSAN_OPTIONS=...
# entries likewise: given twice, the later would replace the earlier.
function(kvt_merge_sanitizer_options variable)
  set(merged ${${variable}})
  foreach(tool ASAN_OPTIONS LSAN_OPTIONS)
    set(options)
    set(rest)
    foreach(entry IN LISTS merged)
      if(entry MATCHES "^${tool}=(.*)$")
        list(APPEND options ${CMAKE_MATCH_1})
      else()
        list(APPEND rest ${entry})
      endif()
    endforeach()
    if(options)
      list(JOIN options ":" joined)
      list(APPEND rest "${tool}=${joined}")
    endif()
    set(merged ${rest})
  endforeach()
  set(${variable} ${merged} PARENT_SCOPE)
endfunction()

# A GoogleTest binary of every *Test.cpp in the current folder, registered with CTest.
#   kvt_tests(name LIBS ... [ENVIRONMENT VAR=value ...] [NEEDS_DISPLAY])
# NEEDS_DISPLAY runs each test on a virtual X server of its own (tests/with-display.sh).
function(kvt_tests name)
  cmake_parse_arguments(T "NEEDS_DISPLAY" "" "LIBS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE kvt_options ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KVT_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    KVT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KVT_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KVT_OUTPUT_DIR="${KVT_OUTPUT_DIR}")
  if(KVT_SANITIZE)
    list(APPEND T_ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
    # Stacks of allocations by the frame-pointer walk: the slow unwinder takes libgcc's frame
    # lock, and an allocation made while libgcc holds it (LLVM registering the frames of a shader
    # Mesa has just compiled) then waits for itself forever.
    list(APPEND T_ENVIRONMENT "ASAN_OPTIONS=fast_unwind_on_malloc=1")
    kvt_merge_sanitizer_options(T_ENVIRONMENT)
    kvt_keep_loaded_libraries(${name})
  endif()
  # The tests' runs keep what they remember (the launcher's last choices) in the build, never in
  # the settings of the user who runs them.
  list(APPEND T_ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/config")
  if(T_ENVIRONMENT OR T_NEEDS_DISPLAY)
    # The environment goes through `env` in front of the test program: a CTest ENVIRONMENT property
    # of discovered tests keeps only its first entry. A launcher (with-display.sh) stays first.
    get_target_property(launcher ${name} CROSSCOMPILING_EMULATOR)
    if(NOT launcher)
      set(launcher)
    endif()
    if(T_NEEDS_DISPLAY)
      list(PREPEND launcher ${CMAKE_SOURCE_DIR}/tests/with-display.sh)
    endif()
    find_program(KVT_ENV_PROGRAM env REQUIRED)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR "${launcher};${KVT_ENV_PROGRAM};${T_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# Runs a test program of kvt_tests a second time, whole, as one test named NAME.WebGl2: its headless
# device on an OpenGL ES 3.0 context, keeping to WebGL 2's rules (KVT_GL_API=webgl2).
function(kvt_tests_on_webgl2 name)
  get_target_property(launcher ${name} CROSSCOMPILING_EMULATOR)
  find_program(KVT_ENV_PROGRAM env REQUIRED)
  if(NOT launcher)
    set(launcher ${KVT_ENV_PROGRAM})
  endif()
  add_test(NAME ${name}.WebGl2 COMMAND ${launcher} KVT_GL_API=webgl2 $<TARGET_FILE:${name}>)
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt.
function(kvt_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
