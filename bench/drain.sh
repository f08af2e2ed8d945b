#!/usr/bin/env bash
# Times the start-up drain of a large spool (old runs of four events, one tool each): start to
# serving, start to an empty spool, peak memory, for this build's app and every other app
# named after it (an earlier build's, say), the rounds interleaved, headless on a private
# session bus with throw-away homes. Builds into $QUORVEL_BUILD_DIR (default build).
#   bench/drain.sh [spool files (50000)] [rounds (2)] [other quorvel]...
# $QUORVEL_BEFORE, when set, names one more app to measure beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-setup.sh
bench_build quorvel quorvel-hook drain_bench
apps=("$(pwd)/$build/bin/quorvel")
files=${1:-50000}
rounds=${2:-2}
shift $(($# > 2 ? 2 : $#))
for app in "$@" ${QUORVEL_BEFORE:+"$QUORVEL_BEFORE"}; do apps+=("$(realpath "$app")"); done
echo "$(nproc) cores; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
in_throwaway_home env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen dbus-run-session -- \
  "$(pwd)/$build/bin/drain_bench" "$files" "$rounds" "${apps[@]}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
