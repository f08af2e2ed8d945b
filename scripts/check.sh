#!/usr/bin/env bash
# The house's static checks in one command, run before the tests (.ci/run) and by anyone before
# a commit. Each stops at the first breach and says what to do:
#   - the format: every C++ file as clang-format 14 and the root's .clang-format leave it
#     (scripts/format.sh formats the tree);
#   - the layers: every #include "..." as scripts/layers.txt allows, no Qt where the helper
#     links, no two units including each other, asio included through app/intake/Asio.hpp.
#
# `check.sh --sanitize` builds the tree with the address and undefined-behaviour sanitizers
# into build-sanitize/ (a build of its own; the first one takes a while) and runs its tests
# there; extra arguments go to CTest (e.g. -R PayloadSieve).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--sanitize" ]; then
  shift
  exec bash scripts/sanitize.sh "$@"
fi

fail() { echo "check: $*" >&2; exit 1; }

command -v clang-format >/dev/null || fail "clang-format is missing: apt-get install clang-format"
version=$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
[ "$version" = 14 ] || fail "clang-format $version formats differently from the house's, which is clang-format 14 (Debian 12)"
command -v python3 >/dev/null || fail "python3 is missing: apt-get install python3"

files=$(mktemp)
report=$(mktemp)
trap 'rm -f "$files" "$report"' EXIT
bash scripts/sources.sh >"$files"

# Includes first: they take a second, and a breach there says more than a format slip.
python3 scripts/check-includes.py scripts/layers.txt <"$files"

if ! xargs -r -d '\n' -P "$(nproc)" -n 40 clang-format --dry-run -Werror --ferror-limit=1 --style=file \
    <"$files" 2>"$report" >/dev/null; then
  first=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: error' "$report" | sort -t: -k1,1 -k2,2n | head -n1)
  [ -n "$first" ] || first=$(head -n1 "$report")
  where=${first%%: error*}
  fail "${where%:*} is not formatted the house's way: run bash scripts/format.sh (or clang-format -i on the file) and look at the change"
fi
