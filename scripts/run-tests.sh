#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. Fails when a build step or a test fails.
#   run-tests.sh             the normal build in build/ (or $KVT_BUILD_DIR), then the web build
#                            (scripts/build-web.sh, into build-web/ or $KVT_WEB_BUILD_DIR), and
#                            every test, the browser tests (label web) among them
#   run-tests.sh --native    the normal build and its tests, without the web build
#   run-tests.sh --sanitize  under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of
#                            its own (build-sanitize/, or $KVT_BUILD_DIR); without the web build
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
web=no
options=()
case "${1:-}" in
"")
    build=${KVT_BUILD_DIR:-$root/build}
    web=yes
    ;;
--native) build=${KVT_BUILD_DIR:-$root/build} ;;
--sanitize)
    build=${KVT_BUILD_DIR:-$root/build-sanitize}
    # Line numbers in the sanitizers' reports.
    export KVT_BUILD_TYPE=${KVT_BUILD_TYPE:-RelWithDebInfo}
    options=(-DKVT_SANITIZE=ON)
    ;;
*)
    echo "usage: run-tests.sh [--native|--sanitize]" >&2
    exit 2
    ;;
esac
web_build=${KVT_WEB_BUILD_DIR:-$root/build-web}
options+=(-DKVT_WEB_TESTS=$([ $web = yes ] && echo ON || echo OFF) -DKVT_WEB_BUILD="$web_build")
KVT_BUILD_DIR=$build "$root/scripts/build.sh" "${options[@]}"
if [ $web = yes ]; then
    started=$SECONDS
    KVT_BUILD_DIR=$build KVT_WEB_BUILD_DIR=$web_build "$root/scripts/build-web.sh"
    echo "run-tests: the web build took $((SECONDS - started)) s"
fi
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
