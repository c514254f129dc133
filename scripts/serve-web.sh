#!/usr/bin/env bash
# Serves the browser site (build-web/site/, made by scripts/build-web.sh) on 127.0.0.1 only.
#   scripts/serve-web.sh [PORT]      (default 8040)
set -euo pipefail
web_root=$(cd "$(dirname "$0")/.." && pwd)
source "$web_root/scripts/web/env.sh"
port=${1:-8040}
site=$web_build/site
if [ ! -f "$site/index.html" ]; then
  echo "serve-web: no site in $site; build it with scripts/build-web.sh" >&2
  exit 1
fi
echo "Serving $site on http://127.0.0.1:$port/ (Ctrl+C ends)"
# Python's server knows .wasm as application/wasm, which browsers need to compile it as it loads.
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
