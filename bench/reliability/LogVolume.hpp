#pragma once
// How much the app logs when it is left alone.
#include <string>

namespace quorvel::bench {

struct LogVolume {
    int lines = 0;
    int iCloudLines = 0;
};

/// The lines an idle app logs in its first `seconds`, without iCloud (as on Linux).
LogVolume logVolume(const std::string& program, int seconds);

}  // namespace quorvel::bench
