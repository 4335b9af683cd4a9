#!/usr/bin/env bash
# Renders the take review dialog to PNG files for looking at (component snapshots, no display needed): a take under
# review, trimmed while it plays, approved with its upload chips, the delete confirmation and a take that cannot play.
# Usage: scripts/render-review.sh [output folder]   (default: build/review-pictures)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VELTRANE_BUILD_DIR:-$here/build}"
out="${1:-$build_dir/review-pictures}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

cmake --build "$build_dir" -j4 --target review_render
"$build_dir/bench/review/review_render" "$out"
echo "Pictures in $out"
