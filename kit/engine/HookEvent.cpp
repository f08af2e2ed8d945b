/*
 * Builds a HookEvent from an agent's hook payload, and reads and writes its JSON form. fromPayload
 * checks the two identifiers and stamps the arrival time and the terminal and project folder from
 * the environment. It then walks hookPayloadMembers so that readMember fills each field by its
 * form. decode walks hookEventFields through record_coding instead. Both paths end in
 * keepWithinBounds, so a texts cut once stays the same when read back, and an overlong identifier
 * refuses the whole event rather than being cut.
 */
#include "kit/engine/HookEvent.hpp"

#include <cctype>
#include <cmath>
#include <limits>
#include <type_traits>

#include "kit/engine/TerminalProgram.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

// Returns a pointer into `object`, or null when the key is absent; it stays valid only while
// `object` does.
const json::Json* member(const json::Json& object, std::string_view key) {
    auto found = object.find(std::string(key));
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> stringMember(const json::Json& object, std::string_view key) {
    const json::Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> cut(const std::optional<std::string>& text, std::size_t characters) {
    if (!text) return std::nullopt;
    // The byte cap follows the character cap: 200 characters may keep at most 200 × 32 = 6400
    // bytes.
    return text::prefixCharacters(*text, characters, characters * HookEvent::bytesPerCharacter);
}

// Only a truly empty line is skipped; the result is absent when no line has any character.
std::optional<std::string> firstNonEmptyLine(std::string_view text) {
    for (std::string& line : text::splitLines(text)) {
        if (!line.empty()) return std::move(line);
    }
    return std::nullopt;
}

// Any JSON number, fraction dropped toward zero. A value that does not fit a signed 64-bit
// integer (or is not finite) is absent rather than an undefined conversion.
std::optional<std::int64_t> wholeMilliseconds(const json::Json& value) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        // An unsigned value above the int64 maximum, such as 2^63, is absent rather than wrapping
        // to a negative number.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_number_float()) return std::nullopt;
    // Truncation goes toward zero: 1500.9 becomes 1500 and -2.7 becomes -2.
    double truncated = std::trunc(value.get<double>());
    // 2^63 is exactly representable; every double below it and at or above -2^63 fits.
    constexpr double limit = 9223372036854775808.0;
    // NaN and infinities fail isfinite, so they are absent like values out of range.
    if (!std::isfinite(truncated) || truncated >= limit || truncated < -limit) return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

std::optional<std::string> realPath(std::optional<std::string> path) {
    // A path of exactly 4096 bytes is kept, while one of 4097 bytes is dropped whole.
    if (path && path->size() > HookEvent::pathByteLimit) return std::nullopt;
    return path;
}

// One text within the bound its line declares.
void keepWithinBound(std::optional<std::string>& text, TextBound bound) {
    switch (bound) {
        case TextBound::identifier: return;  // refused whole where the event is made, never cut
        case TextBound::shortText: text = cut(text, HookEvent::shortTextLimit); return;
        case TextBound::longText: text = cut(text, HookEvent::longTextLimit); return;
        case TextBound::path: text = realPath(std::move(text)); return;
        case TextBound::identity:
            if (text && !HookEvent::isEventIdentity(*text)) text.reset();
            return;
    }
}

// The bounds of every field but the two identifiers, which refuse the event instead. Cutting
// again what was cut once changes nothing, so an event read back equals the event written.
void keepWithinBounds(HookEvent& event) {
    // Folds over every line of hookEventFields; only lines carrying a `bound` (textField) are
    // touched.
    std::apply(
        [&](const auto&... field) {
            const auto keep = [&](const auto& one) {
                if constexpr (requires { one.bound; }) {
                    // The plain std::string line is sessionID, which is never cut here;
                    // fromPayload and decode refuse it whole instead.
                    if constexpr (!std::is_same_v<decltype(event.*one.member), std::string&>)
                        keepWithinBound(event.*one.member, one.bound);
                }
            };
            (keep(field), ...);
        },
        hookEventFields);
    // The boot stamp is kept only as a pair. Seconds of 12.5 without a UUID bootID, or -1 with a
    // valid one, drop both.
    const bool bootStamped = event.bootSeconds && std::isfinite(*event.bootSeconds) && *event.bootSeconds >= 0 &&
                             event.bootID && HookEvent::isEventIdentity(*event.bootID);
    if (!bootStamped) {
        event.bootSeconds.reset();
        event.bootID.reset();
    }
}

// The member of `payload` named `key` when it is a string too long to be an identifier.
std::optional<std::size_t> overlongIdentifier(const json::Json& payload, const char* key) {
    const json::Json* value = member(payload, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    const std::size_t bytes = value->get_ref<const std::string&>().size();
    // At the limit the identifier passes: 256 bytes gives nullopt, while 257 gives 257.
    if (bytes <= HookEvent::identifierByteLimit) return std::nullopt;
    return bytes;
}

// The decode counterpart of overlongIdentifier: it throws where the mapping returns no event.
void requireIdentifier(const std::string& identifier, std::string_view key) {
    if (identifier.size() > HookEvent::identifierByteLimit) {
        throw json::JsonDecodeError(std::string(key) + " is too long to be real (" + std::to_string(identifier.size()) +
                                    " bytes)");
    }
}

std::optional<std::string> promptLine(const std::string& prompt, std::size_t characters, bool& isTaskNotification) {
    std::string trimmed = text::trimmingWhitespaceAndNewlines(prompt);
    // The prefix is tested after trimming, so leading blank lines or spaces before the tag still
    // mark a task notification.
    isTaskNotification = trimmed.starts_with(HookEvent::taskNotificationPrefix);
    if (isTaskNotification) return std::nullopt;
    // A prompt that is all whitespace gives an empty line, not an absent one. The byte bound is
    // applied later by keepWithinBounds.
    return text::prefixCharacters(firstNonEmptyLine(trimmed).value_or(std::string()), characters);
}

// Reads one declared member, `value` (null when the payload has none), into its field.
void readMember(HookEvent& event, const PayloadMember& declared, const json::Json* value) {
    if (value == nullptr) return;
    switch (declared.form) {
        case PayloadForm::identifier:
        // Identifiers are read by fromPayload before this loop. An object only hosts members
        // declared `within` it, so neither form fills a field.
        case PayloadForm::object: break;
        case PayloadForm::text:
            if (value->is_string()) {
                const std::string& text = value->get_ref<const std::string&>();
                // keptCharacters 0 keeps the whole string here; the field's bound cuts it
                // afterwards.
                event.*declared.text = declared.keptCharacters == 0 ? text : *cut(text, declared.keptCharacters);
            }
            break;
        case PayloadForm::prompt:
            if (value->is_string()) {
                bool isTaskNotification = false;
                event.*declared.text =
                    promptLine(value->get_ref<const std::string&>(), declared.keptCharacters, isTaskNotification);
                // Set on every string prompt, to false as well as true, so a string prompt always
                // leaves the flag present.
                event.isTaskNotification = isTaskNotification;
            }
            break;
        case PayloadForm::firstLine:
            if (value->is_string()) {
                const std::string& text = value->get_ref<const std::string&>();
                event.*declared.text =
                    text::prefixCharacters(firstNonEmptyLine(text).value_or(text), declared.keptCharacters);
            }
            break;
        case PayloadForm::flag:
            if (value->is_boolean()) event.*declared.flag = value->get<bool>();
            break;
        // Assigned even when wholeMilliseconds gives nullopt, so an out-of-range number leaves the
        // field absent.
        case PayloadForm::milliseconds: event.*declared.number = wholeMilliseconds(*value); break;
        case PayloadForm::list:
            // Only the element count is kept: `[a, b, c]` gives 3.
            if (value->is_array()) event.*declared.number = static_cast<std::int64_t>(value->size());
            break;
    }
}

}  // namespace

bool HookEvent::isEventIdentity(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        // Dashes belong at positions 8, 13, 18 and 23 of the 36 characters (8-4-4-4-12).
        const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
        if (dash ? character != '-' : !std::isxdigit(static_cast<unsigned char>(character))) return false;
    }
    return true;
}

std::string HookEvent::payloadRefusal(const json::Json& payload) {
    if (payload.is_object()) {
        // Overlong identifiers are named first. Any other refusal, including a payload that is not
        // an object, gets the generic line below.
        for (const char* key : {"hook_event_name", "session_id"}) {
            if (auto bytes = overlongIdentifier(payload, key)) {
                return "payload's " + std::string(key) + " was too long to be real (" + std::to_string(*bytes) +
                       " bytes)";
            }
        }
    }
    return "payload had no session_id or hook_event_name";
}

// The optional fields stay absent; callers set them afterwards.
HookEvent HookEvent::make(HookEventName event, std::string sessionID, double receivedAt) {
    HookEvent result;
    result.event = std::move(event);
    result.sessionID = std::move(sessionID);
    result.receivedAt = receivedAt;
    return result;
}

std::optional<HookEvent> HookEvent::fromPayload(const json::Json& payload, Instant now,
                                                const Environment& environment) {
    if (!payload.is_object()) return std::nullopt;
    auto eventName = stringMember(payload, "hook_event_name");
    if (!eventName) return std::nullopt;
    auto session = stringMember(payload, "session_id");
    // A type or emptiness failure is checked before length, matching the order payloadRefusal
    // reports in.
    if (!session || session->empty()) return std::nullopt;
    if (overlongIdentifier(payload, "hook_event_name") || overlongIdentifier(payload, "session_id"))
        return std::nullopt;

    HookEvent event = make(std::move(*eventName), std::move(*session), now.unixSeconds());

    // Environment values are stored as they are and bounded by keepWithinBounds at the end, like
    // payload texts.
    event.termProgram = terminalProgramName(environment);
    if (auto found = environment.find("CLAUDE_PROJECT_DIR"); found != environment.end()) {
        event.projectDir = found->second;
    }
    for (const PayloadMember& declared : hookPayloadMembers) {
        const json::Json* object = &payload;
        if (!declared.within.empty()) {
            object = member(payload, declared.within);
            // A `within` member whose container is missing or not an object is skipped, so the
            // field stays absent.
            if (object == nullptr || !object->is_object()) continue;
        }
        readMember(event, declared, member(*object, declared.name));
    }
    // Must run last: readMember cuts only by characters, and this adds the byte bounds, the path
    // limit and the UUID checks.
    keepWithinBounds(event);
    return event;
}

HookEvent HookEvent::decode(const json::Json& value) {
    const json::Json& object = json::requireObject(value, "HookEvent");
    HookEvent event;
    // The name is required and checked before the other fields are taken.
    std::string name = json::requireString(object, "event");
    requireIdentifier(name, "event");
    event.event = std::move(name);
    std::apply([&](const auto&... field) { (record_coding::take(object, event, field), ...); }, hookEventFields);
    // sessionID is checked only after record_coding has taken it along with the other fields.
    requireIdentifier(event.sessionID, "sessionID");
    keepWithinBounds(event);
    return event;
}

json::Json HookEvent::encode() const {
    json::Json object = json::Json::object();
    // "event" is written first, so it leads the form, then every field in hookEventFields order.
    object["event"] = json::string(event.text());
    std::apply([&](const auto&... field) { (record_coding::put(object, *this, field), ...); }, hookEventFields);
    return object;
}

}  // namespace quorvel
