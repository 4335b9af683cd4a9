#!/usr/bin/env bash
# Configures and builds Veltrane (Release) into ./build. Extra arguments are passed to the build step.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VELTRANE_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" -j"$(nproc)" "$@"
