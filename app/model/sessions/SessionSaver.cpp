/*
 * Saves go through one single-shot timer whose timeout calls `saveNow`, which writes through the
 * store and records whether a save is still owed; `retryIfOwed` rearms the timer only while one
 * is.
 */
#include "app/model/sessions/SessionSaver.hpp"

#include <algorithm>

namespace quorvel {

SessionSaver::SessionSaver(std::string folder, const StateMachine& machine, const RecentEventIDs& handledEvents,
                           std::function<Instant()> now, Hooks hooks)
    : store_(std::move(folder)),
      machine_(machine),
      handledEvents_(handledEvents),
      now_(std::move(now)),
      hooks_(std::move(hooks)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { saveNow(); });
}

void SessionSaver::saveSoon() {
    // A timer already armed covers this change too, so a burst of calls costs one save.
    if (timer_.isActive()) return;
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - savedAt_);
    // Example: last save 300 ms ago gives a 700 ms wait; never saved, `since` is huge and the wait
    // is 0.
    const auto wait = std::max<std::chrono::milliseconds::rep>(intervalMilliseconds - since.count(), 0);
    timer_.start(static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait, intervalMilliseconds)));
}

bool SessionSaver::saveNow() {
    timer_.stop();
    // Marking events applied whose rows aren't saved would lose those rows to a crash.
    if (hooks_.ready && !hooks_.ready()) {
        // Owed, so the next `retryIfOwed` asks again.
        owed_ = true;
        return false;
    }
    // Stamped even when the write fails, so a failing disk is retried at most once per interval.
    savedAt_ = std::chrono::steady_clock::now();
    owed_ = !store_.save(machine_, handledEvents_, now_(),
                         hooks_.needsYouBanners ? hooks_.needsYouBanners() : SessionStore::NeedsYouBanners{});
    if (!owed_ && hooks_.saved) hooks_.saved();
    return !owed_;
}

void SessionSaver::retryIfOwed() {
    if (owed_) saveSoon();
}

}  // namespace quorvel
