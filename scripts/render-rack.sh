#!/usr/bin/env bash
# Draws the pedal rack (scrolled to the start, the middle and the end) and the foot switch in its four states to PNG
# files, for looking at. Usage: scripts/render-rack.sh [output folder, default build/renders]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VELTRANE_BUILD_DIR:-$here/build}"
out_dir="${1:-$build_dir/renders}"
cmake --build "$build_dir" --target rack_render -j4
mkdir -p "$out_dir"
"$build_dir/tests/rack/rack_render" "$out_dir"
