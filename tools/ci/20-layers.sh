#!/usr/bin/env bash
# The layers of the program, checked on every include of core/, cli/, desktop/ and emblemer/:
# a file includes its own folder, folders of its own layer inside core/, and lower layers;
# nothing below the front ends includes Qt. Prints each include that runs the wrong way
# (file, line, what it includes, the rule) and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/../.."

# The rule table, bottom up: folder and layer. Inside core/ a folder may include the folders
# of its own layer and of every lower one; the front ends (layer 4) take the core, never
# each other. A folder missing here is refused, so that a new one gets its place first.
declare -A layer=(
  [core/image]=0
  [core/formats]=1 [core/settings]=1 [core/viewer]=1
  [core/engine]=2
  [core/align]=3 [core/fisheye]=3 [core/project]=3 [core/publish]=3 [core/render]=3
  [cli]=4 [desktop]=4 [emblemer]=4
)
# The folders that build without Qt.
qt_free=(core cli)

# The layer folder of a path into `folder`: core/<folder> inside the core, else the top folder.
folder_of() {
  case "$1" in
    core/*) folder="${1#core/}"; folder="core/${folder%%/*}" ;;
    *) folder="${1%%/*}" ;;
  esac
}

findings=0
refuse() {
  echo "$1:$2: includes $3: $4" >&2
  findings=$((findings + 1))
}

while IFS= read -r hit; do
  file="${hit%%:*}"
  rest="${hit#*:}"
  line="${rest%%:*}"
  text="${rest#*:}"
  [[ "$text" =~ \#[[:space:]]*include[[:space:]]*([\<\"])([^\>\"]+) ]] || continue
  name="${BASH_REMATCH[2]}"
  if [ "${BASH_REMATCH[1]}" = "<" ]; then shown="<$name>"; else shown="\"$name\""; fi
  folder_of "$file"
  from="$folder"
  if [ -z "${layer[$from]+set}" ]; then
    refuse "$file" "$line" "$shown" "$from has no place in the layer table of $0"
    continue
  fi
  if [ "${BASH_REMATCH[1]}" = "<" ]; then
    # Qt's headers: QWidget, QtCore/..., and its few lower-case ones (qdrawutil.h).
    if [[ "$name" == Q* || ( "$name" == q* && "$name" == *.h ) ]]; then
      for top in "${qt_free[@]}"; do
        if [ "${from%%/*}" = "$top" ]; then refuse "$file" "$line" "$shown" "$top/ builds without Qt"; fi
      done
    fi
    continue
  fi
  folder_of "$name"
  to="$folder"
  if [ -z "${layer[$to]+set}" ]; then
    refuse "$file" "$line" "$shown" "an include names its layer's folder (core/<folder>/, cli/, desktop/, emblemer/)"
    continue
  fi
  if [ "$to" = "$from" ] || (( layer[$to] < layer[$from] )); then continue; fi
  if (( layer[$to] == layer[$from] )) && [[ "$from" == core/* ]]; then continue; fi
  refuse "$file" "$line" "$shown" "$from (layer ${layer[$from]}) may not include $to (layer ${layer[$to]})"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' core cli desktop emblemer --include='*.h' --include='*.cpp' | sort)

if [ "$findings" -gt 0 ]; then
  echo "layers: $findings include(s) run the wrong way (rule table in $0)" >&2
  exit 1
fi
echo "layers: every include of core/, cli/, desktop/ and emblemer/ keeps to its layer"
