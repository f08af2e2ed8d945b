#!/usr/bin/env bash
# Measures how long a done banner takes: from the helper's start for a Stop to the app's
# banner call on a notification service of the bench's own (tests/support/NotificationStandIn.cpp
# on a private session bus), median of the runs, side by side with a hook script that runs
# `notify-send` for the same Stop, with this build again on a slow disk (each flush 50 ms
# slower, by the tests' fault-injection library preloaded into it: a busy hard disk, a network
# home), and with any other app builds named (an older one, say), the runs of every row
# interleaved. Each app runs headless in a throw-away home of its own;
# every Stop ends a run begun by a prompt a moment before. Builds into $QUORVEL_BUILD_DIR
# (default build).
#   bench/alert-latency.sh [runs (50)] [--app <binary>]...
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench-setup.sh
runs=50
apps=()
while [ $# -gt 0 ]; do
  case "$1" in
    --app) apps+=("$2"); shift 2 ;;
    *) runs=$1; shift ;;
  esac
done
bench_build quorvel quorvel-hook notification_stand_in quorvel_fault_injection
apps=("$(pwd)/$build/bin/quorvel" "${apps[@]}")
export BENCH_RUNS=$runs BENCH_HOOK="$(pwd)/$build/bin/quorvel-hook" \
  BENCH_STAND_IN="$(pwd)/$build/bin/tests/notification_stand_in" \
  BENCH_SLOW_DISK="$(pwd)/$build/lib/tests/libquorvel_fault_injection.so"
in_throwaway_home env QT_QPA_PLATFORM=offscreen QUORVEL_LOG_STDERR=0 dbus-run-session -- python3 - "${apps[@]}" <<'EOF'
import json, os, statistics, subprocess, sys, tempfile, time

runs = int(os.environ["BENCH_RUNS"])
hook = os.environ["BENCH_HOOK"]
work = tempfile.mkdtemp(dir=os.environ["HOME"])
banners = os.path.join(work, "banners.txt")
stand_in = subprocess.Popen([os.environ["BENCH_STAND_IN"], banners])
while not os.path.exists(banners):
    time.sleep(0.01)

def lines():
    with open(banners) as f:
        return [line for line in f.read().splitlines() if " close #" not in line]

def wait_for_banner(seen, limit=10.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        now = lines()
        if len(now) > seen:
            return int(now[seen].split(" ", 1)[0])
        time.sleep(0.0005)
    raise SystemExit("no banner within %s s" % limit)

def payload(event, session, prompt=None):
    made = {"hook_event_name": event, "session_id": session, "cwd": "/work/site"}
    if prompt:
        made["prompt"] = prompt
    return json.dumps(made).encode()

class App:
    def __init__(self, binary, index, slow_disk=False):
        self.name = binary + (" (each flush 50 ms slower)" if slow_disk else "")
        self.home = os.path.join(work, "home-%d" % index)
        os.makedirs(os.path.join(self.home, "runtime"), mode=0o700)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.home + "/config",
                        XDG_DATA_HOME=self.home + "/share", XDG_CACHE_HOME=self.home + "/cache",
                        XDG_RUNTIME_DIR=self.home + "/runtime", QUORVEL_APP="/bin/true")
        app_env = dict(self.env)
        if slow_disk:
            app_env.update(LD_PRELOAD=os.environ["BENCH_SLOW_DISK"], QUORVEL_FAULT_ROOT=self.home,
                           QUORVEL_FAULT_FSYNC_DELAY_MS="50")
        self.process = subprocess.Popen([binary], env=app_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        endpoint = os.path.join(self.home, "Library/Application Support/Quorvel/endpoint.json")
        while not os.path.exists(endpoint):
            time.sleep(0.05)
        time.sleep(1.0)
        self.times = []

    def helper(self, data):
        subprocess.run([hook], input=data, env=self.env, check=False)

    def measure(self, index):
        session = "latency-%d" % index
        self.helper(payload("UserPromptSubmit", session, "run %d" % index))
        time.sleep(0.05)
        seen = len(lines())
        start = time.monotonic_ns()
        self.helper(payload("Stop", session))
        self.times.append((wait_for_banner(seen) - start) / 1e6)

class Script:
    name = "hook script running notify-send"
    def __init__(self):
        self.script = os.path.join(work, "notify.sh")
        with open(self.script, "w") as f:
            f.write('#!/bin/sh\ncat >/dev/null\nexec notify-send "Done" "run finished"\n')
        os.chmod(self.script, 0o755)
        self.times = []

    def measure(self, index):
        time.sleep(0.05)
        seen = len(lines())
        start = time.monotonic_ns()
        subprocess.run([self.script], input=payload("Stop", "script"), check=False)
        self.times.append((wait_for_banner(seen) - start) / 1e6)

apps = sys.argv[1:]
rows = [Script(), App(apps[0], 0), App(apps[0], len(apps), slow_disk=True)] + \
    [App(binary, index) for index, binary in enumerate(apps) if index > 0]
for index in range(runs):
    for row in rows:
        row.measure(index)
for row in rows[1:]:
    row.process.terminate()
    row.process.wait()
stand_in.terminate()
floor = statistics.median(rows[0].times)
print("%d Stops each, median and p90 from the start of the hook to the banner call:" % runs)
for row in rows:
    ordered = sorted(row.times)
    print("  %-60s %7.2f ms  %7.2f ms  %.2fx" % (row.name, statistics.median(ordered),
          ordered[int(0.9 * (len(ordered) - 1))], statistics.median(ordered) / floor))
EOF
