/*
 * Raises the open-file limit, starts the app, and lets it settle. It then samples resident memory,
 * opens quiet loopback clients, and samples again. The difference is split per connection, and the
 * clients the server has not closed are counted.
 */
#include "bench/reliability/IdleConnections.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchApp.hpp"
#include "tests/support/LoopbackClient.hpp"
#include "tests/support/RuntimeFolder.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel::bench {

IdleResult idleConnections(const std::string& program, int connections) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // The soft limit becomes connections + 256, capped at the hard limit, e.g. 3000 gives 3256.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(connections) + 256);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const testing::TemporaryFolder home;
    const testing::RuntimeFolder runtime;
    App app(program, home.path(), runtime.path());
    // The pause lets start-up allocation finish before the baseline sample.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long before = app.residentKilobytes();
    std::vector<std::unique_ptr<testing::LoopbackClient>> clients;
    for (int index = 0; index < connections; ++index) {
        clients.push_back(std::make_unique<testing::LoopbackClient>(app.endpoint().port));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    IdleResult result;
    result.connections = connections;
    // The kilobyte growth is converted to bytes and divided, e.g. 6000 KB over 3000 connections
    // gives 2048 bytes.
    result.bytesPerConnection = double(app.residentKilobytes() - before) * 1024.0 / connections;
    for (const auto& client : clients) result.keptOpen += client->closedByServerNow() ? 0 : 1;
    return result;
}

}  // namespace quorvel::bench
