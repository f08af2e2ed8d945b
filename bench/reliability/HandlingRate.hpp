#pragma once
// How fast the app handles events, and at what CPU, as its session table grows.
#include <string>

namespace quorvel::bench {

struct RateResult {
    int sessions = 0;
    int events = 0;
    double eventsPerSecond = 0;
    double cpuPerThousand = 0;
};

/// `events` prompts spread over `sessions` sessions from four clients, then a marker (a failed
/// command): the rate is events handled per second until the marker is in the list, the CPU
/// the app's own over that time.
RateResult handlingRate(const std::string& program, int sessions, int events);

}  // namespace quorvel::bench
