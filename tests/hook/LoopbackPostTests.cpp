#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "hook/LoopbackPost.hpp"
#include "tests/hook/FakeEventServer.hpp"
#include "tests/support/WaitFor.hpp"

namespace quorvel {
namespace {

using testing::FakeEventServer;
using Clock = std::chrono::steady_clock;

const std::string token = "abcdefghijklmnopqrstuvwxyz0123456789-_ABCDE";
const std::string accepted = "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Binding to port 0 makes the kernel pick a free loopback port, and getsockname reads it back. The
// socket is closed without ever listening, so a connect to that port is refused.
std::uint16_t closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST(LoopbackPost, SendsTheExactRequestAndReadsTheStatus) {
    FakeEventServer server(accepted);
    auto status = post("{}", Endpoint{server.port(), token});
    ASSERT_TRUE(status) << status.error().description;
    EXPECT_EQ(*status, 202);
    ASSERT_EQ(server.requests().size(), 1u);
    // Content-Length 2 is the size of the "{}" body. The whole request is compared byte for byte,
    // header order included.
    EXPECT_EQ(server.requests()[0],
              "POST /v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                  "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
}

TEST(LoopbackPost, HandsBackAnyStatusTheServerGives) {
    FakeEventServer server("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    auto status = post("{}", Endpoint{server.port(), token});
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 401);
}

TEST(LoopbackPost, RefusesRepliesWithoutAStatusCode) {
    // None of these replies has a numeric second word, and that includes an empty reply. Each one
    // fails with EBADMSG.
    for (std::string reply : {"HELLO", "HTTP/1.1\r\n\r\n", "HTTP/1.1 abc Accepted\r\n\r\n", ""}) {
        FakeEventServer server(reply);
        auto status = post("{}", Endpoint{server.port(), token});
        ASSERT_FALSE(status) << reply;
        EXPECT_EQ(status.error().code, EBADMSG) << reply;
        EXPECT_EQ(status.error().description, "Bad message");
    }
}

TEST(LoopbackPost, GivesUpOnASilentServerAtTheDeadline) {
    FakeEventServer server(std::nullopt);
    auto start = Clock::now();
    auto status = post("{}", Endpoint{server.port(), token});
    double seconds = secondsSince(start);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code, ETIMEDOUT);
    EXPECT_EQ(status.error().description, "Connection timed out");
    // A silent server makes post wait out its own deadline. These bounds put that deadline between
    // 0.79 and 1.2 seconds.
    EXPECT_GE(seconds, 0.79);
    EXPECT_LT(seconds, 1.2);
}

TEST(LoopbackPost, AClosedPortFailsAtOnce) {
    auto start = Clock::now();
    auto status = post("{}", Endpoint{closedPort(), token});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code, ECONNREFUSED);
    EXPECT_EQ(status.error().description, "Connection refused");
    EXPECT_LT(secondsSince(start), 0.5);
}

TEST(LoopbackPost, PortZeroIsRefusedBeforeConnecting) {
    // Port 0 fails with EINVAL before any connection is tried.
    auto status = post("{}", Endpoint{0, token});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code, EINVAL);
}

TEST(LoopbackPost, ParsesTheSecondWordOfTheStatusLine) {
    struct Case {
        std::string content;
        std::optional<int> status;
    };
    // Runs of spaces between words are accepted, and so is a leading '+'. A tab does not separate
    // words. A partly numeric code such as "20x" fails, and so does a first word of non-text bytes
    // even when the second word is 202.
    const std::vector<Case> cases = {
        {accepted, 202},
        {"HTTP/1.1   404   Not Found\r\n", 404},
        {"HTTP/1.1 +202 Accepted", 202},
        {"", std::nullopt},
        {"HTTP/1.1", std::nullopt},
        {"HTTP/1.1\t202 Accepted", std::nullopt},
        {"\xff\xfe 202 Accepted", std::nullopt},
        {"HTTP/1.1 20x Accepted", std::nullopt},
    };
    for (const auto& c : cases) {
        auto status = parseStatusLine(c.content);
        if (c.status) {
            ASSERT_TRUE(status) << c.content;
            EXPECT_EQ(*status, *c.status) << c.content;
        } else {
            ASSERT_FALSE(status) << c.content;
            EXPECT_EQ(status.error().code, EBADMSG) << c.content;
        }
    }
}

/// Tells a fixed owner, or that it can't tell, whoever holds the far end.
class FixedOwner final : public ConnectionOwner {
public:
    explicit FixedOwner(std::optional<uid_t> owner) : owner_(owner) {}
    // The socket and timeout are ignored. An empty owner stands for a lookup that can't tell who
    // holds the port.
    Expected<uid_t, ConnectionOwnerError> farEndOwner(int, std::chrono::milliseconds) const override {
        if (!owner_) return unexpected(ConnectionOwnerError{"no socket diagnostics and no /proc/net/tcp"});
        return *owner_;
    }

private:
    std::optional<uid_t> owner_;
};

TEST(LoopbackPost, SendsNothingToASocketNotKnownToBeThisUsers) {
    struct Case {
        std::optional<uid_t> owner;
        std::string description;
    };
    // The uid geteuid()+1 belongs to some other user. An unknown owner is refused just as a
    // foreign one is.
    for (const Case& given :
         {Case{::geteuid() + 1, "is held by uid " + std::to_string(::geteuid() + 1) + ", not this user"},
          Case{std::nullopt, "couldn't learn who holds port"}}) {
        FakeEventServer server(accepted);
        // postTimeoutSeconds is passed only so that the owner argument can follow it.
        auto status = post("{}", Endpoint{server.port(), token}, postTimeoutSeconds, FixedOwner(given.owner));
        ASSERT_FALSE(status) << given.description;
        EXPECT_NE(status.error().description.find(given.description), std::string::npos) << status.error().description;
        // Spooled and the app started, as when nothing listens.
        EXPECT_TRUE(status.error().nothingListens());
        // The server records the connection once it has closed: with nothing on it.
        ASSERT_TRUE(testing::waitFor([&] { return !server.requests().empty(); }));
        // The server recorded one empty request, so post connected, checked the owner, and closed
        // without writing anything.
        EXPECT_EQ(server.requests(), std::vector<std::string>{""}) << given.description;
    }
    FakeEventServer ours(accepted);
    // With this user's own uid the post goes through and returns the server's 202.
    auto status = post("{}", Endpoint{ours.port(), token}, postTimeoutSeconds, FixedOwner(::geteuid()));
    ASSERT_TRUE(status) << status.error().description;
    EXPECT_EQ(*status, 202);
}

}  // namespace
}  // namespace quorvel
