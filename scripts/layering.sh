#!/usr/bin/env bash
# Checks that the includes under src/ point one way, bottom to top:
#   platform -> time, graphics -> config -> map -> places -> driver -> main.cpp
# A file may include headers of its own folder and of the layers below it;
# time and graphics stand side by side and do not include each other. The
# shared program record driver/state.h may be included by every layer above
# platform/, time/ and graphics/ (which know nothing of the program), and
# itself includes nothing above them. Outside platform/ only the C++ standard
# library's headers and the pure computation libraries named in `libraries`
# are included: no system, SDL, terminal, image or tz headers.
# Prints every offending include and fails; docs/ARCHITECTURE.md explains why.
# usage: scripts/layering.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Rank of each layer; a file may include a folder of lower rank or its own.
declare -A rank=([platform]=0 [time]=1 [graphics]=1 [config]=2 [map]=3 [places]=4 [driver]=5 [main]=6)

# Libraries that only compute (no machine access) and so serve any layer.
libraries=("erfa.h" "erfam.h")

# Known exceptions, "file include" a line. Each is debt to pay off, not a rule.
allowed=(
)
declare -A used=()

is_allowed() {
  local entry
  for entry in "${allowed[@]}"; do
    if [[ $entry == "$1 $2" ]]; then
      used[$entry]=1
      return 0
    fi
  done
  return 1
}

bad=0
report() {  # report <file> <line> <include> <why>
  if is_allowed "$1" "$3"; then return; fi
  echo "layering: $1:$2 includes $3 ($4)"
  bad=1
}

while IFS= read -r file; do
  rel=${file#src/}
  layer=${rel%%/*}
  [[ $rel == main.cpp ]] && layer=main
  if [[ -z ${rank[$layer]+x} ]]; then
    echo "layering: $file lies in no known layer (add its folder to scripts/layering.sh and docs/ARCHITECTURE.md)"
    bad=1
    continue
  fi
  while IFS=: read -r line text; do
    if [[ $text =~ \#include[[:space:]]*\"([^\"]+)\" ]]; then
      inc=${BASH_REMATCH[1]}
      target=${inc%%/*}
      if [[ $inc != */* || -z ${rank[$target]+x} ]]; then
        report "$file" "$line" "$inc" "name headers by their folder under src/"
      elif [[ $inc == driver/state.h && $layer != platform && $layer != time && $layer != graphics ]]; then
        :
      elif [[ $target != "$layer" ]] && ((rank[$target] >= rank[$layer])); then
        report "$file" "$line" "$inc" "$layer may not include $target"
      fi
    elif [[ $text =~ \#include[[:space:]]*\<([^\>]+)\> ]]; then
      inc=${BASH_REMATCH[1]}
      if [[ $layer != platform && $inc == *[./]* && " ${libraries[*]} " != *" $inc "* ]]; then
        report "$file" "$line" "<$inc>" "system headers only in platform/"
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# The shared record sits above everything that includes it, so it may only
# lean on the layers that never include it.
while IFS=: read -r line text; do
  if [[ $text =~ \#include[[:space:]]*\"([^\"]+)\" ]] && [[ ${BASH_REMATCH[1]} != platform/* && ${BASH_REMATCH[1]} != time/* && ${BASH_REMATCH[1]} != graphics/* ]]; then
    echo "layering: src/driver/state.h:$line includes ${BASH_REMATCH[1]} (the shared record includes only platform/, time/ and graphics/)"
    bad=1
  fi
done < <(grep -n '^[[:space:]]*#[[:space:]]*include' src/driver/state.h || true)

# An exception that no file needs any more is struck off the list.
for entry in "${allowed[@]}"; do
  if [[ -z ${used[$entry]+x} ]]; then
    echo "layering: the exception \"$entry\" is no longer needed; remove it from scripts/layering.sh"
    bad=1
  fi
done

if ((bad)); then
  echo "layering: includes point the wrong way (see docs/ARCHITECTURE.md)"
  exit 1
fi
echo "layering: includes point one way"
