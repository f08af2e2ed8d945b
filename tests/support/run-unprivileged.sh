#!/bin/sh
# run-unprivileged.sh <gtest filter> <test program>...
# Runs each program's cases that match the filter as "nobody" when started as root (as the
# caller itself otherwise), and says how many ran. A program with no such case is passed over.
# Exits 77 (skipped) when root can't become "nobody" or "nobody" can't reach the programs.
filter=$1
shift
run() { "$@"; }
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || exit 77
  run() { setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp TMPDIR=/tmp "$@"; }
fi
status=0
cases=0
for program in "$@"; do
  run test -x "$program" || exit 77
  # gtest lists each case indented under its suite.
  found=$(run "$program" --gtest_list_tests "--gtest_filter=$filter" | grep -c '^  ')
  [ "$found" -gt 0 ] || continue
  cases=$((cases + found))
  run "$program" "--gtest_filter=$filter" || status=1
done
echo "run-unprivileged: $cases case(s) of \"$filter\" as $(run id -un)"
exit $status
