#!/usr/bin/env bash
# Builds the release tree and starts Corvane on the default skin and the demo device. The power
# daemon starts first, as the phone's start-up entry starts it, and is told to end once the
# home screen's window has closed.
#
#   run-corvane.sh [--no-build] [--preset NAME] [WORD]
#
# --no-build starts what the tree holds already; --preset chooses the tree (build/NAME, release
# by default). WORD is the home screen's command word, run when none is given.
set -euo pipefail
cd "$(dirname "$0")/.."
build=yes
preset=release
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=no; shift ;;
    --preset)
      [ $# -ge 2 ] || { echo "run-corvane.sh: --preset needs a name" >&2; exit 2; }
      preset=$2; shift 2 ;;
    --preset=*) preset=${1#--preset=}; shift ;;
    *) break ;;
  esac
done
tree=build/$preset
if [ "$build" = yes ]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
fi
[ -x "$tree/corvane" ] || { echo "run-corvane.sh: $tree/corvane is not built" >&2; exit 1; }
daemon=""
if [ -x "$tree/wakeward" ]; then
  "$tree/wakeward" &
  daemon=$!
  # A daemon that was running already took the start and ours ended: that one is left alone.
  stop_daemon() {
    kill -0 "$daemon" 2>/dev/null || return 0
    "$tree/wakeward" kill || true
    wait "$daemon" 2>/dev/null || true
  }
  trap stop_daemon EXIT
fi
"$tree/corvane" "${@:-run}"
