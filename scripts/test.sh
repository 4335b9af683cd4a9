#!/usr/bin/env bash
# Installs what is needed, builds everything, and runs every test. Exits non-zero when any test fails.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VELTRANE_BUILD_DIR:-$here/build}"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)" --timeout 900
