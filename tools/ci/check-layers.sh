#!/usr/bin/env bash
# Fails when a library includes a header from a layer above it. Each library stands only on
# the layers listed for it; tools, tests, benchmarks and fuzz targets may include anything.
set -euo pipefail
cd "$(dirname "$0")/../.."

declare -A allowed=(
  [platform]="platform"
  [foundation]="platform foundation"
  [gui/graphics]="platform foundation gui/graphics"
  [gui/skin]="platform foundation gui/graphics gui/skin"
  [gui/elements]="platform foundation gui/graphics gui/skin gui/elements"
  [gui/shell/handover]="platform foundation gui/shell/handover"
  [gui/shell]="platform foundation gui/graphics gui/skin gui/elements gui/shell"
  [device/tasks]="platform foundation device/tasks"
  [device]="platform foundation gui/graphics gui/skin gui/elements gui/shell device"
  [home]="platform foundation gui/graphics gui/skin gui/elements gui/shell device home"
  [daemon]="platform foundation gui/shell/handover device/tasks daemon"
)

status=0
for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS=: read -r file line include; do
    target=$(sed -E 's/^#include "([^"]+)".*/\1/' <<<"$include")
    ok=0
    for base in ${allowed[$layer]}; do
      case "$target" in "$base" | "$base"/*) ok=1 ;; esac
    done
    if [ "$ok" -eq 0 ]; then
      echo "$file:$line: $layer may not include \"$target\""
      status=1
    fi
  done < <(git grep -n -E '^#include "' -- "$layer/*.h" "$layer/*.cpp" || true)
done
exit $status
