#!/usr/bin/env bash
# The README's tables of options, keywords and keys are what --help says.
# usage: docs.sh <dayglobe> <data-dir>
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/docs.sh --check "$1" && echo "docs: ok"
