#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KVT_BUILD_DIR). Extra arguments go to CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KVT_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KVT_BUILD_TYPE:-Release}" "$@"
cmake --build "$build" --parallel "$(nproc)"
