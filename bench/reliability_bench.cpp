// Measures what the app loses when it is ended, what idle connections cost it, what an event
// costs it as the session table grows, and what the network and a missing iCloud cost it: the
// events lost and the time to exit when SIGTERM comes with a backlog of accepted events or in
// the middle of a long spool drain, the events lost when the app is killed (SIGKILL) in the
// middle of draining a full spool folder, the resident memory per idle loopback connection,
// the handling rate and CPU per 1,000 events spread over 10, 10,000 and 20,000 sessions, how long
// SIGTERM takes while a push waits on a relay that never answers, and how many lines the app
// logs in its first minute without iCloud. Starts the app binary with a throw-away home and
// runtime folder each time; needs a session bus with an unlocked keyring
// (bench/reliability.sh provides both). Prints one table.
//
//   reliability_bench <quorvel> [backlog events (3000)] [spool files (5000)] [idle connections (3000)]
//                     [events per session count (20000)] [seconds of logging (60)] ["rates"]
//
// With "rates" last, only the handling rates are measured: over 10 sessions, over 10,000
// sessions that all have a run in progress (the session table grows past its 1,000 for them),
// and over 20,000 sessions (the table at its hard bound).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/reliability/DeadNetwork.hpp"
#include "bench/reliability/EndingTheApp.hpp"
#include "bench/reliability/HandlingRate.hpp"
#include "bench/reliability/IdleConnections.hpp"
#include "bench/reliability/LogVolume.hpp"

using namespace quorvel::bench;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: reliability_bench <quorvel> [backlog events] [spool files] [idle connections]\n");
        return 2;
    }
    const std::string program = argv[1];
    const int backlog = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3000;
    const int spooled = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5000;
    const int idle = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3000;
    const int rateEvents = argc > 5 ? std::max(1, std::atoi(argv[5])) : 20000;
    const int logSeconds = argc > 6 ? std::max(1, std::atoi(argv[6])) : 60;
    const bool onlyRates = argc > 7 && std::string(argv[7]) == "rates";

    const RateResult few = handlingRate(program, 10, rateEvents);
    const RateResult live = handlingRate(program, 10000, rateEvents);
    const RateResult many = handlingRate(program, 20000, rateEvents);
    if (onlyRates) {
        std::printf("| measure | value |\n|---|---|\n");
        for (const RateResult& rate : {few, live, many}) {
            std::printf("| %d prompts over %d sessions: handled per second, CPU per 1,000 events | %.0f, %.2f s |\n",
                        rate.events, rate.sessions, rate.eventsPerSecond, rate.cpuPerThousand);
        }
        return 0;
    }

    const TermResult term = terminateWithBacklog(program, backlog);
    const DrainTermResult drainTerm = terminateDuringDrain(program, spooled);
    const KillResult killed = killDuringDrain(program, spooled);
    const IdleResult connections = idleConnections(program, idle);
    const DeadNetworkResult deadNetwork = quitUnderDeadNetwork(program);
    const LogVolume logged = logVolume(program, logSeconds);

    std::printf("| measure | value |\n|---|---|\n");
    std::printf("| SIGTERM after %d accepted events, then a restart: events lost or out of order | %d |\n",
                term.accepted, term.lost);
    std::printf("| SIGTERM with that backlog: exit status, time to exit | %s, %.2f s |\n",
                term.exitStatus ? std::to_string(*term.exitStatus).c_str() : "killed", term.exitMilliseconds / 1000);
    std::printf(
        "| SIGTERM during a drain of %d spool files: exit status, time to exit, files left | %s, %.2f s, %d |\n",
        spooled, drainTerm.exitStatus ? std::to_string(*drainTerm.exitStatus).c_str() : "killed",
        drainTerm.exitMilliseconds / 1000, drainTerm.left);
    std::printf("| that drain finished by a restart: events lost or out of order | %d |\n", drainTerm.lostAfterRestart);
    std::printf("| SIGKILL during a drain of %d spool files: handled / still spooled / lost | %d / %d / %d |\n",
                spooled, killed.handled, killed.left, killed.lost);
    std::printf("| %d idle connections: resident memory per connection | %.0f bytes |\n", connections.connections,
                connections.bytesPerConnection);
    std::printf("| %d idle connections: held open (each newcomer beyond them closed the one quiet longest) | %d |\n",
                connections.connections, connections.keptOpen);
    for (const RateResult& rate : {few, live, many}) {
        std::printf("| %d prompts over %d sessions: handled per second, CPU per 1,000 events | %.0f, %.2f s |\n",
                    rate.events, rate.sessions, rate.eventsPerSecond, rate.cpuPerThousand);
    }
    if (deadNetwork.measured) {
        std::printf(
            "| SIGTERM with a push waiting on a relay that never answers: exit status, time to exit | %s, "
            "%.2f s |\n",
            deadNetwork.exitStatus ? std::to_string(*deadNetwork.exitStatus).c_str() : "killed",
            deadNetwork.exitMilliseconds / 1000);
    } else {
        std::printf("| SIGTERM with a push waiting on a relay that never answers | not measured (no keyring) |\n");
    }
    std::printf("| first %d s without iCloud: log lines about iCloud / in all | %d / %d |\n", logSeconds,
                logged.iCloudLines, logged.lines);
    return 0;
}
