#pragma once
// A hook event's members, declared once. `hookEventFields` is its JSON form, the same on the
// wire and in the spool: each field's key and the member that holds it, in the order written
// after the event's name ("event"), which leads the form; `HookEvent::encode` and `decode`
// walk it. `hookPayloadMembers` is what the payload mapping
// reads of the agent's payload: each member's name, the JSON type it must have, the events
// that bring it and the field it fills; `HookEvent::fromPayload` and the helper's sieve (which
// keeps only these members) walk it. A new payload member is a field of `HookEvent` and its
// line in both lists.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "kit/engine/HookEvent.hpp"
#include "kit/engine/RecordFields.hpp"

namespace quorvel {

inline constexpr auto hookEventFields = std::tuple{
    recordField("sessionID", &HookEvent::sessionID),
    recordField("receivedAt", &HookEvent::receivedAt),
    recordField("termProgram", &HookEvent::termProgram),
    recordField("projectDir", &HookEvent::projectDir),
    recordField("cwd", &HookEvent::cwd),
    recordField("promptFirstLine", &HookEvent::promptFirstLine),
    recordField("isTaskNotification", &HookEvent::isTaskNotification),
    recordField("backgroundTaskCount", &HookEvent::backgroundTaskCount),
    recordField("lastAssistantMessage", &HookEvent::lastAssistantMessage),
    recordField("notificationType", &HookEvent::notificationType),
    recordField("message", &HookEvent::message),
    recordField("error", &HookEvent::error),
    recordField("isInterrupt", &HookEvent::isInterrupt),
    recordField("durationMs", &HookEvent::durationMs),
    recordField("toolName", &HookEvent::toolName),
    recordField("command", &HookEvent::command),
    recordField("runInBackground", &HookEvent::runInBackground),
    recordField("reason", &HookEvent::reason),
    recordField("source", &HookEvent::source),
    recordField("eventID", &HookEvent::eventID),
    recordField("bootSeconds", &HookEvent::bootSeconds),
    recordField("bootID", &HookEvent::bootID),
};
static_assert(std::tuple_size_v<decltype(hookEventFields)> + 1 == record_coding::memberCount<HookEvent>(),
              "every member of HookEvent but its name has its line in hookEventFields");

/// A set of hook event kinds.
class HookEventKinds {
public:
    constexpr HookEventKinds(std::initializer_list<HookEventKind> kinds) {
        for (HookEventKind kind : kinds) bits_ |= bit(kind);
    }
    /// Every kind, `other` and kinds to come included.
    static constexpr HookEventKinds every() {
        HookEventKinds all{};
        all.bits_ = ~std::uint32_t{0};
        return all;
    }
    constexpr bool contains(HookEventKind kind) const { return (bits_ & bit(kind)) != 0; }

private:
    static constexpr std::uint32_t bit(HookEventKind kind) { return std::uint32_t{1} << static_cast<unsigned>(kind); }
    std::uint32_t bits_ = 0;
};

/// What the mapping takes a payload member for. A member of another JSON type than its form
/// asks for is read as absent.
enum class PayloadForm {
    /// "hook_event_name" and "session_id": strings the mapping reads first, whole, and
    /// refuses the payload without.
    identifier,
    /// A string, kept whole or, with `keptCharacters`, cut to that many characters.
    text,
    /// The prompt: its first non-empty line, cut to `keptCharacters`, and whether it is a
    /// task notification (`HookEvent::isTaskNotification`).
    prompt,
    /// An error text: its first non-empty line (the whole text when none), cut.
    firstLine,
    /// true or false.
    flag,
    /// Any number, as whole milliseconds (fraction dropped; absent when out of range).
    milliseconds,
    /// An array, of which only the count is kept.
    list,
    /// An object, of which only its own declared members are read (`within`).
    object,
};

struct PayloadMember {
    /// The agent's name of the member.
    std::string_view name;
    PayloadForm form;
    /// The events the agent sends it with. The mapping reads it from any event; the sieve
    /// keeps it from any too.
    HookEventKinds events;
    /// The object member it is a member of; empty for a member of the payload itself.
    std::string_view within = {};
    /// Most characters kept of a text while reading (0: all of it, cut later to the field's
    /// bound as every decode cuts it).
    std::size_t keptCharacters = 0;
    /// The field it fills, by its form: a text, a flag, or a count or a number.
    std::optional<std::string> HookEvent::*text = nullptr;
    std::optional<bool> HookEvent::*flag = nullptr;
    std::optional<std::int64_t> HookEvent::*number = nullptr;
};

namespace hook_event_kinds {
using enum HookEventKind;
inline constexpr HookEventKinds toolUse{postToolUse, postToolUseFailure};
}  // namespace hook_event_kinds

inline constexpr std::array hookPayloadMembers{
    PayloadMember{.name = "hook_event_name", .form = PayloadForm::identifier, .events = HookEventKinds::every()},
    PayloadMember{.name = "session_id", .form = PayloadForm::identifier, .events = HookEventKinds::every()},
    PayloadMember{.name = "cwd", .form = PayloadForm::text, .events = HookEventKinds::every(), .text = &HookEvent::cwd},
    PayloadMember{.name = "prompt",
                  .form = PayloadForm::prompt,
                  .events = {HookEventKind::userPromptSubmit},
                  .keptCharacters = HookEvent::shortTextLimit,
                  .text = &HookEvent::promptFirstLine},
    PayloadMember{.name = "background_tasks",
                  .form = PayloadForm::list,
                  .events = {HookEventKind::stop},
                  .number = &HookEvent::backgroundTaskCount},
    PayloadMember{.name = "last_assistant_message",
                  .form = PayloadForm::text,
                  .events = {HookEventKind::stop, HookEventKind::stopFailure},
                  .keptCharacters = HookEvent::longTextLimit,
                  .text = &HookEvent::lastAssistantMessage},
    PayloadMember{.name = "notification_type",
                  .form = PayloadForm::text,
                  .events = {HookEventKind::notification},
                  .text = &HookEvent::notificationType},
    PayloadMember{.name = "message",
                  .form = PayloadForm::text,
                  .events = {HookEventKind::notification},
                  .keptCharacters = HookEvent::longTextLimit,
                  .text = &HookEvent::message},
    PayloadMember{.name = "error",
                  .form = PayloadForm::firstLine,
                  .events = {HookEventKind::stopFailure, HookEventKind::postToolUseFailure},
                  .keptCharacters = HookEvent::shortTextLimit,
                  .text = &HookEvent::error},
    PayloadMember{.name = "is_interrupt",
                  .form = PayloadForm::flag,
                  .events = {HookEventKind::postToolUseFailure},
                  .flag = &HookEvent::isInterrupt},
    PayloadMember{.name = "duration_ms",
                  .form = PayloadForm::milliseconds,
                  .events = hook_event_kinds::toolUse,
                  .number = &HookEvent::durationMs},
    PayloadMember{
        .name = "tool_name", .form = PayloadForm::text, .events = hook_event_kinds::toolUse, .text = &HookEvent::toolName},
    PayloadMember{.name = "tool_input", .form = PayloadForm::object, .events = hook_event_kinds::toolUse},
    PayloadMember{.name = "command",
                  .form = PayloadForm::text,
                  .events = hook_event_kinds::toolUse,
                  .within = "tool_input",
                  .keptCharacters = HookEvent::shortTextLimit,
                  .text = &HookEvent::command},
    PayloadMember{.name = "run_in_background",
                  .form = PayloadForm::flag,
                  .events = hook_event_kinds::toolUse,
                  .within = "tool_input",
                  .flag = &HookEvent::runInBackground},
    PayloadMember{
        .name = "reason", .form = PayloadForm::text, .events = {HookEventKind::sessionEnd}, .text = &HookEvent::reason},
    PayloadMember{
        .name = "source", .form = PayloadForm::text, .events = {HookEventKind::sessionStart}, .text = &HookEvent::source},
};

/// The declared member named `name` inside `within` (empty: of the payload itself), or null.
constexpr const PayloadMember* payloadMemberNamed(std::string_view name, std::string_view within = {}) {
    for (const PayloadMember& member : hookPayloadMembers) {
        if (member.name == name && member.within == within) return &member;
    }
    return nullptr;
}

}  // namespace quorvel
