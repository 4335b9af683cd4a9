#!/usr/bin/env bash
# Installs what is needed, builds the standalone program and the VST3 plug-in, and starts the standalone program.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" --target Veltrane_Standalone Veltrane_VST3
exec "${VELTRANE_BUILD_DIR:-$here/build}/Veltrane_artefacts/Release/Standalone/Veltrane"
