#include "app/model/sessions/SessionsPart.hpp"

#include <algorithm>
#include <utility>

#include "app/intake/SpoolWrite.hpp"
#include "app/model/sessions/RunsEndedMeanwhile.hpp"
#include "kit/engine/Quorvel.hpp"

namespace quorvel {

SessionsPart::SessionsPart(Services services, const ModelHops& hops, StateMachineSettings machineSettings,
                           SessionNeighbours neighbours, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      hops_(hops),
      neighbours_(std::move(neighbours)),
      logger_(Quorvel::macBundleID, "App"),
      machine_(std::move(machineSettings)),
      finishedStore_(services_.paths.appSupport()),
      spoolWatch_(services_.paths.spool()),
      sessionSaver_(
          services_.paths.appSupport(), machine_, handledEventIDs_, [clock = services_.clock] { return clock->now(); },
          SessionSaver::Hooks{[this] {
                                  // A save marks the events handled so far applied: what they
                                  // still owe the user goes out first.
                                  giveOwedBanners();
                                  if (!finishedSaved_) saveFinished();
                                  return finishedSaved_;
                              },
                              [this] { checkpointed(); }, [this] { return services_.notifier.kept(); }}) {
    ticker_.setSingleShot(true);
    ticker_.setInterval(tickIntervalMilliseconds);
    connect(&ticker_, &QTimer::timeout, this, [this] {
        tick();
        // The next tick is five seconds after this one ended, however long it took.
        ticker_.start();
    });
    finished_ = finishedStore_.load();
    // Runs that spanned a restart go on where they were; the stale-session time bounds how
    // old a kept session may be, the table's bound how many. The events handled before stay
    // handled: one whose spool file couldn't be removed is read again at this start.
    if (auto kept = sessionSaver_.store().load(services_.clock->now(), machine_.settings.staleAfter,
                                               StateMachine::hardMaxSessions)) {
        // The finished list is saved the moment a run ends, the sessions a moment later: a
        // run the list holds as ended is not taken back as running.
        if (const std::size_t ended = endRunsFinishedMeanwhile(kept->sessions, finished_); ended > 0) {
            logger_.notice("Took back " + std::to_string(ended) +
                           " saved sessions as ended: the finished list holds runs they still had in progress");
            sessionSaver_.saveSoon();
        }
        machine_.nextNumber = std::max(machine_.nextNumber, kept->nextNumber);
        machine_.adopt(std::move(kept->sessions));
        for (const std::string& id : kept->handledEventIDs) handledEventIDs_.insert(id);
        // A question shown before the restart goes once its session has moved on, meanwhile
        // or from now on.
        services_.notifier.adopt(kept->needsYouBanners);
        services_.notifier.withdrawStale(machine_.sessions);
    }
    // A file written by hand or by another build may hold more than the list ever keeps; one
    // whose newest rows the sessions file doesn't mark (a death, or saves of the sessions that
    // failed) keeps those until their events, applied again from their files, are saved.
    unmarkedRows_.addUnmarked(finished_, handledEventIDs_);
    trimToCap(finished_, finishedCap, unmarkedRows_);
    // The number a service gave a question is kept with the sessions as soon as it comes.
    services_.notifier.onKeptChanged([this] {
        if (!shutDown_) sessionSaver_.saveSoon();
    });
}

SessionsPart::~SessionsPart() {
    services_.notifier.onKeptChanged({});
    ticker_.stop();
    server_.reset();
}

// ---- tracked setters ------------------------------------------------------------------------

void SessionsPart::setFinished(std::vector<FinishedRun> runs) {
    assignTracked(*this, finished_, std::move(runs), &SessionsPart::finishedChanged);
}

void SessionsPart::setServerProblem(std::optional<std::string> problem) {
    assignTracked(*this, serverProblem_, std::move(problem), &SessionsPart::serverProblemChanged);
}

void SessionsPart::mutateMachine(const std::function<void(StateMachine&)>& change) {
    change(machine_);
    // A needs-you banner asks for the user only while the session waits (not after an answer,
    // a new prompt, a dismiss or its end).
    services_.notifier.withdrawStale(machine_.sessions);
    emit machineChanged();
    emit changed();
}

void SessionsPart::setMachineSettings(StateMachineSettings settings) {
    mutateMachine([&](StateMachine& machine) { machine.settings = std::move(settings); });
}

void SessionsPart::dismiss(const std::string& sessionID) {
    mutateMachine([&](StateMachine& machine) { machine.dismiss(sessionID); });
    // An acknowledged alert stays acknowledged after a restart.
    if (!shutDown_) sessionSaver_.saveSoon();
}

// ---- start-up, saving and the end -----------------------------------------------------------

void SessionsPart::startTicking() {
    // Runs kept from before a restart hold the machine awake again without waiting a tick.
    if (!machine_.sessions.empty()) settleLater();
    ticker_.start();
}

void SessionsPart::saveFinished() { finishedSaved_ = finishedStore_.save(finished_); }

void SessionsPart::saveFinishedLater() {
    // Behind now: a save of the sessions writes the list first (`SessionSaver::Hooks::ready`).
    finishedSaved_ = false;
    if (finishedSaveQueued_) return;
    finishedSaveQueued_ = true;
    hops_.later([this] {
        finishedSaveQueued_ = false;
        if (!finishedSaved_ && !shutDown_) saveFinished();
    });
}

void SessionsPart::saveNow() {
    saveFinished();
    sessionSaver_.saveNow();
}

void SessionsPart::handledFrom(EventFile file) {
    awaitingCheckpoint_.push_back(std::move(file));
    if (!shutDown_) sessionSaver_.saveSoon();
}

void SessionsPart::checkpointed() {
    rowsSinceCheckpoint_ = 0;
    alertSinceCheckpoint_ = false;
    // The rows this save marks may leave the list: one held past its cap goes now. Once the
    // spool read at start is through, every event that could come again has.
    unmarkedRows_.saved(handledEventIDs_,
                        spoolListedAt_ != std::chrono::steady_clock::time_point{} && spoolBacklog_.empty());
    if (finished_.size() > finishedCap) {
        std::vector<FinishedRun> runs = finished_;
        if (trimToCap(runs, finishedCap, unmarkedRows_)) {
            setFinished(std::move(runs));
            saveFinished();
        }
    }
    if (awaitingCheckpoint_.empty() && unsavedSpoolFiles_.empty()) return;
    // The sessions file's rename reaches the disk before the files it covers leave it, so
    // not even a power cut leaves those events neither in a file nor marked applied. Unflushed,
    // they stay for a later save's flush (or the next start, which knows them as applied).
    if (auto flushed = flushFolder_(services_.paths.appSupport()); !flushed) {
        if (!folderFlushFailed_) {
            logger_.error(
                "Couldn't flush the saved sessions to disk; the files of the events they mark applied "
                "stay until a flush works: " +
                flushed.error().message);
        }
        folderFlushFailed_ = true;
        return;
    }
    folderFlushFailed_ = false;
    for (EventFile& file : awaitingCheckpoint_) filesToRemove_.push_back(std::move(file));
    awaitingCheckpoint_.clear();
    for (const std::string& name : unsavedSpoolFiles_) filesToRemove_.push_back(EventFile{name, false});
    unsavedSpoolFiles_.clear();
    if (!shutDown_) handleIntakeLater();
}

void SessionsPart::checkpointIfDue() {
    if (shutDown_) return;
    if (rowsSinceCheckpoint_ >= rowsBetweenCheckpoints || alertSinceCheckpoint_) sessionSaver_.saveNow();
}

void SessionsPart::takeBackKeptEvents() {
    if (keptEventsTakenBack_) return;
    keptEventsTakenBack_ = true;
    if (moveKeptEventsIntoSpool(keptEventsFolder(services_.paths), services_.paths.spool()) > 0) {
        spoolMayHaveNew_ = true;
    }
}

void SessionsPart::shutDown() {
    if (shutDown_) return;
    // From here on the spool drain stops and no event is handled: a session manager at
    // log-out doesn't wait for a backlog.
    shutDown_ = true;
    ticker_.stop();
    spoolNotifier_.reset();
    if (server_) {
        server_->stop();
        // A keeping server's events are on disk already, and go to the spool at the next start.
        std::vector<HookEvent> waiting = server_->takeWaitingEvents();
        if (!keeper_) writeSpoolFiles(services_.paths.spool(), waiting);
    }
    // Live events still waiting behind the spool keep their turn next time: on disk already
    // when kept, else written to the spool.
    std::vector<HookEvent> unkept;
    for (LiveEvent& live : liveWaiting_) {
        if (live.keptAs.empty()) unkept.push_back(std::move(live.event));
    }
    writeSpoolFiles(services_.paths.spool(), unkept);
    liveWaiting_.clear();
    liveWaitingStamps_.clear();
    saveNow();
    // What the last save covers goes while there is time; the rest is known as applied.
    removeHandledSpoolFiles(std::chrono::steady_clock::now() +
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(quitRemovalSeconds)));
    // The server is stopped: what it kept and nobody handled waits in the spool, as a
    // build that keeps nothing would have left it, and known as applied where it was.
    if (keeper_) moveKeptEventsIntoSpool(keptEventsFolder(services_.paths), services_.paths.spool());
    copiesHandledAlready_.sayAllRepeats(services_.clock->now());
    spoolRemovalFailures_.sayAllRepeats(services_.clock->now());
    keeper_.reset();
    services_.keepAwake.set(false);
}

}  // namespace quorvel
