#pragma once
// Stand-ins for every service of the app model: each records what the model asked of it in one
// shared `Recorded`, answers as the test sets it up, and runs on the caller's thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/AppModel.hpp"
#include "platform/services/InMemorySecretStore.hpp"
#include "tests/support/EveningClock.hpp"
#include "tests/support/FakeSleepInhibitor.hpp"

namespace quorvel::testing {

/// What the stand-ins saw.
struct Recorded {
    // Banners.
    std::vector<NotificationCenter::Banner> banners;
    // The identifiers of banners taken back.
    std::vector<std::string> bannersRemoved;
    // Banners of an earlier run taken back.
    std::vector<NotificationCenter::Shown> bannersWithdrawn;
    // Read on every bannersAllowed call, so a test can change it between calls to change what the
    // model learns.
    bool bannersAllowed = true;
    // Counts authorization requests; each one is granted at once.
    int permissionRequests = 0;
    int notificationSettingsOpened = 0;
    // What opening them answers: the settings program's command, or why there is none.
    Expected<std::string, NotificationCenter::SettingsUnavailable> notificationSettingsAnswer =
        std::string("gnome-control-center notifications");
    // Sounds: the sound's name and the gain it was played at.
    std::vector<std::pair<std::string, double>> sounds;
    // Sounds stopped while playing (every sound counts as playing until stopped).
    std::vector<std::string> soundsStopped;
    // Keep-awake holds taken and kept now.
    testing::SleepHolds sleepHolds;
    // Presence.
    ScreenStateMonitor::Handler screenEvents;
    // Idle time.
    double idleSeconds = 0;
    int idleQueries = 0;
    // Pushes.
    std::vector<OutgoingPush> pushes;
    std::deque<std::optional<std::string>> pushFailures;  // front: the next push's outcome
    // Live Activities.
    struct Reconcile {
        std::vector<std::string> sessionIDs;
        bool away = false;
        std::optional<PhoneDevice> phone;
        Instant now;
    };
    // One entry per reconcile call, keeping only the session ids in the order they were given.
    std::vector<Reconcile> reconciles;
    // Incremented by each RecordingLiveActivity constructor, so it counts the coordinators the
    // model built.
    int liveActivitiesMade = 0;
    int orphanCleanUps = 0;
    // The phone exchange.
    std::vector<std::string> syncCalls;  // in call order
    // When one of these failure fields is set, every call of its token-sync method fails with that
    // text until a test clears it. Unlike push failures, they are not used up.
    std::optional<std::string> subscriptionFailure;
    std::optional<std::string> fetchFailure;
    std::optional<std::string> acknowledgeFailure;
    std::optional<std::string> deleteFailure;
    std::optional<std::string> publishFailure;
    std::vector<PhoneDevice> phones;
    std::vector<std::string> testRequests;
    std::vector<MacAck> acks;
    std::vector<std::string> deletedRequests;
    std::vector<ListMirror> published;
    // The desktop.
    std::vector<std::string> errorAlerts;
    std::vector<bool> dockChanges;
    // Open panels: their titles, and the file the user picks in each (absent: cancelled).
    std::vector<std::string> openPanels;
    std::optional<std::string> chosenFile;
    std::vector<std::string> openedFolders;
    // The terminal finder's desktop: windows asked for as "<classes> | <title>", and the
    // answer to give; desktop entries started.
    std::vector<std::string> windowActivations;
    // Returned by every activate call; false tells the model no window matched, but the request is
    // still recorded.
    bool windowFound = true;
    std::vector<std::string> launchedEntries;
    // Keyring failures by service name (every call for that service fails).
    std::map<std::string, std::string> keychainFailures;
};

// Time moves only when a test assigns current. Starting at evening keeps results independent of
// the real clock.
class SettableClock final : public Clock {
public:
    Instant current = evening;
    Instant now() const override { return current; }
};

// Work runs synchronously inside run, so nothing is ever pending. That is why waitUntilIdleFor
// reports true without waiting.
class InlineWorkQueue final : public WorkQueue {
public:
    void run(std::function<void()> work) override { work(); }
    void waitUntilIdle() override {}
    bool waitUntilIdleFor(std::chrono::milliseconds) override { return true; }
};

class RecordingNotificationCenter final : public NotificationCenter {
public:
    explicit RecordingNotificationCenter(Recorded& recorded) : recorded_(recorded) {}
    // Grants permission synchronously, before this method returns.
    void requestAuthorization(AuthorizationCompletion completion) override {
        ++recorded_.permissionRequests;
        completion(true);
    }
    void bannersAllowed(AllowedCompletion completion) override { completion(recorded_.bannersAllowed); }
    void add(const Banner& banner, AddCompletion completion) override {
        recorded_.banners.push_back(banner);
        // The second field is the banner count after appending: the first banner is answered with
        // 1, the second with 2, and so on.
        completion(Shown{":1.7", static_cast<std::uint32_t>(recorded_.banners.size())});
    }
    void remove(const std::string& identifier) override { recorded_.bannersRemoved.push_back(identifier); }
    void withdraw(const Shown& shown) override { recorded_.bannersWithdrawn.push_back(shown); }
    void openSettings(OpenSettingsCompletion completion) override {
        ++recorded_.notificationSettingsOpened;
        // Answers with whatever notificationSettingsAnswer holds, a command or a
        // SettingsUnavailable, so a test picks the branch the model takes.
        completion(recorded_.notificationSettingsAnswer);
    }

private:
    Recorded& recorded_;
};

class RecordingSoundOutput final : public SoundOutput {
public:
    explicit RecordingSoundOutput(Recorded& recorded) : recorded_(recorded) {}
    // The sound files the testbed writes differ in length: one sample for the first sound,
    // two for the second, and so on.
    Expected<std::unique_ptr<SoundVoice>, SoundOutputError> prepare(std::vector<std::int16_t> samples) override {
        // Example: the file of allSounds[2] holds three samples, so size() - 1 is 2 and maps back
        // to that sound. An empty sample vector wraps size() - 1 to the largest size_t, and at
        // throws std::out_of_range.
        const Sound sound = allSounds.at(samples.size() - 1);
        // Each voice has its own playing flag but writes into the shared Recorded under its
        // sound's name.
        return std::unique_ptr<SoundVoice>(std::make_unique<Voice>(recorded_, std::string(rawValue(sound))));
    }

private:
    class Voice final : public SoundVoice {
    public:
        Voice(Recorded& recorded, std::string name) : recorded_(recorded), name_(std::move(name)) {}
        // Every play is recorded with its gain, even when the voice is already playing.
        void play(double gain) override {
            recorded_.sounds.emplace_back(name_, gain);
            playing_ = true;
        }
        bool isPlaying() const override { return playing_; }
        // Records the name on every call, whether or not play came first.
        void stop() override {
            recorded_.soundsStopped.push_back(name_);
            playing_ = false;
        }

