#!/usr/bin/env bash
# Builds the release tree and starts Corvane on the default skin and the demo device. The power
# daemon starts first, as the phone's start-up entry starts it, and is told to end once the
# home screen's window has closed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
daemon=""
if [ -x build/release/wakeward ]; then
  build/release/wakeward &
  daemon=$!
  # A daemon that was running already took the start and ours ended: that one is left alone.
  stop_daemon() {
    kill -0 "$daemon" 2>/dev/null || return 0
    build/release/wakeward kill || true
    wait "$daemon" 2>/dev/null || true
  }
  trap stop_daemon EXIT
fi
build/release/corvane "${@:-run}"
