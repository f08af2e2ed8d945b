#pragma once
// The hook events the session engine tells apart, by the agent's names for them, with how the
// helper is registered for each in the agent's settings. Every other name (tool-start events,
// names of a newer agent) is `other`: it is carried through under its own name and only
// refreshes its session.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/engine/AgentVersion.hpp"

namespace quorvel {

enum class HookEventKind {
    sessionStart,
    userPromptSubmit,
    stop,
    stopFailure,
    notification,
    postToolUse,
    postToolUseFailure,
    sessionEnd,
    interrupt,
    other,
};

/// One kind with a name of its own, and its registration in the agent's settings.
struct HookEventKindEntry {
    HookEventKind kind = HookEventKind::other;
    /// The agent's name ("UserPromptSubmit", …).
    std::string_view agentName;
    /// Whether the helper is registered for it.
    bool installed = true;
    /// The registration group's matcher; empty for none (every occurrence).
    std::string_view matcher;
    /// Seconds the agent waits for the helper, for an event it must wait for; 0 for the rest,
    /// which run asynchronously, so the agent never waits on us.
    std::int64_t timeout = 0;
    /// The oldest agent that knows the event; an older one shows a settings warning at every
    /// start when its settings name it. The zero version: every agent.
    AgentVersion since;
};

/// Every kind but `other`, in the order new event arrays are added to the agent's settings.
inline constexpr std::array<HookEventKindEntry, 9> hookEventKindTable{{
    // kind, the agent's name, installed, matcher, timeout, the oldest agent that knows it
    {HookEventKind::sessionStart, "SessionStart", true, "", 0, AgentVersion()},
    {HookEventKind::userPromptSubmit, "UserPromptSubmit", true, "", 0, AgentVersion()},
    {HookEventKind::stop, "Stop", true, "", 0, AgentVersion()},
    {HookEventKind::stopFailure, "StopFailure", true, "", 0, AgentVersion()},
    {HookEventKind::notification, "Notification", true,
     "permission_prompt|elicitation_dialog|elicitation_url_dialog|agent_needs_input|idle_prompt", 0, AgentVersion()},
    // Every tool: a dialog approved for any tool ends with that tool's PostToolUse.
    {HookEventKind::postToolUse, "PostToolUse", true, "*", 0, AgentVersion()},
    // Only a shell command's failure is the user's business.
    {HookEventKind::postToolUseFailure, "PostToolUseFailure", true, "Bash", 0, AgentVersion()},
    // The agent's last word before it quits: it waits, briefly, so the event isn't lost.
    {HookEventKind::sessionEnd, "SessionEnd", true, "", 2, AgentVersion()},
    // The user pressed Escape or denied a dialog; older agents report nothing then.
    {HookEventKind::interrupt, "Interrupt", true, "", 0, AgentVersion(2, 1, 337)},
}};

/// Every kind with a name of its own, i.e. all but `other`.
inline constexpr std::array<HookEventKind, hookEventKindTable.size()> namedHookEventKinds = [] {
    std::array<HookEventKind, hookEventKindTable.size()> kinds{};
    for (std::size_t index = 0; index < kinds.size(); ++index) kinds[index] = hookEventKindTable[index].kind;
    return kinds;
}();

/// The agent's name of the kind ("UserPromptSubmit", …); empty for `other`.
std::string_view agentNameOf(HookEventKind kind);
/// The kind the agent's name stands for, compared exactly (case-sensitive); `other` for any
/// name not listed.
HookEventKind hookEventKindNamed(std::string_view name);

}  // namespace quorvel
