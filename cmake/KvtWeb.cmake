# Settings of the browser build. The C libraries come from build-web/deps/prefix
# (scripts/web/build-deps.sh), found through their pkg-config files like the native ones.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "KVT_WEB needs emscripten's toolchain: configure with emcmake cmake")
endif()
set(KVT_WEB_DEPS_PREFIX "${CMAKE_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH
    "Where scripts/web/build-deps.sh installed the web build's libraries")
if(NOT EXISTS ${KVT_WEB_DEPS_PREFIX}/lib/libmpg123.a)
  message(FATAL_ERROR "No web libraries in ${KVT_WEB_DEPS_PREFIX}: run scripts/web/build-deps.sh")
endif()
# Only our prefix: the machine's own .pc files describe libraries of another architecture.
set(ENV{PKG_CONFIG_LIBDIR} "${KVT_WEB_DEPS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
list(APPEND CMAKE_FIND_ROOT_PATH ${KVT_WEB_DEPS_PREFIX})
# pkg-config's answers are absolute paths in the prefix, outside emscripten's sysroot.
set(PKG_CONFIG_ARGN --define-prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
