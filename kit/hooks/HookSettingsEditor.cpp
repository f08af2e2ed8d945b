/*
 * Edits and inspects the agent's settings tree, a "hooks" object that maps event names to arrays
 * of groups, each group holding a "hooks" array of entries. isOwnEntry recognises the helper's
 * entries by their command path. strip and strippedGroup rebuild the tree without those entries,
 * dropping groups, events and "hooks" that held nothing else; uninstall is strip alone. install
 * strips first, then appends one group per spec from hooks(agent), built by makeGroup, so
 * installing twice never duplicates entries. firstOwnEntry and holdsOwnEntry scan the tree for the
 * queries, passing over shapes they don't expect, while the editing paths report a wrong shape as
 * an EditError.
 */
#include "kit/hooks/HookSettingsEditor.hpp"

#include "kit/engine/HookEventKind.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

namespace {

// Names of tree parts as they appear in EditError messages.
const std::string topLevelPath = "The top level";
const std::string hooksPath = "\"hooks\"";

std::string eventPath(std::string_view event) { return "\"hooks." + std::string(event) + "\""; }

/// Index of the first member named `key`, or members.size().
std::size_t firstMemberIndex(const std::vector<JSONMember>& members, std::string_view key) {
    std::size_t index = 0;
    while (index < members.size() && members[index].key != key) ++index;
    return index;
}

/// The first own entry met walking events, groups and entries in file order; shapes the
/// system does not own are passed over.
const JSONValue* firstOwnEntry(const JSONValue& root) {
    const JSONValue* hooks = root.member("hooks");
    if (!hooks || !hooks->isObject()) return nullptr;
    for (const auto& event : *hooks->members()) {
        const auto* groups = event.value.elements();
        if (!groups) continue;
        for (const auto& group : *groups) {
            const JSONValue* entries = group.member("hooks");
            if (!entries || !entries->isArray()) continue;
            for (const auto& entry : *entries->elements()) {
                if (HookSettingsEditor::isOwnEntry(entry)) return &entry;
            }
        }
    }
    return nullptr;
}

/// True when `groups` (an event's array) holds an own entry.
bool holdsOwnEntry(const JSONValue& groups) {
    if (!groups.isArray()) return false;
    for (const auto& group : *groups.elements()) {
        const JSONValue* entries = group.member("hooks");
        if (!entries || !entries->isArray()) continue;
        for (const auto& entry : *entries->elements()) {
            if (HookSettingsEditor::isOwnEntry(entry)) return true;
        }
    }
    return false;
}

/// A group of the file with the system's entries taken out of its "hooks" array. Absent when
/// the group held only those and goes; `changed` tells whether anything was taken out.
std::optional<JSONValue> strippedGroup(const JSONValue& group, bool& changed) {
    changed = false;
    const auto* members = group.members();
    if (!members) return group;
    const std::size_t hooksIndex = firstMemberIndex(*members, "hooks");
    if (hooksIndex == members->size()) return group;
    const auto* entries = (*members)[hooksIndex].value.elements();
    if (!entries) return group;

    std::vector<JSONValue> kept;
    for (const auto& entry : *entries) {
        if (!HookSettingsEditor::isOwnEntry(entry)) kept.push_back(entry);
    }
    // Nothing was removed, so the group is returned as it was.
    if (kept.size() == entries->size()) return group;
    changed = true;
    if (kept.empty()) return std::nullopt;
    std::vector<JSONMember> newMembers = *members;
    newMembers[hooksIndex].value = JSONValue::array(std::move(kept));
    return JSONValue::object(std::move(newMembers));
}

// The root must be an object, and a present "hooks" must be an object too, or an EditError names
// the part. A root without "hooks" is returned unchanged. Event values that aren't arrays are
// copied as they are.
Expected<JSONValue, HookSettingsEditor::EditError> strip(const JSONValue& root) {
    using EditError = HookSettingsEditor::EditError;
    const auto* rootMembers = root.members();
    if (!rootMembers) return unexpected(EditError::notAnObject(topLevelPath));
    const std::size_t hooksIndex = firstMemberIndex(*rootMembers, "hooks");
    if (hooksIndex == rootMembers->size()) return root;
    const auto* events = (*rootMembers)[hooksIndex].value.members();
    if (!events) return unexpected(EditError::notAnObject(hooksPath));

    std::vector<JSONMember> newEvents;
    for (const auto& event : *events) {
        const auto* groups = event.value.elements();
        if (!groups) {
            newEvents.push_back(event);
            continue;
        }
        std::vector<JSONValue> newGroups;
        bool anyChanged = false;
        for (const auto& group : *groups) {
            bool changed = false;
            auto kept = strippedGroup(group, changed);
            anyChanged = anyChanged || changed;
            if (kept) newGroups.push_back(std::move(*kept));
        }
        // An event is dropped only when stripping emptied it. An event that was already an empty
        // array keeps its place, because anyChanged stays false.
        if (anyChanged && newGroups.empty()) continue;  // the event held only our groups
        // rawKey carries over the key as written, so a key spelled with escapes keeps its
        // spelling.
        newEvents.emplace_back(event.key, JSONValue::array(std::move(newGroups)), event.rawKey);
    }

    std::vector<JSONMember> newRoot = *rootMembers;
    // "hooks" goes only when it had events and all of them were dropped; a "hooks" that was
    // already empty stays as an empty object.
    if (newEvents.empty() && !events->empty()) {
        newRoot.erase(newRoot.begin() + static_cast<std::ptrdiff_t>(hooksIndex));
    } else {
        newRoot[hooksIndex].value = JSONValue::object(std::move(newEvents));
    }
    return JSONValue::object(std::move(newRoot));
}

// The entry's members always come in this order: type, command, args, then either timeout or
// async. With a timeout of 10 the entry gets "timeout": 10 and no "async"; without a timeout it
// gets "async": true. "matcher" is written only when the spec has one.
JSONValue makeGroup(const HookSpec& spec, std::string_view helperPath, const std::vector<std::string>& arguments) {
    std::vector<JSONValue> argumentValues;
    for (const auto& argument : arguments) argumentValues.push_back(JSONValue::string(argument));

    std::vector<JSONMember> entry;
    entry.emplace_back("type", JSONValue::string("command"));
    entry.emplace_back("command", JSONValue::string(std::string(helperPath)));
    entry.emplace_back("args", JSONValue::array(std::move(argumentValues)));
    if (spec.timeout) {
        entry.emplace_back("timeout", JSONValue::number(std::to_string(*spec.timeout)));
    } else {
        entry.emplace_back("async", JSONValue::boolean(true));
    }

    std::vector<JSONMember> group;
    if (spec.matcher) group.emplace_back("matcher", JSONValue::string(*spec.matcher));
    group.emplace_back("hooks", JSONValue::array({JSONValue::object(std::move(entry))}));
    return JSONValue::object(std::move(group));
}

}  // namespace

