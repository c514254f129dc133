# Sourced by the web build's scripts: where things go, and the environment Debian's emscripten
# needs to run offline.
web_root=${web_root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
web_build=${KVT_WEB_BUILD_DIR:-$web_root/build-web}
web_deps=$web_build/deps
web_prefix=$web_deps/prefix
# The JS optimiser's modules are Debian's, not in a node_modules folder beside emscripten.
export NODE_PATH=/usr/share/nodejs
# The packaged system-library cache is frozen and lacks variants some link flags ask for; a
# writable copy of our own lets emscripten build those (once, about half a minute).
export EM_CACHE=$web_build/em-cache
export EM_FROZEN_CACHE=
