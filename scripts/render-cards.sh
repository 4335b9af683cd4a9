#!/usr/bin/env bash
# Renders the main view with the amp model, amp controls and output cards and the live statistics footer to PNG
# files (component snapshots, no display needed), once with a -6 dB sine playing and once after it stopped.
# Usage: scripts/render-cards.sh [folder]   (default: build/render/cards)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/render/cards}"
cmake --build "$root/build" -j4 --target cards_tests
mkdir -p "$out"
DISPLAY=:65000 VELTRANE_HEADLESS=1 VELTRANE_RENDER_DIR="$out" "$root/build/tests/cards/cards_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='RenderCards.*'
