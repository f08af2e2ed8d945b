// Hook events reach the state machine by two roads: posted live to the event server, or
// spooled as files when the post failed. The helper stamps each event when it receives it;
// here the two roads are merged back into that order, so a spooled event is never applied
// after a later event of its session that went straight in, nor before an earlier one that
// the server accepted and still holds.
#include <chrono>

#include "app/intake/EventStamp.hpp"
#include "app/intake/SpoolDrain.hpp"
#include "app/model/sessions/SessionsPart.hpp"

namespace quorvel {

void SessionsPart::receiveLiveEvent(HookEvent event, std::string keptAs) {
    believeStamp(event, services_.clock->now().unixSeconds(), readBootStamp());
    if (shutDown_) {
        handleHookEvent(event, true);
        if (!keptAs.empty()) handledFrom(EventFile{std::move(keptAs), true});
        return;
    }
    liveWaitingStamps_.insert(event);
    liveWaiting_.push_back(LiveEvent{std::move(event), std::move(keptAs)});
    // Behind a backlog the event waits for its turn; otherwise it goes now, once the spool
    // has been looked at.
    if (spoolBacklog_.empty()) {
        handleIntake();
    } else {
        handleIntakeLater();
    }
}

void SessionsPart::drainSpool() {
    if (shutDown_) return;
    takeBackKeptEvents();
    if (!spoolNotifier_ && spoolWatch_.descriptor() >= 0) {
        // A spooled event is handled when it lands rather than at the next tick: its place
        // among live events is then known before later ones arrive.
        spoolNotifier_ = std::make_unique<QSocketNotifier>(spoolWatch_.descriptor(), QSocketNotifier::Read);
        connect(spoolNotifier_.get(), &QSocketNotifier::activated, this, [this] { drainSpool(); });
    }
    // Temporaries abandoned since the last listing change nothing the watch sees: they are
    // swept up by a listing at least once in their lifetime.
    if (std::chrono::steady_clock::now() - spoolListedAt_ >= std::chrono::duration<double>(staleTemporarySeconds)) {
        spoolMayHaveNew_ = true;
    }
    refillSpoolBacklog();
    handleIntake();
}

void SessionsPart::refillSpoolBacklog() {
    // Asked every time, so the watch's descriptor is quiet again whatever the backlog holds.
    if (spoolWatch_.mayHaveChanged()) spoolMayHaveNew_ = true;
    if (!spoolBacklog_.empty() || !spoolMayHaveNew_) return;
    spoolMayHaveNew_ = false;
    spoolListedAt_ = std::chrono::steady_clock::now();
    std::set<std::string> handledFiles = unsavedSpoolFiles_;
    for (const EventFile& file : awaitingCheckpoint_) {
        if (!file.kept) handledFiles.insert(file.name);
    }
    for (const EventFile& file : filesToRemove_) {
        if (!file.kept) handledFiles.insert(file.name);
    }
    std::vector<SpooledEvent> spooled = readSpool(services_.paths.spool(), handledFiles, &stuckSpoolEntries_);
    const double readAt = services_.clock->now().unixSeconds();
    const std::optional<BootStamp> bootAt = readBootStamp();
    bool restamped = false;
    for (SpooledEvent& each : spooled) restamped |= believeStamp(each.event, readAt, bootAt);
    if (restamped) sortByReceiveOrder(spooled, [](const SpooledEvent& each) -> const HookEvent& { return each.event; });
    spoolBacklog_.assign(std::make_move_iterator(spooled.begin()), std::make_move_iterator(spooled.end()));
}

bool SessionsPart::acceptedEarlierThan(const HookEvent& event) const {
    if (liveWaitingStamps_.holdsOneBefore(event)) return true;
    return server_ && server_->holdsEventStampedBefore(event);
}

void SessionsPart::handleIntake() {
    const auto sliceEnd =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(spoolSliceSeconds));
    // The spooled event next in turn waits for an accepted event the server still holds: the
    // server hands that over and the intake goes on from there.
    bool heldForServer = false;
    // Saves of the sessions fail with the bound reached: the spool waits for the one that
    // works (the tick tries again), live events go on unless an older spooled one waits.
    bool heldForSave = false;
    while (!shutDown_) {
        // Before a live event goes, the spool is looked at again: a helper that couldn't post
        // an earlier event has spooled it by now.
        if (!liveWaiting_.empty()) refillSpoolBacklog();
        if (spoolBacklog_.empty() && liveWaiting_.empty()) break;
        if (!makeRoomForHandledFiles(sliceEnd)) {
            // The removals are behind: they go on in the next slice.
            if (!filesToRemove_.empty()) break;
            if (!spoolBacklog_.empty()) {
                heldForSave = true;
                break;
            }
        }
        const bool spooledNext = !spoolBacklog_.empty() && !acceptedEarlierThan(spoolBacklog_.front().event);
        if (spooledNext) {
            SpooledEvent spooled = std::move(spoolBacklog_.front());
            spoolBacklog_.pop_front();
            handleHookEvent(spooled.event, false);
            // Each file goes only once the sessions file marks its event applied: a crash or a
            // full disk leaves the events not yet saved in the folder. Until then, and while it
            // can't be removed, it is not read again in this run, so its event is not handled
            // twice.
            handledFrom(EventFile{std::move(spooled.name), false});
        } else if (!liveWaiting_.empty()) {
            LiveEvent live = std::move(liveWaiting_.front());
            liveWaiting_.pop_front();
            liveWaitingStamps_.erase(live.event);
            handleHookEvent(live.event, true);
            if (!live.keptAs.empty()) handledFrom(EventFile{std::move(live.keptAs), true});
        } else {
            heldForServer = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= sliceEnd) break;
    }
    const bool intakeIdle = spoolBacklog_.empty() && liveWaiting_.empty();
    if (intakeIdle && spooledHandledAlready_ > 0) {
        logger_.notice("Skipped " + std::to_string(spooledHandledAlready_) +
                       " spooled events handled already (posted too, or left in the spool by an earlier run)");
        spooledHandledAlready_ = 0;
    }
    // Removing a file can wait on the disk for milliseconds (a file system that discards
    // freed blocks at once, a busy device): paid per file, it would hold the events behind a
    // backlog for seconds. They go once the intake is idle, or in step with a backlog past a
    // bound (`makeRoomForHandledFiles`).
    if (intakeIdle && !shutDown_) removeHandledSpoolFiles(sliceEnd);
    const bool workLeft = (!intakeIdle && !heldForSave) || !filesToRemove_.empty();
    if (!workLeft || heldForServer || shutDown_) return;
    handleIntakeLater();
}

