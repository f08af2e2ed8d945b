#pragma once
// One invocation of one of the agent's hooks, reduced to the facts the session engine needs.
// The helper builds it from the agent's payload and writes it as JSON; the app reads the same
// JSON back, so both programs share one format by construction.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "kit/engine/HookEventName.hpp"
#include "kit/engine/RecordFields.hpp"
#include "platform/json/JsonCoding.hpp"
#include "platform/time/Instant.hpp"

namespace quorvel {

struct HookEvent {
    /// Variable name to value, as the helper's process sees its environment.
    using Environment = std::map<std::string, std::string, std::less<>>;

    /// A prompt that starts with this is a task notification, not something the user typed.
    static constexpr std::string_view taskNotificationPrefix = "<task-notification>";
    /// Most characters kept of the prompt's first line, the error line and the command.
    static constexpr std::size_t shortTextLimit = 200;
    /// Most characters kept of the last assistant message and a notification's message.
    static constexpr std::size_t longTextLimit = 500;
    /// Most bytes kept per character of a cut text (the prompt line, a message, a tool name,
    /// a reason...): a character may be any number of code points, and the bytes of every
    /// field must stay bounded. 32 keeps every emoji sequence whole (a family is 25 bytes).
    static constexpr std::size_t bytesPerCharacter = 32;
    /// Most bytes of the session identifier and of the event name. The agent's are a UUID and
    /// a word; an event carrying a longer one is not real and is refused whole: the mapping
    /// makes no event of it (`payloadRefusal` says why) and decoding fails.
    static constexpr std::size_t identifierByteLimit = 256;
    /// Most bytes of the working and the project folder (PATH_MAX). A longer one names no
    /// folder the agent can run in and is left out, rather than cut into another path.
    static constexpr std::size_t pathByteLimit = 4096;
    // With every field within these bounds, from the mapping and from decoding alike, the
    // largest event encodes to well under a megabyte: a spool file always reads back.

    /// The name as the agent sent it, with its kind (found once, when the name is set).
    HookEventName event;
    std::string sessionID;
    /// Seconds since 1970-01-01 00:00 UTC, with fraction.
    double receivedAt = 0;
    std::optional<std::string> termProgram;
    std::optional<std::string> projectDir;
    std::optional<std::string> cwd;
    std::optional<std::string> promptFirstLine;
    std::optional<bool> isTaskNotification;
    std::optional<std::int64_t> backgroundTaskCount;
    std::optional<std::string> lastAssistantMessage;
    std::optional<std::string> notificationType;
    std::optional<std::string> message;
    std::optional<std::string> error;
    std::optional<bool> isInterrupt;
    std::optional<std::int64_t> durationMs;
    std::optional<std::string> toolName;
    std::optional<std::string> command;
    std::optional<bool> runInBackground;
    std::optional<std::string> reason;
    std::optional<std::string> source;
    /// Made at random by the helper, once per event, and carried by both roads the event may
    /// take (the post and the spool file), so an event that arrives both ways is applied once.
    /// Absent from an older helper. Only a UUID (`isEventIdentity`) is an identity: decoding
    /// leaves any other text out, so what the app remembers of identities stays small.
    std::optional<std::string> eventID;
    /// The helper's boot clock when it received the event (seconds since the machine started,
    /// suspend included) and the identity of that boot: two events of one boot are ordered by
    /// it whatever the wall clock did between them, for `receivedAt` moves with every step of
    /// it. Absent from an older helper. Both or neither: decoding keeps them only as a finite
    /// number of seconds, not negative, with a UUID.
    std::optional<double> bootSeconds;
    std::optional<std::string> bootID;

    /// An event with only the three required fields; the optional ones are set afterwards.
    static HookEvent make(HookEventName event, std::string sessionID, double receivedAt);

    /// The payload mapping: the agent's hook payload (a JSON object), the time it arrived and
    /// the helper's environment (the terminal as `terminalProgramName` names it from
    /// "TERM_PROGRAM" or a terminal's own variables, "CLAUDE_PROJECT_DIR"). Absent when the
    /// payload has no string "hook_event_name" or no non-empty string "session_id".
    /// The names and texts are cut as the field bounds above say; a payload whose identifier
    /// is longer than `identifierByteLimit` gives no event either.
    static std::optional<HookEvent> fromPayload(const json::Json& payload, Instant now, const Environment& environment);
    /// Why `fromPayload` gave no event for `payload`, as a line for the helper's log.
    static std::string payloadRefusal(const json::Json& payload);

    /// True for what the helper writes as `eventID`: a UUID, 8-4-4-4-12 hexadecimal digits
    /// (either case).
    static bool isEventIdentity(std::string_view text);

    HookEventKind kind() const { return event.kind(); }

    /// `receivedAt` as a point in time.
    Instant receivedInstant() const { return Instant::fromUnixSeconds(receivedAt); }

    /// Strict decode of the JSON form (keys equal the field names, `receivedAt` in Unix
    /// seconds). Throws json::JsonDecodeError, also for an identifier longer than
    /// `identifierByteLimit`. Texts longer than the bounds are cut as the mapping cuts them
    /// and an `eventID` that is no UUID is left out: the app takes events from any local
    /// process and spool files from disk, and keeps what it reads.
    static HookEvent decode(const json::Json& value);
    /// The JSON form, members in field order, absent fields left out. Throws
    /// json::JsonEncodeError when `receivedAt` is not finite.
    json::Json encode() const;

