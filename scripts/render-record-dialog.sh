#!/bin/sh
# Writes the record dialog's main states (idle, ready, counting in, recording, takes, confirm delete) as PNGs into
# the folder given (default: build/renders/record), from the record tests' render case.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build/renders/record}
mkdir -p "$out"
VELTRANE_RENDER_DIR="$out" VELTRANE_HEADLESS=1 DISPLAY=:65000 \
    "$here/build/tests/record/record_tests" --gtest_filter='RecordDialog.RendersItsMainStates'
echo "$out"
