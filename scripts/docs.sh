#!/usr/bin/env bash
# The README's tables of options, keyword parameters and keys are made from
# `dayglobe --help`, the one source that the man page is made from too.
# usage: scripts/docs.sh [--check] [build/dayglobe]
#   writes the tables into README.md between their markers; with --check,
#   only fails (exit 1) when README.md is not what --help gives.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [[ ${1:-} == --check ]]; then check=1; shift; fi
dayglobe=${1:-build/dayglobe}

# One Markdown table per --help section: "  NAME<pad>MEANING" rows, a row
# whose name column is blank continues the meaning above it. Options and
# keys are written in code spans; keywords one span a word.
tables() {
  "$dayglobe" --help | awk '
    function flush() { if (name != "") print "| " name " | " meaning " |"; name = "" }
    function spans(text, each,   n, i, w, out) {
      if (!each) return "`" text "`"
      n = split(text, w, " "); out = ""
      for (i = 1; i <= n; i++) out = out (i > 1 ? " " : "") "`" w[i] "`"
      return out
    }
    /^Options:/                { flush(); section = "options"; print "<!-- begin " section " -->"; print "| Option | Meaning |"; print "|---|---|"; next }
    /^Keyword parameters/      { flush(); print "<!-- end " section " -->"; section = "keywords"; print "<!-- begin " section " -->"; print "| Keywords | Effect |"; print "|---|---|"; next }
    /^Keys while running/      { flush(); print "<!-- end " section " -->"; section = "keys"; print "<!-- begin " section " -->"; print "| Keys | Effect |"; print "|---|---|"; next }
    section == "" || /^$/      { next }
    {
      left = substr($0, 3, 32); right = substr($0, 36)
      sub(/ +$/, "", left); sub(/^ +/, "", right)
      if (left == "") { meaning = meaning " " right; next }
      flush(); name = spans(left, section == "keywords"); meaning = right
    }
    END { flush(); print "<!-- end " section " -->" }'
}

generated=$(mktemp)
trap 'rm -f "$generated" "$generated.readme"' EXIT
tables >"$generated"
# Each "<!-- begin X -->" ... "<!-- end X -->" block of the README is replaced
# by the block of the same name.
awk -v blocks="$generated" '
  BEGIN {
    while ((getline line < blocks) > 0) {
      if (line ~ /^<!-- begin /) { key = line; sub(/^<!-- begin /, "", key); sub(/ -->$/, "", key); text[key] = "" }
      text[key] = text[key] line "\n"
    }
  }
  /^<!-- begin / { key = $0; sub(/^<!-- begin /, "", key); sub(/ -->$/, "", key)
                   if (!(key in text)) { print "docs: README block " key " is not in --help" > "/dev/stderr"; exit 2 }
                   printf "%s", text[key]; skipping = 1; next }
  /^<!-- end /   { skipping = 0; next }
  !skipping' README.md >"$generated.readme"
for key in options keywords keys; do
  grep -q "^<!-- begin $key -->" README.md || { echo "docs: README.md lacks the $key block" >&2; exit 1; }
done
if ((check)); then
  if ! diff -u README.md "$generated.readme"; then
    echo "docs: README.md differs from dayglobe --help; run scripts/docs.sh to bring it up to date" >&2
    exit 1
  fi
else
  cp "$generated.readme" README.md
fi
