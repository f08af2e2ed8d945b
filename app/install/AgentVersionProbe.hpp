#pragma once
// Which agent the user has and which version it says it is ("claude --version"), for the hook
// entries the app may write: an agent shown an event name it doesn't know warns at every start.
// The agent is the first executable "claude" on the search path, then where its installers put
// it (~/.local/bin/claude, ~/.claude/local/claude). Asking runs the user's program, which may
// hang: `ask` waits a bounded time and blocks its thread, so it is for a worker thread.
#include <chrono>
#include <optional>
#include <string>

#include "kit/engine/AgentVersion.hpp"

namespace quorvel {

class AgentVersionProbe {
public:
    /// What asking found.
    struct Answer {
        enum class Kind {
            noAgent,   ///< no agent program anywhere it is looked for
            version,   ///< the agent named its version
            noVersion  ///< the agent gave no version: it failed, hung, or said something else
        };
        Kind kind = Kind::noAgent;
        std::optional<std::string> agent;     ///< the program asked; absent with no agent
        std::optional<AgentVersion> version;  ///< version only
        std::string detail;                   ///< noVersion only: what went wrong, for the log

        bool operator==(const Answer&) const = default;
    };

    /// The longest the agent is given to answer: a program that starts a runtime may be slow on
    /// a busy computer, and a hung one holds only the worker thread until then.
    static constexpr std::chrono::milliseconds answerTime{10'000};

    /// `home` is the user's home; `searchPath` the value of PATH (absent when unset).
    AgentVersionProbe(std::string home, std::optional<std::string> searchPath,
                      std::chrono::milliseconds timeout = answerTime);

    /// This process's PATH, where the app looks for the agent; absent when unset.
    static std::optional<std::string> processSearchPath();

    /// The agent program's path, without running it; absent when there is none.
    std::optional<std::string> findAgent() const;
    /// Finds the agent and asks it its version.
    Answer ask() const;

    /// A log line for `answer`: "Agent /p/claude 2.1.346", "No agent found", ...
    static std::string describe(const Answer& answer);

private:
    std::string home_;
    std::optional<std::string> searchPath_;
    std::chrono::milliseconds timeout_;
};

}  // namespace quorvel
