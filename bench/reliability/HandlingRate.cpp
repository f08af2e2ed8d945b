/*
 * Measures throughput and app CPU on one app. Four threads share an atomic counter to claim prompt
 * indices, retrying each post until accepted. After all join, a failed-command marker is posted,
 * and the finished list is polled until the marker is at its front.
 */
#include "bench/reliability/HandlingRate.hpp"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "bench/BenchApp.hpp"
#include "bench/reliability/FinishedCommands.hpp"
#include "tests/support/RuntimeFolder.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel::bench {

RateResult handlingRate(const std::string& program, int sessions, int events) {
    const testing::TemporaryFolder home;
    const testing::RuntimeFolder runtime;
    App app(program, home.path(), runtime.path());
    const double cpuBefore = app.cpuSeconds();
    const auto started = SteadyClock::now();
    std::atomic<int> next = 0;
    std::vector<std::thread> clients;
    for (int client = 0; client < 4; ++client) {
        clients.emplace_back([&] {
            // Each post-increment hands one index to exactly one thread. A thread stops once the
            // counter reaches `events`.
            for (int index = next++; index < events; index = next++) {
                // Sessions repeat cyclically, e.g. with 10 sessions index 23 posts to "session-3".
                const std::string body = event("UserPromptSubmit", "session-" + std::to_string(index % sessions),
                                               "prompt " + std::to_string(index));
                // Past the queue's bound the app answers 503: the helper would spool; here the
                // client tries again a moment later.
                while (!accepted(app.endpoint(), body)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    for (std::thread& client : clients) client.join();
    const int marker = 987654;
    // The marker goes in only after every prompt was accepted. Its arrival at the head of the list
    // is what ends the timing.
    while (!accepted(app.endpoint(), failedCommand(marker, double(std::time(nullptr))))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // This loop has no timeout.
    while (true) {
        const std::vector<int> kept = finishedCommands(app.appSupport());
        if (!kept.empty() && kept.front() == marker) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    RateResult result;
    result.sessions = sessions;
    result.events = events;
    // The elapsed time includes the marker's wait, e.g. 20000 events in 4000 ms gives 5000 per
    // second.
    result.eventsPerSecond = events / (millisecondsSince(started) / 1000.0);
    // For example, 2.5 CPU seconds over 20000 events gives 0.125 s per thousand.
    result.cpuPerThousand = (app.cpuSeconds() - cpuBefore) * 1000.0 / events;
    return result;
}

}  // namespace quorvel::bench
