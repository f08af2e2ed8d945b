/*
 * Builders for HookEvent values and lookups shared by the state machine tests. event sets the
 * name, session, time and a fixed cwd, and every other builder starts from it and fills only the
 * fields its own hook carries. The lookups let tests read a session by id and turn plain seconds
 * into an Instant.
 */
#pragma once
// Hook events as the agent sends them, made in one line each for the state machine's tests:
// times are Unix seconds, the session is "s1" unless named.
#include <cstdint>
#include <optional>
#include <string>

#include "kit/engine/StateMachine.hpp"

namespace quorvel::testing {

inline constexpr double t0 = 1700000000;

inline HookEvent event(std::string name, double at, std::string session = "s1") {
    HookEvent result = HookEvent::make(std::move(name), std::move(session), at);
    // Every event gets this cwd, so alerts and finished rows in the tests name the project "app".
    result.cwd = "/Users/me/app";
    return result;
}

inline HookEvent prompt(double at, std::string firstLine = "fix the build", std::string session = "s1") {
    HookEvent result = event("UserPromptSubmit", at, std::move(session));
    result.promptFirstLine = std::move(firstLine);
    // Set false explicitly; a UserPromptSubmit marked as a task notification keeps the earlier run
    // title instead of naming a new one.
    result.isTaskNotification = false;
    return result;
}

inline HookEvent stop(double at, std::optional<std::int64_t> backgroundTasks = std::nullopt,
                      std::string session = "s1") {
    HookEvent result = event("Stop", at, std::move(session));
    // nullopt means no count was reported; a count above zero holds the Stop while tasks run.
    result.backgroundTaskCount = backgroundTasks;
    return result;
}

inline HookEvent bash(std::string name, double at, std::optional<std::int64_t> durationMs,
                      std::string command = "make") {
    HookEvent result = event(std::move(name), at);
    result.toolName = "Bash";
    result.command = std::move(command);
    result.durationMs = durationMs;
    return result;
}

inline HookEvent bashFailure(double at, std::string error = "Exit code 2\nmake: *** [all] Error 2\n") {
    // Fixed 1500 ms; the tests expect the exit code 2 and the last non-empty line of the default
    // error to be read out of it.
    HookEvent result = bash("PostToolUseFailure", at, 1500);
    result.error = std::move(error);
    return result;
}

inline HookEvent notification(double at, std::optional<std::string> type,
                              std::optional<std::string> message = std::nullopt) {
    HookEvent result = event("Notification", at);
    result.notificationType = std::move(type);
    result.message = std::move(message);
    return result;
}

// Uses at, so a missing id throws std::out_of_range rather than creating a session.
inline const Session& session(const StateMachine& machine, const std::string& id = "s1") {
    return machine.sessions.at(id);
}

inline Instant at(double seconds) { return Instant::fromUnixSeconds(seconds); }

}  // namespace quorvel::testing
