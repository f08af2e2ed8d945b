#pragma once
// What idle loopback connections cost the app, and how many it holds open.
#include <string>

namespace quorvel::bench {

struct IdleResult {
    int connections = 0;
    int keptOpen = 0;
    double bytesPerConnection = 0;
};

/// `connections` loopback connections opened to the app and left quiet (the file limit raised
/// to allow them): the resident memory each costs and how many the app still holds.
IdleResult idleConnections(const std::string& program, int connections);

}  // namespace quorvel::bench
