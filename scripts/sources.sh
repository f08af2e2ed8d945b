#!/usr/bin/env bash
# Prints the C++ files the house formats and checks, one a line, from the tree's root: what git
# knows (committed, staged, or new and not ignored) under the source folders.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files --cached --others --exclude-standard -- app kit hook platform tests bench packaging |
  grep -E '\.(cpp|hpp|h|cc)$' |
  while IFS= read -r file; do [ -f "$file" ] && printf '%s\n' "$file"; done
