#!/usr/bin/env bash
# Renders the tuner, pedal detail and signal chain dialogs over the editor to PNG files for looking at.
# Usage: scripts/render-dialogs.sh [output folder]   (default: build/dialog-pictures)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VELTRANE_BUILD_DIR:-$here/build}"
out="${1:-$build_dir/dialog-pictures}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

cmake --build "$build_dir" -j4 --target dialog_render
"$build_dir/bench/dialogs/dialog_render" "$out"
echo "Pictures in $out"
