/*
 * Holds the phone side of the model: the device token, the APNs key and relay read from the
 * keyring, the pairing and push reports, and the live activity coordinator. Each tracked setter
 * goes through `assignTracked`, which sends the field's signal and `changed` only on a real
 * change. Token sync runs on the phone queue and keyring calls on the keychain queue, and `hops_`
 * hands each result back to the main thread. `start` subscribes before the first `syncPhone`,
 * `tick` schedules later syncs, and `finishKeyringWork` runs at quit to wait for keyring changes
 * under way.
 */
#include "app/model/phone/PhonePart.hpp"

#include <algorithm>
#include <utility>

#include "app/delivery/APNsKeyStore.hpp"
#include "app/delivery/RelayKeyStore.hpp"
#include "app/reports/PairingReport.hpp"
#include "app/reports/PushReport.hpp"
#include "kit/engine/CopyBook.hpp"
#include "kit/engine/Quorvel.hpp"
#include "kit/engine/StoredDefaults.hpp"
#include "kit/push/DeviceToken.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

// How long keyring calls get to return once cancelled; inside the wait kept for the outcomes.
constexpr std::chrono::milliseconds cancelledCallsGrace{100};

// Time until `waitEnds`, floored at zero so a deadline already passed asks for no wait, not a
// negative one: a deadline 30 ms ago gives 0 ms.
std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point waitEnds) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(waitEnds - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

// The pairing report starts from whether iCloud is available, so without it the windows show why
// no phone is paired before any sync has run.
PhonePart::PhonePart(AppServices& services, const ModelHops& hops, PhoneNeighbours neighbours, QObject* parent)
    : QObject(parent),
      services_(services),
      hops_(hops),
      neighbours_(std::move(neighbours)),
      logger_(Quorvel::macBundleID, "App") {
    lastPushReport_ = std::string(PushReport::initial);
    pairingReport_ = std::string(services_.iCloudAvailable ? PairingReport::lookingForPhone : PairingReport::noICloud);
    // An absent token loads as the empty string, which the rest of the part treats as no token.
    phoneDeviceToken_ = services_.defaults->value(StoredDefaults::phoneDeviceToken).value_or("");
    // A stored value of another type counts as none.
    appliedPhonePrefsAt_ = services_.defaults->value(StoredDefaults::appliedPhonePrefsAt).value_or(distantPast);
}

// ---- tracked setters ------------------------------------------------------------------------

void PhonePart::setPhoneDeviceToken(std::string token) {
    assignTracked(*this, phoneDeviceToken_, std::move(token), &PhonePart::phoneDeviceTokenChanged);
    // Saved on every call, even when the value is unchanged, and the token report is cleared so a
    // refusal shown earlier doesn't stay beside an accepted token.
    services_.defaults->set(StoredDefaults::phoneDeviceToken, phoneDeviceToken_);
    setPhoneTokenReport({});
}

void PhonePart::enterPhoneDeviceToken(std::string typed) {
    // Emptying the field takes the token away; anything else must be one.
    if (!text::trimmingWhitespaceAndNewlines(typed).empty() && !DeviceToken::isDeviceToken(typed)) {
        setPhoneTokenReport(std::string(CopyBook::phoneTokenRefused));
        return;
    }
    setPhoneDeviceToken(std::move(typed));
}

void PhonePart::setPhoneTokenReport(std::string report) {
    assignTracked(*this, phoneTokenReport_, std::move(report), &PhonePart::phoneTokenReportChanged);
}

void PhonePart::setRelayReport(std::string report) {
    assignTracked(*this, relayReport_, std::move(report), &PhonePart::relayReportChanged);
}

void PhonePart::setApnsKeyID(std::optional<std::string> keyID) {
    assignTracked(*this, apnsKeyID_, std::move(keyID), &PhonePart::apnsKeyIDChanged);
}

void PhonePart::setRelayURL(std::optional<WebUrl> url) {
    assignTracked(*this, relayURL_, std::move(url), &PhonePart::relayURLChanged);
}

void PhonePart::setLastPushReport(std::string report) {
    assignTracked(*this, lastPushReport_, std::move(report), &PhonePart::lastPushReportChanged);
}

void PhonePart::setPairedPhone(PhoneDevice phone) {
    assignTracked(*this, pairedPhone_, std::optional<PhoneDevice>(std::move(phone)), &PhonePart::pairedPhoneChanged);
}

void PhonePart::setPairingReport(std::string report) {
    assignTracked(*this, pairingReport_, std::move(report), &PhonePart::pairingReportChanged);
}

// Without iCloud every sync failure shows the one no-iCloud line rather than the store's own
// words, since those words can't help the user.
std::string PhonePart::syncFailureReport(const std::string& failure) const {
    return services_.iCloudAvailable ? failure : std::string(PairingReport::noICloud);
}

// ---- start, tick and quit -------------------------------------------------------------------

void PhonePart::start() {
    if (!services_.iCloudAvailable) logger_.info(std::string(noICloudNote));
    hops_.inBackground(*services_.phoneQueue, [this, sync = services_.tokenSync]() -> std::function<void()> {
        auto subscribed = sync->ensureSubscription();
        return [this, subscribed] {
            // A failed subscription only changes the report; `syncPhone` still runs, so a token
            // already stored is read either way.
            if (!subscribed) {
                if (services_.iCloudAvailable) {
                    logger_.error("CloudKit subscription failed: " + subscribed.error().description);
                }
                setPairingReport(syncFailureReport(subscribed.error().description));
            }
            syncPhone();
        };
    });
}

// Counts ticks since the last sync and syncs once `phoneSyncPeriod` ticks have passed, or sooner
// while attentive ticks remain. Each sync spends one attentive tick, floored at zero: with
// `attentiveTicks_` at 2, the next two ticks both sync whatever the count, then the period rules
// again. `later` runs the sync after the tick returns.
void PhonePart::tick() {
    ++ticksSinceTokenFetch_;
    if (ticksSinceTokenFetch_ >= phoneSyncPeriod || attentiveTicks_ >= 1) {
        ticksSinceTokenFetch_ = 0;
        attentiveTicks_ = std::max(attentiveTicks_ - 1, 0);
        hops_.later([this] { syncPhone(); });
    }
}

void PhonePart::phoneRecordsChanged() {
    hops_.later([this] { syncPhone(); });
}

LiveActivityCoordinator& PhonePart::liveActivity() {
    // Made on first use, so `stopLiveActivities` has nothing to stop and reports success when no
    // coordinator was ever asked for.
    if (!liveActivity_) liveActivity_ = services_.makeLiveActivity(services_.apns);
    return *liveActivity_;
}

bool PhonePart::stopLiveActivities(std::chrono::milliseconds wait) {
    return !liveActivity_ || liveActivity_->stop(wait);
}

// Returns whether the keyring queue went idle before quit. The first wait is a zero-length poll;
// the longer wait is taken only for changes the user made.
bool PhonePart::finishKeyringWork(std::chrono::steady_clock::time_point waitEnds) {
    WorkQueue& queue = *services_.keychainQueue;
    // Only the user's changes are worth the wait: a read has nothing to keep, and on a locked
    // keyring it may wait for good on an unlock prompt nobody answers.
    bool finished = queue.waitUntilIdleFor(std::chrono::milliseconds(0));
    if (!finished && keyringChangesUnderWay_->load() > 0) finished = queue.waitUntilIdleFor(timeLeft(waitEnds));
    // Whatever else still waits on the keyring (a read, a push reading its credentials) stops
    // now; a cancelled call returns at once, as a rule, but one on a prompt may not.
    services_.keychain->abandonCalls();
    if (finished) return true;
    logger_.notice("The login keyring hasn't answered; quitting without it");
    // Only saves whose worker never returned are named, since `answered` is set on the worker as
    // soon as the save call returns.
    for (const KeyringSave& save : keyringSaves_) {
        if (!save.answered->load()) {
            logger_.error("The login keyring never confirmed saving the " + save.what + ": that change is lost");
        }
    }
    return queue.waitUntilIdleFor(cancelledCallsGrace);
}

// ---- the keyring ----------------------------------------------------------------------------

void PhonePart::refreshKeys() {
    inKeyring([this, keychain = services_.keychain]() -> std::function<void()> {
        auto key = APNsKeyStore::load(*keychain);
        auto relay = RelayKeyStore::load(*keychain);
        return [this, key = std::move(key), relay = std::move(relay)] {
            // The two stores are read and judged apart: one failing never clears the other.
            // Either failure is logged with the same words.
            const std::string readFailed = "Couldn't read the APNs key from the login keyring: ";
            // `key` holds either an error or an optional credential: an error and a key that isn't
            // there both clear the shown key ID.
            if (key) {
                setApnsKeyID(*key ? std::optional<std::string>((*key)->keyID) : std::nullopt);
            } else {
                logger_.error(readFailed + APNsKeyStore::describe(key.error()));
                setApnsKeyID(std::nullopt);
            }
            // A failed relay read leaves the relay URL as it was.
            if (relay) {
                setRelayURL(*relay ? std::optional<WebUrl>((*relay)->url) : std::nullopt);
            } else {
                logger_.error(readFailed + APNsKeyStore::describe(relay.error()));
            }
        };
    });
}

void PhonePart::inKeyring(std::function<std::function<void()>()> work, KeyringCall call) {
    if (call == KeyringCall::read) {
        hops_.inBackground(*services_.keychainQueue, std::move(work));
        return;
    }
    // Raised on the main thread before the work is queued and lowered on the worker right after
    // the work, before the hand-back, so `finishKeyringWork` counts a change from the moment it is
    // asked for until the keyring call returns.
    ++*keyringChangesUnderWay_;
    hops_.inBackground(*services_.keychainQueue,
                       [underWay = keyringChangesUnderWay_, work = std::move(work)]() -> std::function<void()> {
                           std::function<void()> then = work();
                           --*underWay;
                           return then;
                       });
}

void PhonePart::saveInKeyring(std::string what, std::function<std::function<void()>()> work) {
    // The shared flag identifies this save: the hand-back erases the entry whose flag pointer
    // matches, so two saves with the same description are kept apart.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    keyringSaves_.push_back(KeyringSave{std::move(what), answered});
    // `savingToKeyringChanged` fires only on the change from no pending saves to one and back to
    // none, not for each save.
    if (keyringSaves_.size() == 1) {
        emit savingToKeyringChanged();
        emit changed();
    }
    inKeyring(
        [this, answered, work = std::move(work)]() -> std::function<void()> {
            std::function<void()> then = work();
            answered->store(true);
            return [this, answered, then = std::move(then)] {
                std::erase_if(keyringSaves_, [&](const KeyringSave& save) { return save.answered == answered; });
                if (keyringSaves_.empty()) {
                    emit savingToKeyringChanged();
                    emit changed();
                }
                // The save's own result runs after the entry is removed, so anything it refreshes
                // already sees the save as done.
                if (then) then();
            };
        },
        KeyringCall::change);
}

}  // namespace quorvel
