#!/bin/sh
# Runs a test command on an Xvfb display of its own, numbered by Xvfb itself (-displayfd), so
# displays started at the same moment never race for a number; the server ends with it.
#
#   with-own-display.sh WIDTHxHEIGHTxDEPTH command [arguments...]
set -u
screen=$1
shift
folder=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-display.XXXXXX") || exit 1
mkfifo "$folder/number"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$screen" 3>"$folder/number" >/dev/null 2>&1 &
server=$!
read -r number <"$folder/number"
rm -rf "$folder"
if [ -z "${number:-}" ]; then
    echo "with-own-display.sh: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