bool SessionsPart::makeRoomForHandledFiles(std::chrono::steady_clock::time_point sliceEnd) {
    if (handledFilesLeft() < filesToRemoveBound) return true;
    // The saves that mark events applied come every few rows, but a file's removal may wait
    // on the disk for milliseconds: paid per event, the removals would fall behind a backlog
    // until the oldest files outlived the identities the sessions file keeps. So the events
    // wait for them here, in step, and the drain goes at the pace of the slower of the two.
    // Down to half the bound: the files marked already go first, and a save, which costs far
    // more than a removal, marks the rest only when those don't make the room. Each call
    // saves or removes one at least.
    const std::size_t target = filesToRemoveBound / 2;
    if (filesToRemove_.size() <= target && !awaitingCheckpoint_.empty()) sessionSaver_.saveNow();
    const std::size_t keep = awaitingCheckpoint_.size() >= target ? 0 : target - awaitingCheckpoint_.size();
    if (filesToRemove_.size() > keep) removeHandledSpoolFiles(sliceEnd, keep);
    return handledFilesLeft() < filesToRemoveBound;
}

void SessionsPart::handleIntakeLater() {
    if (spoolSliceQueued_) return;
    spoolSliceQueued_ = true;
    hops_.later([this] {
        spoolSliceQueued_ = false;
        handleIntake();
    });
}

void SessionsPart::removeHandledSpoolFiles(std::chrono::steady_clock::time_point sliceEnd, std::size_t keep) {
    // In the order handled, so the file left longest is always the next to go; at least one
    // per slice, so the removals move on however long the events took.
    while (filesToRemove_.size() > keep) {
        EventFile file = std::move(filesToRemove_.front());
        filesToRemove_.pop_front();
        // A kept file that can't be removed is never read in this run; one in the spool is
        // tried again after the next save.
        if (!removeEventFile(file) && !file.kept) unsavedSpoolFiles_.insert(std::move(file.name));
        if (std::chrono::steady_clock::now() >= sliceEnd) break;
    }
}

bool SessionsPart::removeEventFile(const EventFile& file) {
    // A folder swapped for a link mid-drain fails every file of the backlog at once.
    const std::string folder = file.kept ? keptEventsFolder(services_.paths) : services_.paths.spool();
    return quorvel::removeSpoolFile(folder, file.name, spoolRemovalFailures_, services_.clock->now());
}

}  // namespace quorvel
