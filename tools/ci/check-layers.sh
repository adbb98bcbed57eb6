#!/usr/bin/env bash
# Holds every header and source of a library folder to the layer table the build uses
# (cmake/layers.txt): it includes, in any form, only from the folders its line names. The build
# refuses what a compiled file includes; this also covers headers that no file of their own
# library compiles. An include through a macro is refused, as only the compiler can follow it,
# except FreeType's header macros (FT_..._H), which are that library's own way of naming its
# headers. Fails too when includes between files run in a circle. Tools, tests, benchmarks and
# fuzz targets may include from anything.
set -euo pipefail
cd "$(dirname "$0")/../.."

declare -A allowed=()
while IFS=: read -r folder below; do
  [[ -z "$folder" || "$folder" == \#* ]] && continue
  allowed[$folder]="$folder $below"
done <cmake/layers.txt

# The top folders of the tree: an angle include that starts with one of them is the project's.
project_folders=" platform foundation gui device home daemon tools tests bench fuzz "

# The library folder a file belongs to: the longest folder of the table that holds it.
layer_of() {
  local file=$1 best=""
  for folder in "${!allowed[@]}"; do
    if [[ "$file" == "$folder"/* && ${#folder} -gt ${#best} ]]; then
      best=$folder
    fi
  done
  printf '%s' "$best"
}

may_include() {
  local layer=$1 target=$2
  for base in ${allowed[$layer]}; do
    [[ "$target" == "$base" || "$target" == "$base"/* ]] && return 0
  done
  return 1
}

status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
declare -A layers=()
while IFS= read -r match; do
  file=${match%%:*}
  rest=${match#*:}
  line=${rest%%:*}
  include=${rest#*:}
  if [[ "$include" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    target=${BASH_REMATCH[1]}
  elif [[ "$include" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
    target=${BASH_REMATCH[1]}
    [[ "$project_folders" == *" ${target%%/*} "* ]] || continue
  elif [[ "$include" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]+FT_[A-Z0-9_]+_H[[:space:]]*$ ]]; then
    continue
  else
    if [[ -n "$(layer_of "$file")" ]]; then
      echo "$file:$line: an include through a macro cannot be checked: name the header"
      status=1
    fi
    continue
  fi
  echo "$target $file" >>"$edges"
  if [[ -z "${layers[$file]+set}" ]]; then
    layers[$file]=$(layer_of "$file")
  fi
  layer=${layers[$file]}
  if [[ -n "$layer" ]] && ! may_include "$layer" "$target"; then
    echo "$file:$line: $layer may not include \"$target\""
    status=1
  fi
done < <(git grep -n -E '^[[:space:]]*#[[:space:]]*include' -- '*.h' '*.cpp' '*.c' || true)

# tsort names the files of every circle it meets.
if ! circles=$(tsort "$edges" 2>&1 >/dev/null); then
  awk '/input contains a loop/ { print "includes run in a circle:"; next }
       { sub(/^tsort: /, "  "); print }' <<<"$circles"
  status=1
fi
exit $status
