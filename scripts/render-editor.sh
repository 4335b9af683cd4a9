#!/usr/bin/env bash
# Renders the editor to PNG files for looking at: component snapshots (no display needed) and the editor in a real
# window on private Xvfb screens of the example display sizes (1920 x 1040, 1280 x 680, 800 x 560), and the gear menu
# open over the editor in each deliverable.
# Usage: scripts/render-editor.sh [output folder]   (default: build/editor-pictures)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VELTRANE_BUILD_DIR:-$here/build}"
out="${1:-$build_dir/editor-pictures}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

cmake --build "$build_dir" -j4 --target editor_render rack_render
render="$build_dir/bench/editor/editor_render"

"$render" snapshots "$out"
# The pedal rack scrolled to both ends, and the foot switch's four states.
"$build_dir/bench/rack/rack_render" "$out"
for size in 1920x1040 1280x680 800x560; do
    "$render" window "${size%x*}" "${size#*x}" "$out/window-$size.png"
done
for deliverable in standalone vst3; do
    "$render" menu "$deliverable" "$out/menu-$deliverable.png"
done
echo "Pictures in $out"
