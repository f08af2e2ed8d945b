/*
 * Speaks the push service's provider API either directly, signing each request with a cached
 * provider token, or through a relay that takes a JSON envelope. The public operations build
 * headers and paths and pass through sendRefreshingToken, which calls send and, on a direct 403
 * ExpiredProviderToken, refreshes the token once and sends again. send hands relay clients to
 * sendViaRelay before any host, URL or token is touched, so the signer in transport_ is read only
 * on the direct path. The token cache is locked only while a token is read or refreshed, never
 * across perform.
 */
#include "kit/push/APNsClient.hpp"

#include <algorithm>
#include <chrono>

#include "kit/engine/Quorvel.hpp"
#include "kit/push/RelayEnvelope.hpp"
#include "platform/json/JsonCoding.hpp"
#include "platform/services/CurlHttpTransport.hpp"
#include "platform/services/HttpsUrl.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {
namespace {

// Relay requests get longer than direct ones, since the relay makes its own request to the service
// in turn.
constexpr std::chrono::seconds directTimeout{15};
constexpr std::chrono::seconds relayTimeout{20};
constexpr std::string_view devicePathPrefix = "/3/device/";

// Example: a token "ab/cd" cannot add a path level, since the slash is percent-encoded within the
// one segment.
std::string devicePath(std::string_view token) {
    // Encoded as one path segment: a token can never reach another path or host.
    return std::string(devicePathPrefix) + percentEncodedPathSegment(token);
}

std::string channelsPath() { return "/1/apps/" + APNsClient::topic() + "/channels"; }

// Replaces the first header of exactly the same name, else appends, so headers applied later win.
// Names are compared as written, case included.
void setHeader(HttpHeaderList& headers, std::string name, std::string value) {
    const auto same =
        std::find_if(headers.begin(), headers.end(), [&](const auto& header) { return header.first == name; });
    if (same != headers.end()) {
        same->second = std::move(value);
    } else {
        headers.emplace_back(std::move(name), std::move(value));
    }
}

/// The body as a JSON object, or an empty object for anything else.
json::Json objectFromBody(std::string_view body) {
    try {
        json::Json parsed = json::parse(body);
        if (parsed.is_object()) return parsed;
    } catch (const std::exception&) {
    }
    return json::Json::object();
}

std::optional<std::string> stringMember(const json::Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Any 2xx status counts as accepted.
bool isSuccess(int status) { return status >= 200 && status <= 299; }

// Only this status and reason together mark a provider token the service no longer takes; no other
// refusal triggers a refresh.
bool isExpiredProviderToken(const APNsClient::Response& response) {
    return response.status == 403 && response.reason == "ExpiredProviderToken";
}

}  // namespace

APNsClient::APNsClient(APNsJWTSigner signer) : APNsClient(std::move(signer), Options{}) {}

APNsClient::APNsClient(WebUrl relayURL, std::string relayKey)
    : APNsClient(std::move(relayURL), std::move(relayKey), Options{}) {}

// A missing transport or clock in options is replaced here, so http_ and clock_ are never null
// afterwards.
APNsClient::APNsClient(APNsJWTSigner signer, Options options)
    : transport_(std::move(signer)),
      hosts_(std::move(options.hosts)),
      http_(options.http ? std::move(options.http) : std::make_shared<CurlHttpTransport>()),
      clock_(options.clock ? std::move(options.clock) : std::make_shared<SystemClock>()),
      logger_(Quorvel::macBundleID, "APNs") {}

APNsClient::APNsClient(WebUrl relayURL, std::string relayKey, Options options)
    : transport_(Relay{std::move(relayURL), std::move(relayKey)}),
      hosts_(std::move(options.hosts)),
      http_(options.http ? std::move(options.http) : std::make_shared<CurlHttpTransport>()),
      clock_(options.clock ? std::move(options.clock) : std::make_shared<SystemClock>()),
      logger_(Quorvel::macBundleID, "APNs") {}

// Built once on first call and shared by every client.
const std::string& APNsClient::topic() {
    static const std::string value = Quorvel::iOSBundleID;
    return value;
}

std::string APNsClient::shortenedPath(std::string_view path) {
    // `rfind` from position 0 tests for the prefix; any other path is logged whole.
    if (path.rfind(devicePathPrefix, 0) != 0) return std::string(path);
    const std::string_view rest = path.substr(devicePathPrefix.size());
    // Example: "/3/device/" plus a 64-character token becomes "/3/device/" plus its first 8
    // characters and "…"; a rest of 8 characters or fewer is kept as is.
    if (text::characterCount(rest) <= 8) return std::string(path);
    return std::string(devicePathPrefix) + text::prefixCharacters(rest, 8) + "…";
}

Expected<std::string, SigningKeyError> APNsClient::currentToken() {
    std::lock_guard lock(jwtMutex_);
    // `std::get` holds only on the direct path: send returns through the relay branch before
    // calling this, and sendRefreshingToken refreshes only when not a relay.
    return jwt_.token(std::get<APNsJWTSigner>(transport_), clock_->now());
}

Expected<bool, SigningKeyError> APNsClient::refreshToken() {
    std::lock_guard lock(jwtMutex_);
    return jwt_.refreshIfNeeded(std::get<APNsJWTSigner>(transport_), clock_->now());
}

Expected<APNsClient::Answer, APNsClient::Error> APNsClient::send(std::string_view method, std::string_view host,
                                                                 std::string_view path, const HttpHeaderList& headers,
                                                                 const std::optional<std::string>& body) {
    if (const auto* relay = std::get_if<Relay>(&transport_)) {
        // Through a relay the host argument is not sent; the relay's answer names the host
        // instead.
        return sendViaRelay(relay->url, relay->key, method, path, headers, body);
    }
    const std::optional<std::string> url = httpsUrl(host, path);
    // A host and path that do not form an HTTPS URL fail before any token is signed.
    if (!url) return unexpected(Error(HttpError::make(HttpError::Code::badURL)));

    auto token = currentToken();
    if (!token) return unexpected(Error(token.error()));

    HttpRequest request;
    request.method = std::string(method);
    request.url = *url;
    request.timeout = directTimeout;
    request.body = body;
    // Authorization and content type are set first, so a caller header of the same name overrides
    // them.
    setHeader(request.headers, "authorization", "bearer " + token.value());
    if (body) setHeader(request.headers, "content-type", "application/json");
    for (const auto& [name, value] : headers) setHeader(request.headers, name, value);

    auto answer = http_->perform(request);
    if (!answer) return unexpected(Error(answer.error()));
    const HttpResponse& http = answer.value();

    Response response;
    response.status = http.status;
    response.reason = stringMember(objectFromBody(http.body), "reason");
    response.apnsID = http.header("apns-id");
    // The request ID header stands in when the service sends no apns-id.
    if (!response.apnsID) response.apnsID = http.header("apns-request-id");
    response.channelID = http.header("apns-channel-id");
    response.host = std::string(host);

    // The path goes through shortenedPath so the device token is not written whole to the log.
    logger_.info(std::string(method) + " " + std::string(host) + shortenedPath(path) + " → " +
                 std::to_string(response.status) + " " + response.reason.value_or(""));
    return Answer{http.body, std::move(response)};
}

Expected<APNsClient::Answer, APNsClient::Error> APNsClient::sendViaRelay(const WebUrl& relayURL,
                                                                         const std::string& relayKey,
                                                                         std::string_view method, std::string_view path,
                                                                         const HttpHeaderList& headers,
                                                                         const std::optional<std::string>& body) {
    const RelayEnvelope envelope = RelayEnvelope::make(std::string(method), std::string(path), headers, body);
    HttpRequest request;
    request.method = "POST";
    request.url = relayURL.absoluteString();
    request.timeout = relayTimeout;
    try {
        request.body = json::dump(envelope.encode());
    } catch (const std::exception& error) {
        // An envelope that cannot be written to JSON is reported as an encoding failure, before
        // anything is sent.
        return unexpected(Error(PushPayloads::EncodingFailed{error.what()}));
    }
    request.headers = {{"authorization", "Bearer " + relayKey}, {"content-type", "application/json"}};

    auto answer = http_->perform(request);
    if (!answer) return unexpected(Error(answer.error()));
    const HttpResponse& http = answer.value();
    const json::Json object = objectFromBody(http.body);

    Response response;
    // A status other than 200 is the relay's own refusal, not the service's: its status and
    // "error" text (or "relay answered" and the status) fill the response, with an empty body.
    if (http.status != 200) {
        const std::string message =
            stringMember(object, "error").value_or("relay answered " + std::to_string(http.status));
        // The phone's token is as good as a password to whoever holds a relay key: shortened
        // like every other line that names it.
        logger_.error("Relay refused " + std::string(method) + " " + shortenedPath(path) + ": " + message);
        response.status = http.status;
        response.reason = message;
        response.host = relayURL.host().value_or("relay");
        return Answer{std::string(), std::move(response)};
    }

    // The service's status comes from the envelope's integer "status"; one that is missing, not an
    // integer or outside int range leaves status at 0.
    if (const auto status = object.find("status"); status != object.end() && status->is_number_integer()) {
        try {
            const auto value = status->get<std::int64_t>();
            if (value >= INT32_MIN && value <= INT32_MAX) response.status = static_cast<int>(value);
        } catch (const std::exception&) {
        }
    }
    response.reason = stringMember(object, "reason");
    response.apnsID = stringMember(object, "apnsID");
    response.channelID = stringMember(object, "channelID");
    response.host = stringMember(object, "host").value_or("relay");
    logger_.info("relay " + std::string(method) + " " + shortenedPath(path) + " → " + std::to_string(response.status) +
                 " " + response.reason.value_or(""));
    // A 200 from the relay carries the service's answer, body included, as members of its JSON
    // object.
    return Answer{stringMember(object, "body").value_or(""), std::move(response)};
}

Expected<APNsClient::Response, APNsClient::Error> APNsClient::sendRefreshingToken(
    std::string_view method, std::string_view host, std::string_view path, const HttpHeaderList& headers,
    const std::optional<std::string>& body) {
    auto first = send(method, host, path, headers, body);
    if (!first) return unexpected(first.error());
    // Through a relay, or for any other answer, the first response is final.
    if (isRelay() || !isExpiredProviderToken(first->response)) return first->response;
    auto refreshed = refreshToken();
    if (!refreshed) return unexpected(Error(refreshed.error()));
    // false from the refresh means no new token was made, so sending again would change nothing
    // and the first response stands.
    if (!refreshed.value()) return first->response;
    // At most one retry: a second expiry refusal is returned as it is.
    auto second = send(method, host, path, headers, body);
    if (!second) return unexpected(second.error());
    return second->response;
}

Expected<APNsClient::Response, APNsClient::Error> APNsClient::sendAlert(std::string_view deviceToken,
                                                                        std::string_view payload) {
    // Priority 10 asks for immediate delivery of the alert.
    const HttpHeaderList headers = {{"apns-topic", topic()}, {"apns-push-type", "alert"}, {"apns-priority", "10"}};
    return sendRefreshingToken("POST", hosts_.production, devicePath(deviceToken), headers, std::string(payload));
}

Expected<APNsClient::Response, APNsClient::Error> APNsClient::sendLiveActivityUpdate(std::string_view token,
                                                                                     std::string_view payload) {
    // Live Activity pushes take the topic with the ".push-type.liveactivity" suffix.
    const HttpHeaderList headers = {{"apns-topic", topic() + ".push-type.liveactivity"},
                                    {"apns-push-type", "liveactivity"},
                                    {"apns-priority", "10"}};
    return sendRefreshingToken("POST", hosts_.production, devicePath(token), headers, std::string(payload));
}

Expected<APNsClient::Response, APNsClient::Error> APNsClient::createChannel() {
    // A fixed body: a Live Activity channel with message storage policy 1.
    static const std::string body = R"({"message-storage-policy": 1, "push-type": "LiveActivity"})";
    return sendRefreshingToken("POST", hosts_.channelManagement, channelsPath(), {}, body);
}

Expected<std::vector<std::string>, APNsClient::Error> APNsClient::listChannels() {
    auto listed = listedChannels();
    if (!listed) return unexpected(listed.error());
    // Absent and empty listings both come out as an empty list here.
    return listed->value_or(std::vector<std::string>());
}

Expected<std::optional<std::vector<std::string>>, APNsClient::Error> APNsClient::listedChannels() {
    // Sent with plain send, so an expired provider token is not refreshed for this call and its
    // refusal yields no listing.
    auto answer = send("GET", hosts_.channelManagement, "/1/apps/" + topic() + "/all-channels", {}, std::nullopt);
    if (!answer) return unexpected(answer.error());
    if (!isSuccess(answer->response.status)) return std::optional<std::vector<std::string>>();
    const json::Json object = objectFromBody(answer->body);
    const auto list = object.find("channels");
    if (list == object.end() || !list->is_array()) return std::optional<std::vector<std::string>>();
    std::vector<std::string> channels;
    for (const auto& element : *list) {
        // One element that is not a string rejects the whole listing, not just that element.
        if (!element.is_string()) return std::optional<std::vector<std::string>>();
        channels.push_back(element.get<std::string>());
    }
    return std::optional<std::vector<std::string>>(std::move(channels));
}

Expected<APNsClient::Response, APNsClient::Error> APNsClient::deleteChannel(std::string_view channelID) {
    const HttpHeaderList headers = {{"apns-channel-id", std::string(channelID)}};
    return sendRefreshingToken("DELETE", hosts_.channelManagement, channelsPath(), headers, std::nullopt);
}

Expected<APNsClient::Response, APNsClient::Error> APNsClient::broadcast(std::string_view channelID,
                                                                        std::string_view payload, int priority,
                                                                        double timeToLiveSeconds) {
    // Example: a time to live of 3600 seconds gives an "apns-expiration" of the current Unix time
    // plus 3600, in whole seconds.
    const std::string expiration =
        std::to_string(PushPayloads::unixWholeSeconds(clock_->now().adding(timeToLiveSeconds)));
    const HttpHeaderList headers = {{"apns-channel-id", std::string(channelID)},
                                    {"apns-push-type", "liveactivity"},
                                    {"apns-expiration", expiration},
                                    {"apns-priority", std::to_string(priority)}};
    const std::string path = "/4/broadcasts/apps/" + topic();
    std::vector<std::string> hostList = {hosts_.production};
    // Through a relay only the production host is tried.
    if (!isRelay()) hostList.push_back(hosts_.broadcast);

    std::optional<Response> lastAnswer;
    for (std::size_t index = 0; index < hostList.size(); ++index) {
        const std::string& host = hostList[index];
        auto answer = sendRefreshingToken("POST", host, path, headers, std::string(payload));
        if (!answer) {
            logger_.error("Broadcast via " + host + " failed: " + describe(answer.error()));
            // A transport error on a host before the last is logged and the next host is tried; on
            // the last host the error is returned, even when an earlier host answered with a
            // refusal.
            if (index + 1 == hostList.size()) return unexpected(answer.error());
            continue;
        }
        if (isSuccess(answer->status)) return answer.value();
        // A refusal is kept and the next host is tried; with no host accepting, the last refusal
        // is returned.
        lastAnswer = answer.value();
    }
    if (!lastAnswer) return unexpected(Error(HttpError::make(HttpError::Code::cannotFindHost)));
    return *lastAnswer;
}

std::string describe(const APNsClient::Error& error) {
    return std::visit(
        [](const auto& cause) -> std::string {
            using Cause = std::decay_t<decltype(cause)>;
            // Encoding failures carry only a message, so they get their own wording; the other
            // causes describe themselves.
            if constexpr (std::is_same_v<Cause, PushPayloads::EncodingFailed>) {
                return "The request could not be encoded: " + cause.message;
            } else {
                return cause.description();
            }
        },
        error);
}

}  // namespace quorvel
