#pragma once
// Keeps the sessions in progress on disk as they change: a burst of changes costs one save, at
// most one every `intervalMilliseconds`, so the cost of an event stays flat however many
// sessions there are; `saveNow` (at quit) saves at once. A save that failed (a full disk) is
// owed until one works: `retryIfOwed` at each tick asks for it again.
//
// Each save is the checkpoint of the events applied so far (their identities go with the
// sessions): it waits while `ready` says what those events produced is not all on disk yet
// (the finished list behind), and `saved` learns of each one that worked, so the files of the
// events it covers can go. Main thread.
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "app/stores/RecentEventIDs.hpp"
#include "app/stores/SessionStore.hpp"
#include "kit/engine/StateMachine.hpp"
#include "platform/time/Instant.hpp"

namespace quorvel {

class SessionSaver {
public:
    static constexpr int intervalMilliseconds = 1000;

    /// What the saver asks before a save and tells after one.
    struct Hooks {
        /// Whether a save may be written now; without it, always.
        std::function<bool()> ready;
        /// After each save that worked.
        std::function<void()> saved;
        /// The needs-you banners still shown, kept with the sessions; without it, none.
        std::function<SessionStore::NeedsYouBanners()> needsYouBanners;
    };

    /// Saves `machine` and `handledEvents` into `folder` (the application-support folder),
    /// stamped with `now`. All three must outlive the saver.
    SessionSaver(std::string folder, const StateMachine& machine, const RecentEventIDs& handledEvents,
                 std::function<Instant()> now, Hooks hooks = {});
    SessionSaver(const SessionSaver&) = delete;
    SessionSaver& operator=(const SessionSaver&) = delete;

    SessionStore& store() { return store_; }
    /// A save soon: at once when the last one is an interval old, else when it will be.
    void saveSoon();
    /// A save now; a save waiting for its time is not needed any more. Whether the file holds
    /// the sessions as they are now.
    bool saveNow();
    /// A save soon when the last one failed or waited: what the file holds is still behind.
    void retryIfOwed();

private:
    SessionStore store_;
    const StateMachine& machine_;
    const RecentEventIDs& handledEvents_;
    std::function<Instant()> now_;
    Hooks hooks_;
    QTimer timer_;
    std::chrono::steady_clock::time_point savedAt_{};
    bool owed_ = false;
};

}  // namespace quorvel
