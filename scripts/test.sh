#!/usr/bin/env bash
# Installs what is needed, builds everything, and runs every test; then builds the test suite again with
# ThreadSanitizer and with AddressSanitizer/UBSan and runs it in each (scripts/test-sanitizers.sh).
# Exits non-zero when any test fails. VELTRANE_SANITIZERS=0 skips the two sanitizer builds.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${VELTRANE_BUILD_DIR:-$here/build}"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
(cd "$build_dir" && ctest --output-on-failure -j"$(nproc)" --timeout 900)
if [[ "${VELTRANE_SANITIZERS:-1}" != 0 ]]; then
    "$here/scripts/test-sanitizers.sh"
fi
