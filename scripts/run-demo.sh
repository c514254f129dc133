#!/usr/bin/env bash
# Installs what is needed, builds, and starts the demo. Arguments go to kvt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KVT_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
exec "$build/bin/kvt" "$@"
