#pragma once
// How long the app takes to quit while a push waits on the network. Needs a session bus with
// an unlocked keyring, where the relay's key is stored for the time of the measure.
#include <optional>
#include <string>

namespace quorvel::bench {

struct DeadNetworkResult {
    bool measured = false;
    std::optional<int> exitStatus;
    double exitMilliseconds = 0;
};

/// SIGTERM while one done alert waits on a relay that took the connection and never answers.
DeadNetworkResult quitUnderDeadNetwork(const std::string& program);

}  // namespace quorvel::bench