    bool operator==(const HookEvent&) const = default;
};

/// How a text field of a hook event is held within its bound, by the mapping and by every
/// decode alike (an event read back equals the event written).
enum class TextBound {
    /// The session identifier: an event whose one is longer than `identifierByteLimit` is
    /// refused whole where it is made (`fromPayload`, `decode`).
    identifier,
    /// Cut to `shortTextLimit` characters.
    shortText,
    /// Cut to `longTextLimit` characters.
    longText,
    /// A folder: left out when longer than `pathByteLimit`, never cut into another path.
    path,
    /// A UUID (`isEventIdentity`), else left out.
    identity,
};

/// A text field's line in `hookEventFields`: its key, its member and its bound.
template <typename Value>
struct HookEventTextField : RecordField<HookEvent, Value> {
    TextBound bound;
};

constexpr HookEventTextField<std::string> textField(std::string_view key, std::string HookEvent::*member,
                                                    TextBound bound) {
    return {{key, member}, bound};
}
constexpr HookEventTextField<std::optional<std::string>> textField(std::string_view key,
                                                                   std::optional<std::string> HookEvent::*member,
                                                                   TextBound bound) {
    return {{key, member}, bound};
}

// A hook event's members, declared once. `hookEventFields` is its JSON form, the same on the
// wire and in the spool: each field's key and the member that holds it, in the order written
// after the event's name ("event"), which leads the form, and for a text its bound;
// `HookEvent::encode` and `decode` walk it, and so does the cut of every text to its bound.
// `hookPayloadMembers` is what the payload mapping
// reads of the agent's payload: each member's name, the JSON type it must have, the events
// that bring it and the field it fills; `HookEvent::fromPayload` and the helper's sieve (which
// keeps only these members) walk it. A new payload member is a field of `HookEvent` and its
// line in both lists.
inline constexpr auto hookEventFields = std::tuple{
    textField("sessionID", &HookEvent::sessionID, TextBound::identifier),
    recordField("receivedAt", &HookEvent::receivedAt),
    textField("termProgram", &HookEvent::termProgram, TextBound::shortText),
    textField("projectDir", &HookEvent::projectDir, TextBound::path),
    textField("cwd", &HookEvent::cwd, TextBound::path),
    textField("promptFirstLine", &HookEvent::promptFirstLine, TextBound::shortText),
    recordField("isTaskNotification", &HookEvent::isTaskNotification),
    recordField("backgroundTaskCount", &HookEvent::backgroundTaskCount),
    textField("lastAssistantMessage", &HookEvent::lastAssistantMessage, TextBound::longText),
    textField("notificationType", &HookEvent::notificationType, TextBound::shortText),
    textField("message", &HookEvent::message, TextBound::longText),
    textField("error", &HookEvent::error, TextBound::shortText),
    recordField("isInterrupt", &HookEvent::isInterrupt),
    recordField("durationMs", &HookEvent::durationMs),
    textField("toolName", &HookEvent::toolName, TextBound::shortText),
    textField("command", &HookEvent::command, TextBound::shortText),
    recordField("runInBackground", &HookEvent::runInBackground),
    textField("reason", &HookEvent::reason, TextBound::shortText),
    textField("source", &HookEvent::source, TextBound::shortText),
    textField("eventID", &HookEvent::eventID, TextBound::identity),
    recordField("bootSeconds", &HookEvent::bootSeconds),
    textField("bootID", &HookEvent::bootID, TextBound::identity),
};
static_assert(std::tuple_size_v<decltype(hookEventFields)> + 1 == record_coding::memberCount<HookEvent>(),
              "every member of HookEvent but its name has its line in hookEventFields");

namespace hook_event_coding {

/// Whether `field` is a text with its bound: the session identifier refused whole, any other
/// text cut or left out. A text declared with `recordField` has none and is not.
template <typename Field>
constexpr bool boundedIfText(const Field& field) {
    if constexpr (requires { field.bound; }) {
        using Value = std::remove_cvref_t<decltype(std::declval<HookEvent>().*field.member)>;
        return std::is_same_v<Value, std::string> == (field.bound == TextBound::identifier);
    } else {
        using Value = std::remove_cvref_t<decltype(std::declval<HookEvent>().*field.member)>;
        return !std::is_same_v<Value, std::string> && !std::is_same_v<Value, std::optional<std::string>>;
    }
}

}  // namespace hook_event_coding

// Every field must stay bounded, or a spool file may grow past what reads back: a text member
// is declared with `textField` and its bound, which the mapping and every decode keep.
static_assert(std::apply([](const auto&... field) { return (hook_event_coding::boundedIfText(field) && ...); },
                         hookEventFields),
              "every text of hookEventFields is a textField with its bound");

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
    PayloadMember{.name = "tool_name",
                  .form = PayloadForm::text,
                  .events = hook_event_kinds::toolUse,
                  .text = &HookEvent::toolName},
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
    PayloadMember{.name = "source",
                  .form = PayloadForm::text,
                  .events = {HookEventKind::sessionStart},
                  .text = &HookEvent::source},
};

/// The declared member named `name` inside `within` (empty: of the payload itself), or null.
constexpr const PayloadMember* payloadMemberNamed(std::string_view name, std::string_view within = {}) {
    for (const PayloadMember& member : hookPayloadMembers) {
        if (member.name == name && member.within == within) return &member;
    }
    return nullptr;
}

}  // namespace quorvel
