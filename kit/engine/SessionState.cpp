/*
 * Converts a session state to and from JSON as an object with exactly one key, the case name,
 * whose value is an object holding that case's fields. decode finds the single case key, then
 * reads the fields into the matching case. encode visits the active alternative to build its body,
 * then wraps the body under the name at the variant's index. Both directions rely on caseNames,
 * the Kind enumeration and the variant's alternatives being in the same order.
 */
#include "kit/engine/SessionState.hpp"

#include <array>
#include <string_view>

namespace quorvel {
namespace {

// Indexed by Kind and by the variant index, so each name's position must match both orders.
constexpr std::array<std::string_view, 7> caseNames{"idle",     "running", "longRun", "done",
                                                    "needsYou", "broke",   "crashed"};

// Combines one lambda per alternative into a single visitor for std::visit.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Every body is an object, even an idle one (idle encodes as {"idle":{}}), so decode's
// requireObject on the body succeeds for each case.
json::Json payloadObject() { return json::Json::object(); }

}  // namespace

// Running and LongRun are the busy cases, and only they carry a run; the pointer is into this
// state and lives only as long as the state does.
const Run* SessionState::busyRun() const {
    if (const auto* running = as<Running>()) return &running->run;
    if (const auto* longRunning = as<LongRun>()) return &longRunning->run;
    return nullptr;
}

SessionState SessionState::decode(const json::Json& value) {
    const json::Json& object = json::requireObject(value, "SessionState");
    // Keys that are not case names are ignored; exactly one case name must remain.
    const json::Json* payload = nullptr;
    std::size_t caseIndex = 0;
    std::size_t found = 0;
    // Each key is matched against all seven names. For example, {"done":{},"x":1} gives found 1
    // and caseIndex 3, while {"idle":{},"done":{}} gives found 2.
    for (auto member = object.begin(); member != object.end(); ++member) {
        for (std::size_t index = 0; index < caseNames.size(); ++index) {
            if (member.key() == caseNames[index]) {
                ++found;
                caseIndex = index;
                payload = &member.value();
            }
        }
    }
    // Zero case keys and two or more case keys are both rejected, so payload is non-null past this
    // point.
    if (found != 1) throw json::JsonDecodeError("Invalid number of keys found, expected one.");

    const json::Json& body = json::requireObject(*payload, caseNames[caseIndex]);
    switch (static_cast<Kind>(caseIndex)) {
        case Kind::idle: return idle();
        // Running and LongRun store their run under "_0"; a missing or malformed run fails inside
        // Run::decode or requireMember.
        case Kind::running: return running(Run::decode(json::requireMember(body, "_0")));
        case Kind::longRun: return longRun(Run::decode(json::requireMember(body, "_0")));
        case Kind::done:
            // All three done fields are optional, so {"done":{}} decodes to a done state with none
            // of them.
            return done(json::optionalString(body, "title"), json::optionalDouble(body, "duration"),
                        json::optionalString(body, "note"));
        case Kind::needsYou: return needsYou(json::requireString(body, "message"));
        // The command is required, but the exit code may be absent.
        case Kind::broke: return broke(json::requireString(body, "command"), json::optionalInt(body, "exitCode"));
        case Kind::crashed: return crashed(json::requireString(body, "reason"));
    }
    throw json::JsonDecodeError("Invalid number of keys found, expected one.");
}

json::Json SessionState::encode() const {
    // Each lambda writes the same keys that decode reads for its case. Optional fields are passed
    // to putOptional, so they are written only when present.
    json::Json body = std::visit(Overloaded{
                                     [](const Idle&) { return payloadObject(); },
                                     [](const Running& state) {
                                         json::Json object = payloadObject();
                                         object["_0"] = state.run.encode();
                                         return object;
                                     },
                                     [](const LongRun& state) {
                                         json::Json object = payloadObject();
                                         object["_0"] = state.run.encode();
                                         return object;
                                     },
                                     [](const Done& state) {
                                         json::Json object = payloadObject();
                                         json::putOptional(object, "title", state.title);
                                         json::putOptional(object, "duration", state.duration);
                                         json::putOptional(object, "note", state.note);
                                         return object;
                                     },
                                     [](const NeedsYou& state) {
                                         json::Json object = payloadObject();
                                         object["message"] = json::string(state.message);
                                         return object;
                                     },
                                     [](const Broke& state) {
                                         json::Json object = payloadObject();
                                         object["command"] = json::string(state.command);
                                         json::putOptional(object, "exitCode", state.exitCode);
                                         return object;
                                     },
                                     [](const Crashed& state) {
                                         json::Json object = payloadObject();
                                         object["reason"] = json::string(state.reason);
                                         return object;
                                     },
                                 },
                                 value);
    json::Json object = json::Json::object();
    // value.index() picks the case name, so a Crashed state encodes as {"crashed":{"reason":...}}.
    object[std::string(caseNames[value.index()])] = std::move(body);
    return object;
}

}  // namespace quorvel
