#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# BUILD_DIR and CMAKE_ARGS may be set by the caller (the CI's sanitizer pass).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 300
