#!/bin/sh
# Runs a test command with a window manager (openbox, EWMH) on the display in DISPLAY, which
# frames, places, stacks and focuses windows as a desktop does; the manager ends with it.
# The command starts only once the manager has taken the screen: on a busy machine a window
# mapped before that is never framed, and a test would see a window no desktop shows.
#
#   with-window-manager.sh command [arguments...]
set -u
ready=$(mktemp -u "${TMPDIR:-/tmp}/quorvel-wm-ready.XXXXXX")
openbox --startup "touch $ready" >/dev/null 2>&1 &
manager=$!
waited=0
while [ ! -e "$ready" ] && [ "$waited" -lt 600 ] && kill -0 "$manager" 2>/dev/null; do
    sleep 0.05
    waited=$((waited + 1))
done
rm -f "$ready"
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit $status
