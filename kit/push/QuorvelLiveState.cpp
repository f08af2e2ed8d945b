/*
 * Builds the live-activity state of a session and reads it back for display. `of` turns the
 * session's state into a state string, title, start and end times and an optional detail line.
 * `face`, `headline`, `displayTitle` and `isFailure` each branch on that state string. `encode`
 * and `decode` go through the shared field table, with both times rewritten so that whole seconds
 * are written as integers. The hash mixes every member, so equal states hash alike.
 */
#include "kit/push/QuorvelLiveState.hpp"

#include <cmath>
#include <functional>
#include <tuple>

#include "kit/engine/Durations.hpp"
#include "kit/engine/RecordFields.hpp"

namespace quorvel {
namespace {

// The phone's JSON writer puts a whole number of seconds without a fraction; the byte count
// of a payload, checked against the service's limit, depends on it. Beyond 2^53 a double no
// longer tells whole numbers apart, so those keep the writer's own form.
json::Json secondsNumber(double seconds) {
    // Example: 1700000000.0 is finite, whole and not above 2^53, so it becomes the integer
    // 1700000000. 1700000000.5 fails the trunc test and stays a JSON double.
    constexpr double exactLimit = 9007199254740992.0;  // 2^53
    if (std::isfinite(seconds) && std::trunc(seconds) == seconds && std::fabs(seconds) <= exactLimit) {
        return static_cast<std::int64_t>(seconds);
    }
    return json::number(seconds);
}

// The JSON form's keys, in the order written.
constexpr auto liveStateFields = std::tuple{
    recordField("state", &QuorvelLiveState::state),
    recordField("title", &QuorvelLiveState::title),
    recordField("startedAtUnix", &QuorvelLiveState::startedAtUnix),
    recordField("endedAtUnix", &QuorvelLiveState::endedAtUnix),
    recordField("detail", &QuorvelLiveState::detail),
    recordField("project", &QuorvelLiveState::project),
};
// Stops the build when a member is added to QuorvelLiveState without a line in the table, so
// encode and decode can't silently leave it out.
static_assert(declaresEveryMember<QuorvelLiveState>(liveStateFields),
              "every member of QuorvelLiveState has its line in liveStateFields");

void combine(std::size_t& seed, std::size_t value) {
    // Mixes `value` into `seed` together with shifts of the seed itself, so the result depends on
    // the order of the combined values as well as on the values.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

QuorvelLiveState QuorvelLiveState::of(const Session& session, Instant now) {
    // These are the start and title for states that carry no run of their own: the session's run
    // when it has one, otherwise its last event time and an empty title. Running and LongRun
    // replace both with the run held in the state.
    const Instant started = session.run ? session.run->startedAt : session.lastEventAt;
    const std::string runTitle = session.run ? session.run->title : std::string();

    QuorvelLiveState live;
    live.title = runTitle;
    live.startedAtUnix = started.unixSeconds();
    live.project = session.project();

    const SessionState& state = session.state;
    if (const auto* running = state.as<SessionState::Running>()) {
        live.state = "running";
        live.title = running->run.title;
        live.startedAtUnix = running->run.startedAt.unixSeconds();
    } else if (const auto* longRun = state.as<SessionState::LongRun>()) {
        live.state = "longRun";
        live.title = longRun->run.title;
        live.startedAtUnix = longRun->run.startedAt.unixSeconds();
    } else if (const auto* done = state.as<SessionState::Done>()) {
        live.state = "done";
        if (done->title) live.title = *done->title;
        if (done->duration) {
            // The end is the start plus the run's length, not the current time. A start at 1,000 s
            // with a 90 s duration gives 1,090 whatever `now` is.
            live.endedAtUnix = started.adding(*done->duration).unixSeconds();
            live.detail = Durations::shortText(*done->duration);
        } else {
            live.endedAtUnix = now.unixSeconds();
        }
    } else if (const auto* needsYou = state.as<SessionState::NeedsYou>()) {
        live.state = "needsYou";
        live.detail = needsYou->message;
    } else if (const auto* broke = state.as<SessionState::Broke>()) {
        live.state = "broke";
        live.detail = broke->command;
        // Example: command "make test" with exit code 2 gives the detail "make test · exit 2".
        // Without an exit code the command stands alone.
        if (broke->exitCode) *live.detail += " · exit " + std::to_string(*broke->exitCode);
    } else if (const auto* crashed = state.as<SessionState::Crashed>()) {
        live.state = "crashed";
        live.endedAtUnix = now.unixSeconds();
        live.detail = crashed->reason;
    } else {
        // Every state not matched above lands here, ends at `now` and takes the "idle" string.
        live.state = "idle";
        live.endedAtUnix = now.unixSeconds();
    }
    return live;
}

PixelArt::Face QuorvelLiveState::face() const {
    using PixelArt::Face;
    if (state == "running") return Face::working;
    if (state == "longRun" || state == "needsYou") return Face::shocked;
    if (state == "done") return Face::wink;
    if (state == "broke") return Face::angry;
    if (state == "crashed") return Face::dead;
    // Idle and any state string not matched above show the happy face, as headline likewise falls
    // back to its quiet text.
    return Face::happy;
}

std::string_view QuorvelLiveState::headline() const {
    if (state == "running") return "GRINDING.";
    if (state == "longRun") return "STILL GRINDING.";
    if (state == "done") return "DONE. GO LOOK.";
    if (state == "needsYou") return "OI. NEEDS YOU.";
    if (state == "broke") return "IT BROKE.";
    if (state == "crashed") return "CRASHED.";
    return "ALL QUIET.";
}

std::string QuorvelLiveState::displayTitle() const {
    // An empty title falls back to the project, and with no project to an empty string.
    if (!title.empty()) return title;
    return project.value_or("");
}

bool QuorvelLiveState::isFailure() const { return state == "broke" || state == "crashed"; }

json::Json QuorvelLiveState::encode() const {
    json::Json object = encodeRecord(*this, liveStateFields);
    // The times again in the phone's form, each where the declaration put it.
    object["startedAtUnix"] = secondsNumber(startedAtUnix);
    // Without an end time the output keeps whatever encodeRecord wrote for that key.
    if (endedAtUnix) object["endedAtUnix"] = secondsNumber(*endedAtUnix);
    return object;
}

QuorvelLiveState QuorvelLiveState::decode(const json::Json& value) {
    return decodeRecord<QuorvelLiveState>(value, "QuorvelLiveState", liveStateFields);
}

}  // namespace quorvel

std::size_t std::hash<quorvel::QuorvelLiveState>::operator()(const quorvel::QuorvelLiveState& live) const noexcept {
    std::size_t seed = 0;
    const std::hash<std::string> text;
    const std::hash<double> number;
    quorvel::combine(seed, text(live.state));
    quorvel::combine(seed, text(live.title));
    quorvel::combine(seed, number(live.startedAtUnix));
    // An absent optional still adds a constant of its own (1, 2 or 3), so a missing field moves
    // the seed as well.
    quorvel::combine(seed, live.endedAtUnix ? number(*live.endedAtUnix) : 1);
    quorvel::combine(seed, live.detail ? text(*live.detail) : 2);
    quorvel::combine(seed, live.project ? text(*live.project) : 3);
    return seed;
}
