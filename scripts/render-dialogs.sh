#!/usr/bin/env bash
# Renders the dialogs to PNG files for looking at: every state of the account-link dialog, the save-tone dialog and
# the credits dialog, the tuner (silent and with tones in), a few pedal details and the signal chain over the editor
# (component snapshots, no display needed), and the link dialog in its own window on a private Xvfb screen.
# Usage: scripts/render-dialogs.sh [output folder]   (default: build/dialog-pictures)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VELTRANE_BUILD_DIR:-$here/build}"
out="${1:-$build_dir/dialog-pictures}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

cmake --build "$build_dir" -j4 --target dialog_render
render="$build_dir/bench/dialogs/dialog_render"

"$render" snapshots "$out"
"$render" window "$out/link-window.png" || echo "no window picture (Xvfb or ImageMagick's import missing)"
echo "Pictures in $out"