    private:
        Recorded& recorded_;
        std::string name_;
        bool playing_ = false;
    };
    Recorded& recorded_;
};

class HandOverScreenStateMonitor final : public ScreenStateMonitor {
public:
    explicit HandOverScreenStateMonitor(Recorded& recorded) : recorded_(recorded) {}
    // Keeps the model's handler so a test can call recorded.screenEvents to feed screen changes;
    // until start runs there is nothing to call.
    void start(Handler handler) override { recorded_.screenEvents = std::move(handler); }

private:
    Recorded& recorded_;
};

class SettableIdleTime final : public UserIdleTime {
public:
    explicit SettableIdleTime(Recorded& recorded) : recorded_(recorded) {}
    // Counts each query so a test can check how often the model polled, and answers whatever
    // idleSeconds holds at that moment.
    double secondsSinceLastInput() override {
        ++recorded_.idleQueries;
        return recorded_.idleSeconds;
    }

private:
    Recorded& recorded_;
};

class RecordingPushDelivery final : public PushDelivery {
public:
    explicit RecordingPushDelivery(Recorded& recorded) : recorded_(recorded) {}
    // Each push is recorded before its outcome is decided. An empty queue or a nullopt at the
    // front means success; a string at the front fails that one push with it.
    Expected<void, Failure> push(const OutgoingPush& push) override {
        recorded_.pushes.push_back(push);
        std::optional<std::string> failure;
        if (!recorded_.pushFailures.empty()) {
            failure = recorded_.pushFailures.front();
            recorded_.pushFailures.pop_front();
        }
        if (failure) return unexpected(Failure{*failure});
        return {};
    }

private:
    Recorded& recorded_;
};

class RecordingTokenSync final : public TokenSync {
public:
    explicit RecordingTokenSync(Recorded& recorded) : recorded_(recorded) {}
    // Each method appends its own name to syncCalls before answering, so a test can check the
    // order of calls.
    Expected<void, Failure> ensureSubscription() override {
        recorded_.syncCalls.push_back("ensureSubscription");
        return outcome(recorded_.subscriptionFailure);
    }
    Expected<std::vector<PhoneDevice>, Failure> fetchChanges() override {
        recorded_.syncCalls.push_back("fetchChanges");
        // A set fetchFailure wins over phones; otherwise a copy of phones is returned each time.
        if (recorded_.fetchFailure) return unexpected(Failure{*recorded_.fetchFailure});
        return recorded_.phones;
    }
    std::vector<TestRequest> testRequests() const override {
        // This counts as a call even though the method is const, because recorded_ is a reference
        // and constness does not reach through it. It leaves the requests in place, unlike
        // takeTestRequests.
        recorded_.syncCalls.push_back("testRequests");
        return recorded_.testRequests;
    }
    std::vector<TestRequest> takeTestRequests() override {
        recorded_.syncCalls.push_back("takeTestRequests");
        // std::exchange hands back the pending requests and empties the list, so a second take
        // returns none until a test adds more.
        return std::exchange(recorded_.testRequests, {});
    }
    Expected<void, Failure> deleteTestRequest(const TestRequest& request) override {
        recorded_.syncCalls.push_back("deleteTestRequest");
        // The request is recorded as deleted even when deleteFailure makes the call fail, and it
        // stays in testRequests.
        recorded_.deletedRequests.push_back(request);
        return outcome(recorded_.deleteFailure);
    }
    Expected<void, Failure> acknowledge(const MacAck& ack) override {
        recorded_.syncCalls.push_back("acknowledge");
        recorded_.acks.push_back(ack);
        return outcome(recorded_.acknowledgeFailure);
    }
    Expected<void, Failure> publishLists(const ListMirror& mirror) override {
        recorded_.syncCalls.push_back("publishLists");
        recorded_.published.push_back(mirror);
        return outcome(recorded_.publishFailure);
    }

private:
    // Shared by the calls that can only succeed or fail: a set failure text becomes an unexpected
    // Failure.
    static Expected<void, Failure> outcome(const std::optional<std::string>& failure) {
        if (failure) return unexpected(Failure{*failure});
        return {};
    }
    Recorded& recorded_;
};

class RecordingLiveActivity final : public LiveActivityCoordinator {
public:
    // Counting happens in the constructor because each call of the testbed's makeLiveActivity
    // builds a new coordinator.
    explicit RecordingLiveActivity(Recorded& recorded) : recorded_(recorded) { ++recorded_.liveActivitiesMade; }
    void reconcile(const std::vector<Session>& sessions, bool away, const std::optional<PhoneDevice>& phone,
                   Instant now) override {
        // Starts with no ids, then fills them from the sessions in the order given.
        Recorded::Reconcile call{{}, away, phone, now};
        for (const Session& session : sessions) call.sessionIDs.push_back(session.id);
        recorded_.reconciles.push_back(std::move(call));
    }
    void cleanUpOrphanChannels() override { ++recorded_.orphanCleanUps; }

private:
    Recorded& recorded_;
};

class FailingSecretStore final : public SecretStore {
public:
    explicit FailingSecretStore(Recorded& recorded) : recorded_(recorded) {}
    /// The items as stored, to put credentials in place.
    InMemorySecretStore& items() { return inner_; }
    Expected<std::optional<std::string>, SecretStoreError> find(std::string_view service,
                                                                std::string_view account) override {
        // A failure listed for the service applies to every account under it. Otherwise the call
        // goes to the in-memory store unchanged.
        if (auto failure = failureFor(service)) return unexpected(*failure);
        return inner_.find(service, account);
    }
    Expected<void, SecretStoreError> replace(std::string_view service, std::string_view account, std::string_view label,
                                             std::string_view value) override {
        if (auto failure = failureFor(service)) return unexpected(*failure);
        return inner_.replace(service, account, label, value);
    }
    Expected<void, SecretStoreError> remove(std::string_view service, std::string_view account) override {
        if (auto failure = failureFor(service)) return unexpected(*failure);
        return inner_.remove(service, account);
    }

private:
    // Looks up by service only and turns the listed text into a SecretStoreError with
    // Code::failed.
    std::optional<SecretStoreError> failureFor(std::string_view service) const {
        const auto failure = recorded_.keychainFailures.find(std::string(service));
        if (failure == recorded_.keychainFailures.end()) return std::nullopt;
        return SecretStoreError{SecretStoreError::Code::failed, failure->second};
    }

