/*
 * Turns one session state into the DeviceDisplay snapshot that the faces draw. build maps the
 * state to a face, a motion and a motion key, takes the copy text from CopyBook, and fills the
 * floppy label for a done state. It also trims the running and finished lists to shownRows while
 * keeping their full counts. acknowledgeable is set after construction, and muting is applied
 * last, over the fields already computed.
 */
#include "kit/visuals/model/DeviceDisplay.hpp"

#include "kit/engine/Durations.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

// Keeps at most shownRows entries: five rows come back as three, and two rows come back unchanged.
template <typename T>
std::vector<T> firstRows(std::vector<T> rows) {
    if (rows.size() > DeviceDisplay::shownRows) rows.resize(DeviceDisplay::shownRows);
    return rows;
}

// The broke and crashed states are the alarm states; they turn on both broke and headlineAlarm.
bool isAlarm(const SessionState& state) {
    return state.is(SessionState::Kind::broke) || state.is(SessionState::Kind::crashed);
}

}  // namespace

// The default counts read running and finished after those members are moved in, so they depend on
// the list members being declared before the count members. An empty motionKey falls back to the
// motion's raw value.
DeviceDisplay::DeviceDisplay(Fields fields)
    : face(fields.face),
      broke(fields.broke),
      headline(std::move(fields.headline)),
      headlineAlarm(fields.headlineAlarm),
      detailMain(std::move(fields.detailMain)),
      detailSuffix(std::move(fields.detailSuffix)),
      project(std::move(fields.project)),
      eventTime(fields.eventTime),
      live(fields.live),
      running(std::move(fields.running)),
      finished(std::move(fields.finished)),
      runningCount(fields.runningCount.value_or(static_cast<std::int64_t>(running.size()))),
      finishedCount(fields.finishedCount.value_or(static_cast<std::int64_t>(finished.size()))),
      floppyOut(fields.floppyOut),
      acknowledgeable(false),
      floppyLabel(std::move(fields.floppyLabel)),
      motion(fields.motion),
      motionKey(fields.motionKey.empty() ? std::string(rawValue(fields.motion)) : std::move(fields.motionKey)),
      now(fields.now) {}

// longRun and needsYou share the shocked face. The return after the switch covers enum values that
// match no case.
PixelArt::Face DeviceDisplay::faceFor(const SessionState& state) {
    using PixelArt::Face;
    switch (state.kind()) {
        case SessionState::Kind::idle: return Face::happy;
        case SessionState::Kind::running: return Face::working;
        case SessionState::Kind::longRun: return Face::shocked;
        case SessionState::Kind::done: return Face::wink;
        case SessionState::Kind::needsYou: return Face::shocked;
        case SessionState::Kind::broke: return Face::angry;
        case SessionState::Kind::crashed: return Face::dead;
    }
    return Face::happy;
}

MascotMotion DeviceDisplay::motionFor(const SessionState& state) {
    switch (state.kind()) {
        case SessionState::Kind::idle: return MascotMotion::idle;
        case SessionState::Kind::running: return MascotMotion::running;
        case SessionState::Kind::longRun: return MascotMotion::longRun;
        case SessionState::Kind::done: return MascotMotion::done;
        case SessionState::Kind::needsYou: return MascotMotion::needsYou;
        case SessionState::Kind::broke: return MascotMotion::broke;
        case SessionState::Kind::crashed: return MascotMotion::crashed;
    }
    return MascotMotion::idle;
}

DeviceDisplay DeviceDisplay::build(const std::optional<SessionState>& shownState, bool muted,
                                   const std::optional<std::string>& project, std::optional<Instant> eventTime,
                                   std::int64_t sessionCount, std::vector<RunningRow> running,
                                   std::vector<FinishedRun> finished, Instant now) {
    // When no state is shown, the snapshot is built as if the session were idle.
    const SessionState state = shownState.value_or(SessionState::idle());
    const bool alarm = isAlarm(state);

    CopyBook::RowText text = CopyBook::rowText(state, now);
    // The idle state replaces the row text with the count of watched sessions and drops the detail
    // part.
    if (state.is(SessionState::Kind::idle)) {
        text.title = CopyBook::watching(sessionCount);
        text.detail.reset();
    }

    bool floppyOut = false;
    FloppyLabel label;
    // Only a done state ejects the floppy. Its label holds the project in upper case, and the
    // duration in upper case or an empty string when the run has no duration.
    if (const auto* done = state.as<SessionState::Done>()) {
        floppyOut = true;
        if (project) label.project = text::uppercased(*project);
        label.duration = done->duration ? text::uppercased(Durations::shortText(*done->duration)) : "";
    }

    const MascotMotion motion = motionFor(state);
    std::string motionKey(rawValue(motion));
    // One-shot motions add the row text to their key, so a new done, broke or crashed episode with
    // different text gets a new key, as in "done|" followed by the joined title and detail.
    if (playsOnce(motion)) motionKey += "|" + CopyBook::joined({text.title, text.detail});

    // The counts are taken before the lists are moved and trimmed, so five running rows show three
    // while runningCount stays 5.
    const auto runningCount = static_cast<std::int64_t>(running.size());
    const auto finishedCount = static_cast<std::int64_t>(finished.size());
    DeviceDisplay display(Fields{
        .face = faceFor(state),
        .broke = alarm,
        .headline = CopyBook::headline(state),
        .headlineAlarm = alarm,
        .detailMain = std::move(text.title),
        .detailSuffix = std::move(text.detail),
        .project = project.value_or(std::string(CopyBook::noTerminals)),
        .eventTime = eventTime,
        .live = true,
        .running = firstRows(std::move(running)),
        .finished = firstRows(std::move(finished)),
        .runningCount = runningCount,
        .finishedCount = finishedCount,
        .floppyOut = floppyOut,
        .floppyLabel = std::move(label),
        .motion = motion,
        .motionKey = std::move(motionKey),
        .now = now,
    });
    // Set here because the constructor always starts it false; done, needsYou, broke and crashed
    // states can be acknowledged.
    display.acknowledgeable = state.is(SessionState::Kind::done) || state.is(SessionState::Kind::needsYou) || alarm;

    // Muting overrides only the look and the headline. The rows, counts, floppy label and
    // acknowledgeable keep the values of the underlying state.
    if (muted) {
        display.motion = MascotMotion::muted;
        display.motionKey = "muted";
        display.face = PixelArt::Face::sleepy;
        display.headline = CopyBook::mutedHeadline;
        display.headlineAlarm = false;
        display.broke = false;
    }
    return display;
}

std::string DeviceDisplay::detail() const { return CopyBook::joined({detailMain, detailSuffix}); }

}  // namespace quorvel
