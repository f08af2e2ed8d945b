/*
 * Returns the path of this process's executable from the /proc/self/exe link, or empty when
 * readlink fails; a result that fills the buffer may be cut short, so the buffer doubles from
 * PATH_MAX and the read repeats.
 */
#include "platform/processes/ExecutablePath.hpp"

#include <unistd.h>
#include <climits>
#include <vector>

namespace quorvel::files {

std::string executablePath() {
    std::vector<char> buffer(PATH_MAX);
    while (true) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);  // possibly cut short: try again with more room
    }
}

}  // namespace quorvel::files
