#!/usr/bin/env bash
# Formats every C++ file of the tree in place with clang-format and the root's .clang-format
# (scripts/check.sh fails on any file this would change). Formatting twice changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is missing (apt-get install clang-format)" >&2; exit 1; }
bash scripts/sources.sh | xargs -r -d '\n' -P "$(nproc)" -n 40 clang-format -i --style=file
