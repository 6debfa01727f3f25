#!/usr/bin/env bash
# Installs what is missing, builds and runs the main job: the command-line
# client on a simulated adapter, in a private temporary host root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vexocli
exec ./build/tools/vexocli "$@"
