/*
 * Sends pushes to the phone either through a relay or straight to Apple's push service, signed
 * with a stored key, and turns each outcome into an Error value or a Failure text. send reads the
 * device token from the defaults, gets a client through client(), encodes the payload and sorts
 * the answer by its HTTP status. Clients are cached under a key built from the current
 * credentials, and a new one is built when those change. Each built client is also held weakly, so
 * cancel can stop the requests of every client still alive. Cancelling cannot be undone: waits end
 * at once, and any client made afterwards is cancelled as soon as it is made.
 */
#include "app/delivery/APNsDelivery.hpp"

#include <functional>

#include "app/delivery/LoggedIdentifier.hpp"
#include "kit/engine/Quorvel.hpp"
#include "kit/engine/StoredDefaults.hpp"
#include "kit/push/OutgoingPushPayload.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

// Converts whichever alternative the narrower variant holds into the wider Error. Each of its
// alternatives must be constructible as an Error.
template <typename Variant>
APNsDelivery::Error widened(const Variant& error) {
    return std::visit([](const auto& cause) { return APNsDelivery::Error(cause); }, error);
}

// std::hash gives equal text for equal secrets within one process. It serves only to tell
// credentials apart in the cache key.
std::string hashText(const std::string& secret) { return std::to_string(std::hash<std::string>{}(secret)); }

// Apple's reasons for refusing a token; send treats these as an invalid token only together with
// status 400 or 410.
bool isRefusedToken(const std::string& reason) {
    return reason == "BadDeviceToken" || reason == "Unregistered" || reason == "DeviceTokenNotForTopic";
}

}  // namespace

std::string APNsDelivery::Problem::description() const {
    switch (kind) {
        case Case::tokenInvalid:
            return "The phone token was refused (" + reason + "). Copy a fresh one from the phone.";
        case Case::rejected: return "Apple refused the push: " + std::to_string(status) + " " + reason;
        case Case::noKey: return "No relay key and no Apple key. Add one in Settings › Relay or Settings › Phone key.";
        case Case::noDeviceToken: return "No phone token yet. Copy it from the phone's Settings into Settings › Phone.";
    }
    return {};
}

// Payload errors get their text from PushPayloads, with EncodingFailed wrapped into an EncodeError
// first; every other cause supplies its own description.
std::string describe(const APNsDelivery::Error& error) {
    return std::visit(
        [](const auto& cause) -> std::string {
            using Cause = std::decay_t<decltype(cause)>;
            if constexpr (std::is_same_v<Cause, PushPayloads::TooLarge>) {
                return PushPayloads::describe(cause);
            } else if constexpr (std::is_same_v<Cause, PushPayloads::EncodingFailed>) {
                return PushPayloads::describe(PushPayloads::EncodeError(cause));
            } else {
                return cause.description();
            }
        },
        error);
}

APNsDelivery::APNsDelivery(SecretStore& secrets, KeyValueStore& defaults)
    : APNsDelivery(secrets, defaults, Options{}) {}

APNsDelivery::APNsDelivery(SecretStore& secrets, KeyValueStore& defaults, Options options)
    : secrets_(secrets), defaults_(defaults), options_(std::move(options)), logger_(Quorvel::macBundleID, "Delivery") {}

// Cancels on destruction, so waiters wake and the requests of clients still held elsewhere are
// stopped.
APNsDelivery::~APNsDelivery() { cancel(); }

void APNsDelivery::cancel() {
    {
        // The flag is set under the wait mutex before the notify, so a waiter's predicate sees it
        // and cannot miss the wake-up.
        std::lock_guard lock(waitMutex_);
        cancelled_ = true;
    }
    waitEnded_.notify_all();
    // Taken only after the wait mutex is released; this method never holds both locks at once.
    std::lock_guard lock(clientMutex_);
    for (const auto& built : builtClients_) {
        // Expired entries, whose clients were already released, are skipped.
        if (const auto client = built.lock()) client->cancelRequests();
    }
}

bool APNsDelivery::isCancelled() {
    std::lock_guard lock(waitMutex_);
    return cancelled_;
}

bool APNsDelivery::waitUnlessCancelled(std::chrono::milliseconds duration) {
    std::unique_lock lock(waitMutex_);
    // wait_for measures on the steady clock: a change of the wall clock neither cuts the wait
    // short nor stretches it.
    return !waitEnded_.wait_for(lock, duration, [this] { return cancelled_; });
}

