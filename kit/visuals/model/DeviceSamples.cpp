/*
 * Builds fixed sample snapshots by name for previews, each relative to a given now. display turns
 * a name into a state, adds three sample running rows (none for idle) and three finished runs, and
 * passes them through DeviceDisplay::build. dwell derives how long to hold each sample from its
 * motion, sounds maps sample names to sounds, and finishedRuns supplies a longer history list.
 */
#include "kit/visuals/model/DeviceSamples.hpp"

#include <algorithm>
#include <optional>

#include "kit/engine/RunningRow.hpp"
#include "kit/engine/SessionState.hpp"

namespace quorvel::DeviceSamples {
namespace {

const std::string runTitle = "refactor auth flow";
const std::string sampleProject = "tessaloom";
constexpr double sampleDuration = 252;

// Any name not matched here, including "done" and "muted", falls back to a done state with the
// 252-second sample duration.
SessionState stateNamed(std::string_view name, Instant now) {
    if (name == "idle") return SessionState::idle();
    // The running sample started 252 s before now, matching sampleDuration; longrun started 720 s
    // before now.
    if (name == "running") return SessionState::running(Run{now.adding(-252), runTitle});
    if (name == "longrun") return SessionState::longRun(Run{now.adding(-720), runTitle});
    if (name == "needsyou") return SessionState::needsYou("Claude needs your permission");
    if (name == "broke") return SessionState::broke("pnpm build", 1);
    if (name == "crashed") return SessionState::crashed("Claude is overloaded");
    return SessionState::done(runTitle, sampleDuration, std::nullopt);
}

// Only the first row carries the sample's state and its duration; the other two rows are the same
// whatever the state.
std::vector<RunningRow> sampleRows(const SessionState& state, bool carriesDuration, Instant now) {
    return {
        RunningRow{"a", sampleProject, runTitle, state, now.adding(-252),
                   carriesDuration ? std::optional<double>(sampleDuration) : std::nullopt, true},
        RunningRow{"b", "quorvel", "tighten onboarding copy",
                   SessionState::running(Run{now.adding(-724), "tighten onboarding copy"}), now.adding(-724),
                   std::nullopt, false},
        RunningRow{"c", "pellucin-v2-g4", "run the shots rig", SessionState::needsYou("Allow Bash?"), now.adding(-3720),
                   std::nullopt, false},
    };
}

// Fills the fields that every sample run shares: the "s" field and an empty optional.
FinishedRun finishedRun(FinishedRun::Chip chip, std::string title, std::optional<double> duration, bool ok,
                        std::string project, double secondsAgo, Instant now) {
    return FinishedRun{chip, std::move(title),        duration,    ok, std::move(project),
                       "s",  now.adding(-secondsAgo), std::nullopt};
}

std::vector<FinishedRun> sampleFinished(Instant now) {
    using Chip = FinishedRun::Chip;
    return {
        finishedRun(Chip::claude, runTitle, 252, true, "quorvel", 90, now),
        finishedRun(Chip::shell, "pnpm test", 18, true, "pellucin", 1500, now),
        finishedRun(Chip::shell, "pnpm build", 41, false, "pellucin", 7200, now),
    };
}

}  // namespace

// The std::less<> comparator allows lookup by string_view without building a string. idle, running
// and muted have no sound entry.
const std::map<std::string, Sound, std::less<>>& sounds() {
    static const std::map<std::string, Sound, std::less<>> table{
        {"longrun", Sound::tick}, {"done", Sound::fanfare},      {"needsyou", Sound::alarm},
        {"broke", Sound::buzz},   {"crashed", Sound::powerdown},
    };
    return table;
}

DeviceDisplay display(std::string_view name, Instant now) {
    const SessionState state = stateNamed(name, now);
    // "muted" falls through stateNamed to the done state, and build then applies the muted look
    // over it.
    const bool muted = name == "muted";
    // Only the done sample's own row shows the run's duration; the muted sample keeps the done
    // state underneath but its row reads as a plain done row.
    const bool carriesDuration = state.is(SessionState::Kind::done) && !muted;
    std::vector<RunningRow> rows;
    // The idle sample shows no running rows.
    if (name != "idle") rows = sampleRows(state, carriesDuration, now);
    // The sample always passes three watched sessions and uses now as the event time.
    return DeviceDisplay::build(state, muted, sampleProject, now, 3, std::move(rows), sampleFinished(now), now);
}

DeviceDisplay display(std::string_view name) { return display(name, Instant::now()); }

// Looping motions hold for 3 s. Other motions hold for their length plus 1.2 s, with 3 s as the
// minimum: done gives 4.4 s, crashed gives 2.0 s and so 3 s, and muted (length 0) gives 3 s.
double dwell(std::string_view name) {
    const MascotMotion motion = display(name).motion;
    if (loops(motion)) return 3.0;
    return std::max(3.0, duration(motion) + 1.2);
}

// Twelve runs with secondsAgo rising from 90, so the list runs from newest to oldest. The third
// run has no duration.
std::vector<FinishedRun> finishedRuns(Instant now) {
    using Chip = FinishedRun::Chip;
    return {
        finishedRun(Chip::claude, runTitle, 252, true, "quorvel", 90, now),
        finishedRun(Chip::shell, "pnpm test", 18, true, "pellucin-v2-g4", 1500, now),
        finishedRun(Chip::shell, "pnpm build", std::nullopt, false, "pellucin-v2-g4", 2400, now),
        finishedRun(Chip::claude, "tighten onboarding copy for the empty states", 65, true, "tessaloom", 5000, now),
        finishedRun(Chip::claude, "dotfiles", 44, true, "dotfiles", 7200, now),
        finishedRun(Chip::claude, "run the shots rig", 3730, true, "pellucin-v2-g4", 90000, now),
        finishedRun(Chip::shell, "npm run lint", 9, true, "vornish-site", 91000, now),
        finishedRun(Chip::claude, "fix the hero video loop on mobile", 391, true, "vornish-site", 95000, now),
        finishedRun(Chip::claude, "write release notes", 167, true, "quorvel", 99000, now),
        finishedRun(Chip::shell, "xcodebuild test", 221, true, "quorvel", 103000, now),
        finishedRun(Chip::claude, "migrate settings to keychain", 1260, true, "quorvel", 110000, now),
        finishedRun(Chip::claude, "tidy the decisions log", 38, true, "quorvel", 120000, now),
    };
}

std::vector<FinishedRun> finishedRuns() { return finishedRuns(Instant::now()); }

}  // namespace quorvel::DeviceSamples
