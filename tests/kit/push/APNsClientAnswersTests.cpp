/*
 * Checks how the APNs client reads answers and refuses bad input, using the shared fixture's fake
 * push service and its manual clock. Each test scripts answers per fake server, sends through a
 * direct or relay client, and then inspects the returned response or error, the requests the fake
 * recorded, and captured log lines. Some tests build their own client from `options()` with one
 * field changed, such as a host or the transport. Calling `fake_.reset()` clears what the fake
 * recorded, so a later request count covers only the requests sent after it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <future>
#include <thread>

#include "kit/push/APNsClient.hpp"
#include "tests/kit/push/APNsClientTestbed.hpp"
#include "tests/support/SilentServer.hpp"

namespace quorvel::testing {
namespace {

// ---- answers, log lines and refused input ------------------------------------------------

TEST_F(APNsClientTest, RequestIdFillsApnsIdAndTheLogShortensTheToken) {
    testing::LogCapture log;
    // The answer carries `apns-request-id` but no `apns-id`, and the response's `apnsID` is still
    // filled from it.
    fake_.script(
        "production",
        json::Json::array({FakeApns::answer(400, R"({"reason":"BadDeviceToken"})", {{"apns-request-id", "REQ-9"}})}));
    auto client = directClient();
    auto response = client->sendAlert(token64, alertPayload);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->apnsID, "REQ-9");
    EXPECT_EQ(response->reason, "BadDeviceToken");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // The logged path keeps only the first 8 characters of the device token plus an ellipsis,
    // followed by the full host, the status and the reason.
    EXPECT_EQ(lines[0], "info com.tessaloom.quorvel.mac [APNs] POST " + fake_.host("production") +
                            "/3/device/01234567… → 400 BadDeviceToken");
}

TEST_F(APNsClientTest, TextFromOutsideCanNeitherMoveTheRequestNorSplitItsHeaders) {
    auto client = directClient();
    ASSERT_TRUE(client->sendAlert("../../4/broadcasts?x=1#y", alertPayload));
    auto requests = fake_.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The client percent-encodes the token as a single path segment: `/`, `?`, `=` and `#` become
    // `%2F`, `%3F`, `%3D` and `%23`, so the request stays under `/3/device/`. Dots inside a longer
    // segment are left as they are.
    EXPECT_EQ(requests[0].path, "/3/device/..%2F..%2F4%2Fbroadcasts%3Fx%3D1%23y");
    ASSERT_TRUE(client->sendAlert("..", alertPayload));
    // A token that is exactly `..` has its dots encoded as well, so it cannot act as a
    // parent-directory segment.
    EXPECT_EQ(fake_.requests().at(1).path, "/3/device/%2E%2E");

    fake_.reset();
    // A CR LF in the channel id would start a new header line, so the request is refused with
    // `invalidRequest` before anything reaches the fake.
    auto split = client->deleteChannel("CH\r\napns-priority: 1");
    ASSERT_FALSE(split);
    EXPECT_EQ(std::get<HttpError>(split.error()).code, HttpError::Code::invalidRequest);
    EXPECT_TRUE(fake_.requests().empty());

    APNsClient::Options badHost = options();
    // A host containing a path and a query is refused as `badURL`, and no request is attempted.
    badHost.hosts.production = "evil.example/steal?";
    APNsClient misdirected(*signer_, badHost);
    auto refused = misdirected.sendAlert(token64, alertPayload);
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::get<HttpError>(refused.error()).code, HttpError::Code::badURL);
}

TEST_F(APNsClientTest, TransportFailuresAreErrors) {
    APNsClient::Options unreachable = options();
    // Port 1 on loopback is expected to have no listener, so the connection attempt itself fails.
    unreachable.hosts.production = "127.0.0.1:1";
    APNsClient client(*signer_, unreachable);
    auto response = client.sendAlert(token64, alertPayload);
    ASSERT_FALSE(response);
    EXPECT_EQ(std::get<HttpError>(response.error()).code, HttpError::Code::cannotConnectToHost);

    // A server whose certificate is not trusted.
    APNsClient::Options untrusted = options();
    // Default transport options carry no CA file, so the fake's certificate cannot be verified and
    // the TLS handshake fails.
    untrusted.http = std::make_shared<CurlHttpTransport>(CurlHttpTransport::Options{});
    APNsClient strict(*signer_, untrusted);
    auto refused = strict.sendAlert(token64, alertPayload);
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::get<HttpError>(refused.error()).code, HttpError::Code::secureConnectionFailed);
}

/// The largest resident size this process has had, in KiB.
long peakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Builds a 200 answer whose body the fake streams at `bytes` long. `announced` tells the fake
// whether to announce that size up front.
json::Json streamedAnswer(std::size_t bytes, bool announced) {
    json::Json answer = FakeApns::answer(200);
    answer["bodyBytes"] = bytes;
    answer["announced"] = announced;
    return answer;
}

TEST_F(APNsClientTest, AnAnswerOverOneMebibyteFailsAndIsNotReadFurther) {
    constexpr std::size_t limit = HttpTransport::answerLimitBytes;
    auto tooLarge = [](const auto& answer) {
        return !answer && std::get<HttpError>(answer.error()) == HttpError::make(HttpError::Code::tooLarge);
    };
    // Announced or not, through the relay (HTTP/1.1) and directly (HTTP/2).
    fake_.script("relay", json::Json::array({streamedAnswer(2 * limit, true), streamedAnswer(2 * limit, false),
                                             streamedAnswer(limit, false)}));
    auto relay = relayClient();
    // The first two scripted answers both exceed the limit, one announced and one not, and each
    // must end in `tooLarge`.
    for (int i = 0; i < 2; ++i) {
        auto answer = relay->send("GET", "", "/1/apps/x/all-channels", {}, std::nullopt);
        EXPECT_TRUE(tooLarge(answer)) << i;
    }
    EXPECT_EQ(describe(APNsClient::Error(HttpError::make(HttpError::Code::tooLarge))), "The answer was too large.");
    // Exactly the limit is still an answer (a body the relay's JSON reader can't use).
    auto atLimit = relay->send("GET", "", "/1/apps/x/all-channels", {}, std::nullopt);
    ASSERT_TRUE(atLimit);
    // A body of exactly the limit is read in full, but the relay path cannot parse it as JSON and
    // reports status 0, as for any unreadable relay answer.
    EXPECT_EQ(atLimit->response.status, 0);

    // A body that would not end is cut off at the limit, without holding what was sent.
    const long before = peakResidentKilobytes();
    // The first answer is 2^32 bytes and never announced. Finishing within 10 seconds, with peak
    // memory growing by less than 32 × 1024 KiB, shows the read stops at the limit instead of
    // buffering the body.
    fake_.script("production", json::Json::array({streamedAnswer(std::size_t(1) << 32, false),
                                                  streamedAnswer(2 * limit, true), FakeApns::answer(200)}));
    auto direct = directClient();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(tooLarge(direct->send("POST", fake_.host("production"), "/3/device/" + token64, {}, alertPayload)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_LT(peakResidentKilobytes() - before, 32 * 1024);
    // This consumes the second scripted answer, an announced oversize body, through the ordinary
    // alert path.
    EXPECT_TRUE(tooLarge(direct->sendAlert(token64, alertPayload)));
    // The client goes on working.
    auto next = direct->sendAlert(token64, alertPayload);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

TEST_F(APNsClientTest, CancelledRequestsEndAtOnceAndLaterOnesAreNeverSent) {
    // A server that takes the connection and never answers the TLS handshake.
    testing::SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    APNsClient::Options stuck = options();
    stuck.hosts.production = silent.host();
    APNsClient client(*signer_, stuck);
    auto waiting = std::async(std::launch::async, [&] { return client.sendAlert(token64, alertPayload); });
    // Still pending after 500 ms shows the request really is stuck in the handshake before the
    // cancel is issued.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);

    const auto cancelledAt = std::chrono::steady_clock::now();
    client.cancelRequests();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    // The blocked request must return within 500 ms of `cancelRequests`, not wait for any
    // transport timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::milliseconds(500));
    auto ended = waiting.get();
    ASSERT_FALSE(ended);
    EXPECT_EQ(std::get<HttpError>(ended.error()).code, HttpError::Code::cancelled);

    // After a cancel, a new request on the same client fails as `cancelled` as well.
    auto later = client.broadcast("CH-1", R"({"aps":{}})", 5, 28800);
    ASSERT_FALSE(later);
    EXPECT_EQ(std::get<HttpError>(later.error()).code, HttpError::Code::cancelled);
}

// Eight threads send at once while the manual clock stands still. Every recorded `authorization`
// header must equal the first one, so all requests carried one provider token.
TEST_F(APNsClientTest, ConcurrentRequestsShareOneToken) {
    auto client = directClient();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&client] { EXPECT_TRUE(client->sendAlert(token64, alertPayload)); });
    }
    for (auto& thread : threads) thread.join();
    const auto requests = fake_.requests();
    ASSERT_EQ(requests.size(), 8u);
    for (const auto& request : requests)
        EXPECT_EQ(request.header("authorization"), requests[0].header("authorization"));
}

}  // namespace
}  // namespace quorvel::testing