    Recorded& recorded_;
    // Holds the stored items. items() reaches it directly, so credentials put there bypass
    // keychainFailures.
    InMemorySecretStore inner_;
};

class RecordingAppDesktop final : public AppDesktop {
public:
    explicit RecordingAppDesktop(Recorded& recorded) : recorded_(recorded) {}
    void showErrorAlert(const std::string& message) override { recorded_.errorAlerts.push_back(message); }
    // Records the panel title and answers with chosenFile; nullopt stands for a cancelled panel.
    std::optional<std::string> chooseFile(const std::string& title) override {
        recorded_.openPanels.push_back(title);
        return recorded_.chosenFile;
    }
    void openFolder(const std::string& path) override { recorded_.openedFolders.push_back(path); }
    void setShowsInDock(bool shown) override { recorded_.dockChanges.push_back(shown); }

private:
    Recorded& recorded_;
};

class RecordingWindowActivator final : public WindowActivator {
public:
    explicit RecordingWindowActivator(Recorded& recorded) : recorded_(recorded) {}
    Expected<bool, DesktopError> activate(const std::vector<std::string>& classes,
                                          std::string_view titleContains) override {
        // Joins the classes with commas, then adds " | " and the title text: classes {"a","b"}
        // with title "first" are recorded as "a,b | first".
        std::string asked;
        for (const std::string& name : classes) asked += (asked.empty() ? "" : ",") + name;
        recorded_.windowActivations.push_back(asked + " | " + std::string(titleContains));
        return recorded_.windowFound;
    }

private:
    Recorded& recorded_;
};

class RecordingApplicationLauncher final : public ApplicationLauncher {
public:
    explicit RecordingApplicationLauncher(Recorded& recorded) : recorded_(recorded) {}
    // Records the entry id and always reports a successful launch.
    bool open(std::string_view desktopEntryID) override {
        recorded_.launchedEntries.emplace_back(desktopEntryID);
        return true;
    }

private:
    Recorded& recorded_;
};

}  // namespace quorvel::testing
