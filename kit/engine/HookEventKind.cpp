/*
 * Maps hook event kinds to the agent's names and back by a linear scan of hookEventKindTable; a
 * miss gives an empty name or `other`.
 */
#include "kit/engine/HookEventKind.hpp"

namespace quorvel {

std::string_view agentNameOf(HookEventKind kind) {
    for (const HookEventKindEntry& entry : hookEventKindTable) {
        if (entry.kind == kind) return entry.agentName;
    }
    return {};
}

HookEventKind hookEventKindNamed(std::string_view name) {
    for (const HookEventKindEntry& entry : hookEventKindTable) {
        if (entry.agentName == name) return entry.kind;
    }
    return HookEventKind::other;
}

}  // namespace quorvel
