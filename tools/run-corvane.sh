#!/usr/bin/env bash
# Builds the release tree and starts Corvane on the default skin and the demo device.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -x build/release/corvane ]; then
  exec build/release/corvane "${@:-run}"
fi
echo "Built everything; the corvane program itself is not part of the build yet."
