#!/usr/bin/env bash
# Builds the browser site into build-web/site/ (or $KVT_WEB_BUILD_DIR/site): the page, the program
# (kvt.js, kvt.wasm), its media as the native build makes them, and the fonts. Installs what it
# needs. Extra arguments go to the browser build's CMake.
set -euo pipefail
web_root=$(cd "$(dirname "$0")/.." && pwd)
source "$web_root/scripts/web/env.sh"
native=${KVT_BUILD_DIR:-$web_root/build}
site=$web_build/site
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

# The media come from the native build's generators, as the desktop program gets them.
"$web_root/scripts/install-deps.sh"
cmake -S "$web_root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE="${KVT_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$native" --parallel "$jobs" --target kvt_media kvt_shaders

"$web_root/scripts/web/build-deps.sh"
emcmake cmake -S "$web_root" -B "$web_build/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVT_WEB=ON "$@" >/dev/null
# The program, and the test pages the browser tests load beside the site.
cmake --build "$web_build/wasm" --parallel "$jobs"

rm -rf "$site.new"
mkdir -p "$site.new/fonts"
cp "$web_root"/web/index.html "$web_root"/web/site.js "$web_root"/web/site.css "$site.new/"
cp "$web_build/wasm/bin/kvt.js" "$web_build/wasm/bin/kvt.wasm" "$site.new/"
for media in shaders images tags data soundtrack.mp3; do
  cp -r "$native/bin/$media" "$site.new/"
done
# The faces the text layer asks for by name in the browser (Platform/Web/WebFontMatch.cpp).
for face in Regular Bold Italic BoldItalic; do
  cp "/usr/share/fonts/truetype/liberation2/LiberationSans-$face.ttf" "$site.new/fonts/"
done
# The files the page fetches into the program's file system before it starts.
(cd "$site.new" && find shaders images tags data fonts soundtrack.mp3 -type f | LC_ALL=C sort |
   python3 -c 'import json, sys; json.dump({"files": sys.stdin.read().split()}, sys.stdout, indent=0)' \
   > media.json)
rm -rf "$site"
mv "$site.new" "$site"
echo "Site in $site ($(du -sh "$site" | cut -f1)); serve it with scripts/serve-web.sh"