std::string HookSettingsEditor::EditError::message() const {
    switch (kind) {
        case Kind::notAnObject: return path + " in settings.json isn't a JSON object, so Quorvel won't touch it.";
        case Kind::notAnArray: return path + " in settings.json isn't a list, so Quorvel won't touch it.";
    }
    // Reached only for a kind outside the enumerators, and then the message is just the path.
    return path;
}

// Specs follow the table's order and include only installed kinds. A default `since` marks a kind
// every agent knows, so it is always included. Any other kind needs a known agent whose version is
// at least `since`; with no agent, only the default kinds remain.
std::vector<HookSpec> HookSettingsEditor::hooks(const std::optional<AgentVersion>& agent) {
    std::vector<HookSpec> specs;
    for (const HookEventKindEntry& kind : hookEventKindTable) {
        if (!kind.installed) continue;
        const bool everyAgentKnowsIt = kind.since == AgentVersion();
        if (!everyAgentKnowsIt && !(agent && *agent >= kind.since)) continue;
        specs.push_back(HookSpec{std::string(kind.agentName),
                                 kind.matcher.empty() ? std::nullopt : std::optional<std::string>(kind.matcher),
                                 kind.timeout > 0 ? std::optional<std::int64_t>(kind.timeout) : std::nullopt});
    }
    return specs;
}

