/*
 * Turns the user info of a delivered push into a ReceivedPush, and stores such records as JSON
 * through a shared field table. fromUserInfo requires a custom "quorvel" object whose state names
 * a known alert kind and which holds a session string. It then takes the alert text from "aps" and
 * the run details when they are present.
 */
#include "kit/push/ReceivedPush.hpp"

#include <tuple>

#include "kit/engine/RecordFields.hpp"
#include "platform/SecureRandom.hpp"

namespace quorvel {
namespace {

/// The JSON form's keys, in the order written.
constexpr auto receivedPushFields = std::tuple{
    recordField("id", &ReceivedPush::id),
    enumField("kind", &ReceivedPush::kind, alertKindFromRawValue),
    recordField("sessionID", &ReceivedPush::sessionID),
    recordField("title", &ReceivedPush::title),
    recordField("body", &ReceivedPush::body),
    recordField("receivedAt", &ReceivedPush::receivedAt),
    recordField("project", &ReceivedPush::project),
    recordField("runTitle", &ReceivedPush::runTitle),
    recordField("duration", &ReceivedPush::duration),
};
static_assert(declaresEveryMember<ReceivedPush>(receivedPushFields),
              "every member of ReceivedPush has its line in receivedPushFields");

/// The member when `object` is an object holding one of that type; null otherwise.
const json::Json* memberOf(const json::Json& object, const char* key) {
    // Every lookup goes through this guard: a missing or non-object parent yields null instead of
    // throwing, so callers can chain lookups.
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> textMember(const json::Json& object, const char* key) {
    const json::Json* member = memberOf(object, key);
    if (member == nullptr || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

}  // namespace

std::optional<ReceivedPush> ReceivedPush::fromUserInfo(const json::Json& userInfo, Instant receivedAt) {
    const json::Json* custom = memberOf(userInfo, "quorvel");
    if (custom == nullptr || !custom->is_object()) return std::nullopt;
    std::optional<std::string> state = textMember(*custom, "state");
    // A state string that names no alert kind, or no state at all, rejects the whole push.
    std::optional<Alert::Kind> kind = state ? alertKindFromRawValue(*state) : std::nullopt;
    if (!kind) return std::nullopt;
    std::optional<std::string> session = textMember(*custom, "session");
    if (!session) return std::nullopt;

    ReceivedPush push;
    // A fresh id is made on each call, so the same payload received twice gives two records with
    // different ids.
    push.id = random::makeUuidString();
    push.kind = *kind;
    push.sessionID = std::move(*session);
    push.receivedAt = receivedAt;
    if (const json::Json* aps = memberOf(userInfo, "aps")) {
        if (const json::Json* alert = memberOf(*aps, "alert"); alert != nullptr && alert->is_object()) {
            // An alert object without a title or body gives an empty string for that field.
            push.title = textMember(*alert, "title").value_or("");
            push.body = textMember(*alert, "body").value_or("");
        }
    }
    if (const json::Json* run = memberOf(*custom, "run"); run != nullptr && run->is_object()) {
        push.project = textMember(*run, "project");
        push.runTitle = textMember(*run, "title");
        // A duration that isn't a JSON number, such as a string, is skipped and leaves the
        // duration unset.
        if (const json::Json* duration = memberOf(*run, "duration"); duration != nullptr && duration->is_number()) {
            push.duration = duration->get<double>();
        }
    }
    return push;
}

ReceivedPush ReceivedPush::decode(const json::Json& value) {
    return decodeRecord<ReceivedPush>(value, "ReceivedPush", receivedPushFields);
}

json::Json ReceivedPush::encode() const { return encodeRecord(*this, receivedPushFields); }

}  // namespace quorvel
