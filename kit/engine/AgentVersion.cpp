#include "kit/engine/AgentVersion.hpp"

#include <array>

namespace quorvel {
namespace {

constexpr std::size_t longestPart = 9;  // keeps every part far inside 64 bits

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordCharacter(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

/// The version starting at `start`, and where it ends; absent when none starts there.
std::optional<AgentVersion> versionAt(std::string_view text, std::size_t start, std::size_t& end) {
    std::array<std::int64_t, 3> parts{};
    std::size_t at = start;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        const std::size_t first = at;
        while (at < text.size() && isDigit(text[at])) {
            // Refused before it could overflow: no release number is this long.
            if (at - first >= longestPart) return std::nullopt;
            parts[index] = parts[index] * 10 + (text[at++] - '0');
        }
        if (at == first) return std::nullopt;
    }
    // "2.1.346.7" or "2.1.346abc" is not this kind of version.
    if (at < text.size() &&
        (isWordCharacter(text[at]) || (text[at] == '.' && at + 1 < text.size() && isDigit(text[at + 1])))) {
        return std::nullopt;
    }
    const bool released = at >= text.size() || text[at] != '-';
    end = at;
    return AgentVersion(parts[0], parts[1], parts[2], released);
}

}  // namespace

std::optional<AgentVersion> AgentVersion::parse(std::string_view text) {
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (!isDigit(text[start])) continue;
        // Only at the start of a word ("v" may lead it): not the "3" of "x3.1.2" or of "1.2.3".
        std::size_t before = start;
        if (before > 0 && text[before - 1] == 'v') --before;
        if (before > 0 && (isWordCharacter(text[before - 1]) || text[before - 1] == '.')) continue;
        std::size_t end = start;
        if (auto version = versionAt(text, start, end)) return version;
    }
    return std::nullopt;
}

std::string AgentVersion::text() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + (released ? "" : "-pre");
}

}  // namespace quorvel
