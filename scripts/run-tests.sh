#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. Fails when a build step or a test fails.
#   run-tests.sh             the normal build in build/ (or $KVT_BUILD_DIR)
#   run-tests.sh --sanitize  under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of
#                            its own (build-sanitize/, or $KVT_BUILD_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
options=()
case "${1:-}" in
"") build=${KVT_BUILD_DIR:-$root/build} ;;
--sanitize)
    build=${KVT_BUILD_DIR:-$root/build-sanitize}
    # Line numbers in the sanitizers' reports.
    export KVT_BUILD_TYPE=${KVT_BUILD_TYPE:-RelWithDebInfo}
    options=(-DKVT_SANITIZE=ON)
    ;;
*)
    echo "usage: run-tests.sh [--sanitize]" >&2
    exit 2
    ;;
esac
KVT_BUILD_DIR=$build "$root/scripts/build.sh" "${options[@]}"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
