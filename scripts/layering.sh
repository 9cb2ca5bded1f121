#!/usr/bin/env bash
# Checks that the includes under src/ point one way, bottom to top:
#   platform -> time, graphics -> config -> map -> places -> driver -> main.cpp
# A file may include headers of its own folder and of the layers below it;
# time and graphics stand side by side and do not include each other, and
# nothing below driver/ includes a header of driver/ (each layer owns the
# state it reads or is given it). Outside platform/ only the C++ standard
# library's headers and the pure computation libraries named in `libraries`
# are included: no system, SDL, terminal, image or tz headers. There are no
# exceptions.
# Prints every offending include and fails; docs/ARCHITECTURE.md explains why.
# usage: scripts/layering.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Rank of each layer; a file may include a folder of lower rank or its own.
declare -A rank=([platform]=0 [time]=1 [graphics]=1 [config]=2 [map]=3 [places]=4 [driver]=5 [main]=6)

# Libraries that only compute (no machine access) and so serve any layer.
libraries=("erfa.h" "erfam.h")

bad=0
report() {  # report <file> <line> <include> <why>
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

if ((bad)); then
  echo "layering: includes point the wrong way (see docs/ARCHITECTURE.md)"
  exit 1
fi
echo "layering: includes point one way"
