#!/bin/sh
# Runs a test command with a PulseAudio server of its own (a null sink named "quiet", no card)
# in the caller's home and runtime folder (a throw-away one, from hermetic.sh); the server ends
# with it. Exits 77 (skipped) where PulseAudio isn't installed.
#
#   with-sound-server.sh command [arguments...]
set -u
command -v pulseaudio >/dev/null && command -v pactl >/dev/null || { echo "needs pulseaudio and pactl"; exit 77; }
unset PULSE_SERVER
pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=no -n --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=quiet" >"$HOME/pulseaudio.log" 2>&1 &
server=$!
tries=0
until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
        cat "$HOME/pulseaudio.log"
        kill $server
        exit 1
    fi
    sleep 0.1
done
"$@"
status=$?
kill $server
wait $server
exit $status
