#!/usr/bin/env bash
# Builds the C libraries the web program links (FreeType, zlib, libpng, mpg123, kissfft, GLU's
# tessellator) from Debian's source packages with emscripten, into build-web/deps/prefix.
# emscripten's own ports download their sources at build time, which a machine without outside
# access cannot do. Each library is built once; a second run finds its stamp and does nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

install_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# apt-get source needs a deb-src line; the machine's deb entries, copied with that type, give one.
ensure_source_entry() {
  if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ ||
     grep -qs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
    return 0
  fi
  local origin=/etc/apt/sources.list.d/debian.sources
  [ -f "$origin" ] || { echo "build-deps: no deb-src entry and no $origin to copy it from" >&2; exit 1; }
  echo "Adding a deb-src entry beside $origin"
  sed 's/^Types:.*/Types: deb-src/' "$origin" | "${sudo[@]}" tee /etc/apt/sources.list.d/kvt-deb-src.sources >/dev/null
  "${sudo[@]}" apt-get update
}

# Unpacks a source package (with Debian's patches) under deps/src and prints its folder.
fetch_source() {
  local package=$1
  mkdir -p "$web_deps/src"
  local found
  found=$(find "$web_deps/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
  if [ -z "$found" ]; then
    (cd "$web_deps/src" && apt-get source "$package" >&2)
    found=$(find "$web_deps/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n1)
  fi
  [ -n "$found" ] || { echo "build-deps: apt-get source $package gave no folder" >&2; exit 1; }
  echo "$found"
}

stamp() { echo "$web_deps/stamps/$1"; }

# Runs "build_<name>" once: a library whose stamp exists is skipped.
build_once() {
  local name=$1
  [ -f "$(stamp "$name")" ] && return 0
  echo "== $name"
  "build_$name"
  mkdir -p "$web_deps/stamps"
  touch "$(stamp "$name")"
}

jobs=$(($(nproc) < 8 ? $(nproc) : 8))
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$web_prefix"
              -DCMAKE_PREFIX_PATH="$web_prefix" -DCMAKE_FIND_ROOT_PATH="$web_prefix"
              -DBUILD_SHARED_LIBS=OFF)

build_zlib() {
  local src
  src=$(fetch_source zlib)
  # Debian's zlib source lacks the Windows files its CMake build names; its own configure builds
  # in place, so it runs on a copy.
  rm -rf "$web_deps/build/zlib"
  mkdir -p "$web_deps/build"
  cp -a "$src" "$web_deps/build/zlib"
  (cd "$web_deps/build/zlib" &&
     emconfigure ./configure --static --prefix="$web_prefix" &&
     emmake make -j"$jobs" libz.a && emmake make install)
}

build_libpng() {
  local src
  src=$(fetch_source libpng1.6)
  emcmake cmake -S "$src" -B "$web_deps/build/libpng" "${cmake_common[@]}" \
    -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$web_prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$web_prefix/include"
  cmake --build "$web_deps/build/libpng" --parallel "$jobs"
  cmake --install "$web_deps/build/libpng"
}

build_freetype() {
  local src
  src=$(fetch_source freetype)
  # Only the outline fonts we ship are read: no PNG glyphs, HarfBuzz, bzip2 or Brotli. FreeType's
  # gzip reader takes the zlib built above, since its own copy would clash with it at link time.
  emcmake cmake -S "$src" -B "$web_deps/build/freetype" "${cmake_common[@]}" \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$web_prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$web_prefix/include" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  cmake --build "$web_deps/build/freetype" --parallel "$jobs"
  cmake --install "$web_deps/build/freetype"
}

build_mpg123() {
  local src
  src=$(fetch_source mpg123)
  mkdir -p "$web_deps/build/mpg123"
  # A generic floating-point decoder: no assembly, no output modules (the browser plays the PCM).
  (cd "$web_deps/build/mpg123" &&
     emconfigure "$src/configure" --host=wasm32-unknown-linux-gnu --prefix="$web_prefix" \
       --with-cpu=generic_fpu --disable-modules --with-audio=dummy \
       --enable-static --disable-shared --disable-components --enable-libmpg123 &&
     emmake make -j"$jobs" && emmake make install)
}

build_kissfft() {
  local src
  src=$(fetch_source kissfft)
  emcmake cmake -S "$src" -B "$web_deps/build/kissfft" "${cmake_common[@]}" \
    -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF \
    -DKISSFFT_PKGCONFIG=ON -DKISSFFT_OPENMP=OFF
  cmake --build "$web_deps/build/kissfft" --parallel "$jobs"
  cmake --install "$web_deps/build/kissfft"
}

# Only the tessellator (text meshes); GLU's NURBS and mipmap code are not linked.
build_glu() {
  local src
  src=$(fetch_source libglu)
  local out=$web_deps/build/glu
  mkdir -p "$out"
  local objects=()
  # The tessellator's units as GLU's own build lists them (priorityq.c includes its heap).
  for unit in dict geom memalloc mesh normal priorityq render sweep tess tessmono; do
    local object=$out/$unit.o
    emcc -O2 -DNDEBUG -I"$src/include" -I"$src/src/include" -c "$src/src/libtess/$unit.c" -o "$object"
    objects+=("$object")
  done
  rm -f "$web_prefix/lib/libGLU.a"
  mkdir -p "$web_prefix/lib" "$web_prefix/include/GL"
  emar rcs "$web_prefix/lib/libGLU.a" "${objects[@]}"
  install -m 644 "$src/include/GL/glu.h" "$web_prefix/include/GL/glu.h"
  mkdir -p "$web_prefix/lib/pkgconfig"
  cat > "$web_prefix/lib/pkgconfig/glu.pc" <<PC
prefix=$web_prefix
Name: glu
Description: GLU's tessellator, built for the browser
Version: 9.0.2
Libs: -L\${prefix}/lib -lGLU
Cflags: -I\${prefix}/include
PC
}

# The compiler, what unpacks and configures the sources, the headers and fonts the site takes.
install_packages emscripten nodejs dpkg-dev xz-utils bzip2 cmake ninja-build make python3 \
  fonts-liberation2 libstb-dev
ensure_source_entry
for name in zlib libpng freetype mpg123 kissfft glu; do
  build_once "$name"
done
echo "Web libraries in $web_prefix"
