#pragma once
// The version the agent gives of itself ("2.1.346 (Claude Code)"): what decides which hook
// events it may be told to send, since an agent given an event name it doesn't know warns the
// user at every start. Compared as numbers, part by part; a pre-release ("2.1.337-beta.1")
// comes before its release.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

struct AgentVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;
    /// False for a pre-release of major.minor.patch.
    bool released = true;

    constexpr AgentVersion() = default;
    constexpr AgentVersion(std::int64_t major, std::int64_t minor, std::int64_t patch, bool released = true)
        : major(major), minor(minor), patch(patch), released(released) {}

    /// The first "major.minor.patch" in `text` (a leading "v" allowed) that stands as a word of
    /// its own, so "claude 2.1.346 (Claude Code)" and "v2.1.346\n" read; absent when there is
    /// none, or a part is too long to be a version.
    static std::optional<AgentVersion> parse(std::string_view text);

    /// "2.1.346", with "-pre" for a pre-release.
    std::string text() const;

    constexpr auto operator<=>(const AgentVersion&) const = default;
};

}  // namespace quorvel