bool HookSettingsEditor::isOwnEntry(const JSONValue& entry) {
    const JSONValue* command = entry.member("command");
    if (!command) return false;
    const auto text = command->stringValue();
    if (!text) return false;
    // Only a whole path component counts, so a user's own "my-quorvel-hook" is never ours.
    const std::string trimmed = text::trimmingWhitespace(*text);
    const std::string suffix = "/" + std::string(helperName);
    return trimmed == helperName || (trimmed.size() >= suffix.size() &&
                                     trimmed.compare(trimmed.size() - suffix.size(), suffix.size(), suffix) == 0);
}

Expected<JSONValue, HookSettingsEditor::EditError> HookSettingsEditor::uninstall(const JSONValue& root) {
    return strip(root);
}

Expected<JSONValue, HookSettingsEditor::EditError> HookSettingsEditor::install(
    const JSONValue& root, std::string_view helperPath, const std::vector<std::string>& arguments,
    const std::optional<AgentVersion>& agent) {
    // Stripping first means the result holds exactly one fresh group per spec, whatever was
    // installed before. A shape error from strip is returned as is.
    auto stripped = strip(root);
    if (!stripped) return stripped;
    const auto* rootMembers = stripped->members();
    if (!rootMembers) return unexpected(EditError::notAnObject(topLevelPath));

    const std::size_t hooksIndex = firstMemberIndex(*rootMembers, "hooks");
    // This is checked on the stripped tree, so a "hooks" that strip removed counts as absent and
    // is added again at the end of the root.
    const bool hadHooks = hooksIndex < rootMembers->size();
    std::vector<JSONMember> events;
    if (hadHooks) {
        const auto* existing = (*rootMembers)[hooksIndex].value.members();
        if (!existing) return unexpected(EditError::notAnObject(hooksPath));
        events = *existing;
    }

    for (const auto& spec : hooks(agent)) {
        JSONValue group = makeGroup(spec, helperPath, arguments);
        // A new event is appended at the end of "hooks", in spec order. For an existing event, the
        // helper's group goes after the user's groups.
        const std::size_t eventIndex = firstMemberIndex(events, spec.event);
        if (eventIndex == events.size()) {
            events.emplace_back(spec.event, JSONValue::array({std::move(group)}));
            continue;
        }
        const auto* groups = events[eventIndex].value.elements();
        // One event holding a non-array fails the whole install, and no partial tree is returned.
        if (!groups) return unexpected(EditError::notAnArray(eventPath(spec.event)));
        std::vector<JSONValue> newGroups = *groups;
        newGroups.push_back(std::move(group));
        events[eventIndex].value = JSONValue::array(std::move(newGroups));
    }

    std::vector<JSONMember> newRoot = *rootMembers;
    if (hadHooks) {
        newRoot[hooksIndex].value = JSONValue::object(std::move(events));
    } else {
        newRoot.emplace_back("hooks", JSONValue::object(std::move(events)));
    }
    return JSONValue::object(std::move(newRoot));
}

bool HookSettingsEditor::isInstalled(const JSONValue& root) { return firstOwnEntry(root) != nullptr; }

// Only the first own entry in file order is read, and args that aren't strings are skipped.
std::vector<std::string> HookSettingsEditor::installedArguments(const JSONValue& root) {
    std::vector<std::string> arguments;
    const JSONValue* entry = firstOwnEntry(root);
    if (!entry) return arguments;
    const JSONValue* args = entry->member("args");
    if (!args || !args->isArray()) return arguments;
    for (const auto& argument : *args->elements()) {
        if (auto text = argument.stringValue()) arguments.push_back(std::move(*text));
    }
    return arguments;
}

// Returns the newest `since` among the kinds whose event array holds an own entry. With own
// entries under events needing versions 1.2 and 2.0, the answer is 2.0, the oldest agent that
// knows both. Kinds every agent knows are skipped, so a tree with only those gives nothing.
std::optional<AgentVersion> HookSettingsEditor::installedFor(const JSONValue& root) {
    std::optional<AgentVersion> oldest;
    const JSONValue* hooks = root.member("hooks");
    if (!hooks || !hooks->isObject()) return oldest;
    for (const HookEventKindEntry& kind : hookEventKindTable) {
        if (kind.since == AgentVersion()) continue;
        const JSONValue* groups = hooks->member(kind.agentName);
        if (groups && holdsOwnEntry(*groups) && (!oldest || *oldest < kind.since)) oldest = kind.since;
    }
    return oldest;
}

}  // namespace quorvel
