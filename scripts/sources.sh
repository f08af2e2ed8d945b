#!/usr/bin/env bash
# Prints the C++ files the house formats and checks, one a line, from the tree's root: what git
# knows (committed, staged, or new and not ignored) under the source folders; every such file
# there when the tree is no git checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(app kit hook platform tests bench packaging)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files --cached --others --exclude-standard -- "${folders[@]}"
else
  find "${folders[@]}" -type f 2>/dev/null || true
fi | while IFS= read -r file; do
  case "$file" in *.cpp | *.hpp | *.h | *.cc) if [ -f "$file" ]; then printf '%s\n' "$file"; fi ;; esac
done