Expected<std::shared_ptr<APNsClient>, APNsDelivery::Error> APNsDelivery::client() {
    // Relay credentials, when stored, are used ahead of an Apple key.
    auto relay = RelayKeyStore::load(secrets_);
    if (!relay) return unexpected(widened(relay.error()));

    std::string cacheKey;
    std::function<Expected<std::shared_ptr<APNsClient>, Error>()> build;
    if (const auto& credentials = relay.value()) {
        // The key itself never enters the cache key, only a hash of it.
        cacheKey = "relay|" + credentials->url.absoluteString() + "|" + hashText(credentials->key);
        // Captures credentials by reference; this is sound only because build runs before this
        // function returns.
        build = [&]() -> Expected<std::shared_ptr<APNsClient>, Error> {
            return std::make_shared<APNsClient>(credentials->url, credentials->key, options_.client);
        };
    } else {
        auto key = APNsKeyStore::load(secrets_);
        if (!key) return unexpected(widened(key.error()));
        if (!key.value()) return unexpected(Error(Problem::noKey()));
        const APNsKeyStore::Credentials apnsKey = *key.value();
        // Team and key text belong in the key too: re-importing a corrected key under the same
        // key ID must not keep signing with the old one.
        cacheKey = "apns|" + apnsKey.keyID + "|" + apnsKey.teamID + "|" + hashText(apnsKey.pem);
        build = [apnsKey, this]() -> Expected<std::shared_ptr<APNsClient>, Error> {
            auto signer = APNsJWTSigner::make(apnsKey.pem, apnsKey.keyID, apnsKey.teamID);
            if (!signer) return unexpected(Error(signer.error()));
            return std::make_shared<APNsClient>(std::move(signer.value()), options_.client);
        };
    }

    {
        std::lock_guard lock(clientMutex_);
        // A fast check before building, so a matching cached client is returned without building a
        // new one outside the lock.
        if (client_ && clientKeyID_ == cacheKey) return client_;
    }
    auto built = build();
    // When building fails the cached client stays as it was, and the error goes back to the
    // caller.
    if (!built) return built;
    std::lock_guard lock(clientMutex_);
    // Another caller may have built one for the same credentials meanwhile: keep that one.
    if (client_ && clientKeyID_ == cacheKey) return client_;
    client_ = built.value();
    clientKeyID_ = cacheKey;
    // Dead entries are pruned before each append, so the list grows only with clients still alive.
    std::erase_if(builtClients_, [](const auto& old) { return old.expired(); });
    builtClients_.push_back(client_);
    // Made after the quit began: it sends nothing either.
    if (isCancelled()) client_->cancelRequests();
    return client_;
}

std::optional<std::string> APNsDelivery::deviceToken() const {
    const std::optional<std::string> stored = defaults_.value(StoredDefaults::phoneDeviceToken);
    if (!stored) return std::nullopt;
    // For example, " ABcd\n" becomes "abcd"; a stored value of only whitespace gives nullopt, the
    // same as no value.
    std::string token = text::lowercased(text::trimmingWhitespaceAndNewlines(*stored));
    if (token.empty()) return std::nullopt;
    return token;
}

Expected<void, APNsDelivery::Error> APNsDelivery::send(const OutgoingPush& push) {
    const std::optional<std::string> token = deviceToken();
    if (!token) return unexpected(Error(Problem::noDeviceToken()));

    auto chosen = client();
    if (!chosen) return unexpected(chosen.error());

    auto bytes = payload(push);
    if (!bytes) return unexpected(widened(bytes.error()));

    auto answer = chosen.value()->sendAlert(*token, bytes.value());
    if (!answer) return unexpected(widened(answer.error()));
    const int status = answer->status;
    const std::string reason = answer->reason.value_or("");

    // Any 2xx status counts as success and clears a stored invalid-token mark.
    if (status >= 200 && status <= 299) {
        defaults_.set(StoredDefaults::phoneDeviceTokenInvalid, false);
        logger_.info("Pushed " + std::string(rawValue(push.kind)) + " for session " + loggedIdentifier(push.sessionID));
        return {};
    }
    // Only status 400 or 410 with one of the listed reasons marks the token invalid; a 400 with
    // any other reason falls through to rejected.
    if ((status == 400 || status == 410) && isRefusedToken(reason)) {
        defaults_.set(StoredDefaults::phoneDeviceTokenInvalid, true);
        return unexpected(Error(Problem::tokenInvalid(reason)));
    }
    if (status == 429) {
        // Holds back only this caller's answer; the push is not retried.
        if (!waitUnlessCancelled(options_.rateLimitWait)) return unexpected(Error(Cancelled{}));
        return unexpected(Error(Problem::rejected(429, reason)));
    }
    return unexpected(Error(Problem::rejected(status, reason)));
}

// Flattens the detailed error into the description text that PushDelivery callers receive.
Expected<void, PushDelivery::Failure> APNsDelivery::push(const OutgoingPush& push) {
    auto sent = send(push);
    if (!sent) return unexpected(Failure{describe(sent.error())});
    return {};
}

}  // namespace quorvel
