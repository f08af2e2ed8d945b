/*
 * Tests launch requests and the socket channel between copies of the app. First it checks how
 * requests map to words and to arguments. Then a running copy listens on the channel, and a later
 * launch sends a request word and gets an answer back. The tests cover handing over, giving way to
 * a launch that brings a display, paths longer than a socket address, stale socket files, nobody
 * listening, full queues, silent peers, words sent in pieces, abstract names and a listener owned
 * by another user. `receive` returns nothing when no request is waiting, so the running side polls
 * it, while `send` waits for its answer on a thread of its own.
 */
#include "app/instance/InstanceChannel.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

#include "platform/files/Files.hpp"
#include "tests/support/OtherUserSocket.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryFolder;

// Qt's "-platform xcb" is skipped, so "--hooks-off" is the first argument that names a request,
// and the "--settings" after it doesn't count. In the third case, "--hooks" and "settings" name
// nothing, which leaves the reopen.
TEST(LaunchRequestTest, TheFirstArgumentThatNamesARequestWinsAndNoneIsTheReopen) {
    const char* plain[] = {"quorvel", nullptr};
    EXPECT_EQ(launchRequestFromArguments(1, plain), LaunchRequest::reopen);
    const char* qtAndOurs[] = {"quorvel", "-platform", "xcb", "--hooks-off", "--settings", nullptr};
    EXPECT_EQ(launchRequestFromArguments(5, qtAndOurs), LaunchRequest::hooksOff);
    const char* unknown[] = {"quorvel", "--hooks", "settings", nullptr};
    EXPECT_EQ(launchRequestFromArguments(3, unknown), LaunchRequest::reopen);
    // Each request must survive a round trip through its word. Requests that have a command-line
    // argument must also come back from an argument vector that holds just that argument.
    for (const LaunchRequest request : {LaunchRequest::reopen, LaunchRequest::background, LaunchRequest::showSettings,
                                        LaunchRequest::showFinished, LaunchRequest::hooksOn, LaunchRequest::hooksOff}) {
        EXPECT_EQ(launchRequestFromWord(launchRequestWord(request)), std::optional<LaunchRequest>(request));
        if (const auto argument = launchArgument(request)) {
            const std::string text(*argument);
            const char* argv[] = {"quorvel", text.c_str(), nullptr};
            EXPECT_EQ(launchRequestFromArguments(2, argv), request);
        }
    }
    EXPECT_EQ(launchRequestFromWord("quit"), std::nullopt);
}

class InstanceChannelTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::string path = folder / "com.tessaloom.quorvel.mac.sock";

    /// A peer of this user connected to the channel at `path`; -1 when it couldn't connect
    /// (within a few seconds, should the copy's queue be full).
    int connectPeer() const {
        // The three-second send timeout bounds a blocking `connect` when the listener's queue is
        // full, so the helper returns -1 instead of hanging.
        const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval patience{3, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(peer);
            return -1;
        }
        return peer;
    }

    // The running copy's side: waits for one launch and takes it.
    static std::optional<LaunchRequest> receiveOne(InstanceChannel& channel) {
        // Polls every 10 ms for up to five seconds and returns the first request taken, or
        // nothing.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto request = channel.receive()) return request;
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }
};

// The socket's path is the lock's path with the ".lock" ending swapped for ".sock", in the same
// folder.
TEST_F(InstanceChannelTest, TheSocketLiesBesideTheLock) {
    EXPECT_EQ(InstanceChannel::socketPathBeside("/run/user/1000/com.tessaloom.quorvel.mac.lock"),
              "/run/user/1000/com.tessaloom.quorvel.mac.sock");
}

TEST_F(InstanceChannelTest, ASecondLaunchHandsItsRequestOverAndHearsOk) {
    auto channel = InstanceChannel::listen(path);
    ASSERT_TRUE(channel) << channel.error().message;
    // `send` runs on another thread because it waits for the listener's answer, and that answer
    // only comes once `receiveOne` takes the request on this thread.
    auto sent =
        std::async(std::launch::async, [&] { return InstanceChannel::send(path, LaunchRequest::showFinished); });
    EXPECT_EQ(receiveOne(*channel), std::optional<LaunchRequest>(LaunchRequest::showFinished));
    EXPECT_EQ(sent.get(), InstanceChannel::Delivery::taken);
    // Nothing else waits.
    EXPECT_EQ(channel->receive(), std::nullopt);
}

TEST_F(InstanceChannelTest, OnlyACopyWithoutWindowsGivesWayAndOnlyToALaunchThatBringsADisplay) {
    auto channel = InstanceChannel::listen(path);
    ASSERT_TRUE(channel) << channel.error().message;
    struct Case {
        bool givesWay;
        LaunchRequest request;
        bool bringsDisplay;
        InstanceChannel::Delivery delivery;
    };
    using Delivery = InstanceChannel::Delivery;
    // The cases run in order. Without giving way, even a launch with a display is taken. After
    // giving way, a reopen without a display and a background launch with a display are still
    // taken. Only a settings launch that brings a display is given way to, and `gaveWay` reports
    // exactly that case.
    for (const Case& test : {Case{false, LaunchRequest::reopen, true, Delivery::taken},
                             Case{true, LaunchRequest::reopen, false, Delivery::taken},
                             Case{true, LaunchRequest::background, true, Delivery::taken},
                             Case{true, LaunchRequest::showSettings, true, Delivery::givenWay}}) {
        SCOPED_TRACE(std::string(launchRequestWord(test.request)) + (test.bringsDisplay ? " with" : " without") +
                     " a display");
        if (test.givesWay) channel->giveWayToDisplays();
        auto sent = std::async(std::launch::async,
                               [&] { return InstanceChannel::send(path, test.request, 1000ms, test.bringsDisplay); });
        EXPECT_EQ(receiveOne(*channel), std::optional<LaunchRequest>(test.request));
        EXPECT_EQ(sent.get(), test.delivery);
        EXPECT_EQ(channel->gaveWay(), test.delivery == Delivery::givenWay);
    }
}

TEST_F(InstanceChannelTest, ASocketDeeperThanAnAddressHoldsIsReachedAllTheSame) {
    // A home deep enough that the socket's path outgrows a socket address (108 bytes).
    const std::string deep = folder / (std::string(60, 'h') + "/Library/Application Support/Quorvel");
    ASSERT_TRUE(files::createDirectories(deep));
    const std::string longPath = deep + "/com.tessaloom.quorvel.mac.sock";
    // Makes sure the path really is longer than `sun_path`, so the test shows that `listen` and
    // `send` still reach a path that can't be copied into an address.
    ASSERT_GT(longPath.size(), sizeof(sockaddr_un::sun_path));
    auto channel = InstanceChannel::listen(longPath);
    ASSERT_TRUE(channel) << channel.error().message;
    EXPECT_EQ(::access(longPath.c_str(), F_OK), 0);
    auto sent = std::async(std::launch::async, [&] { return InstanceChannel::send(longPath, LaunchRequest::reopen); });
    EXPECT_EQ(receiveOne(*channel), std::optional<LaunchRequest>(LaunchRequest::reopen));
    EXPECT_EQ(sent.get(), InstanceChannel::Delivery::taken);
}

TEST_F(InstanceChannelTest, AWordWeDoNotKnowIsRefused) {
    auto channel = InstanceChannel::listen(path);
    ASSERT_TRUE(channel);
    // A raw peer sends a word that names no request. It expects "no\n" back, read into a buffer
    // one byte larger than it reads, so the text stays null-terminated.
    auto answer = std::async(std::launch::async, [&] {
        const int peer = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return std::string("no connect");
        const std::string word = "rm -rf\n";
        (void)::write(peer, word.data(), word.size());
        char buffer[8] = {};
        const ssize_t got = ::read(peer, buffer, sizeof buffer - 1);
        ::close(peer);
        return std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    });
    // Keeps calling `receive` for up to 500 rounds of 10 ms while the peer waits for its answer.
    // Every call must return nothing, because the word is refused rather than turned into a
    // request.
    for (int tries = 0; tries < 500 && answer.wait_for(10ms) != std::future_status::ready; ++tries) {
        EXPECT_EQ(channel->receive(), std::nullopt);
    }
    EXPECT_EQ(answer.get(), "no\n");
}

TEST_F(InstanceChannelTest, ASocketLeftByACopyThatEndedIsReplacedAndRemovedAtTheEnd) {
    {
        auto first = InstanceChannel::listen(path);
        ASSERT_TRUE(first);
        // A crash leaves the file behind: simulated by keeping it past the channel.
        const int keep = ::dup(first->descriptor());
        auto again = InstanceChannel::listen(path);
        EXPECT_TRUE(again) << "the stale socket file is replaced";
        ::close(keep);
    }
    // Once both channels are gone, the socket file must be gone as well.
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "the socket file goes with the channel";
}

TEST_F(InstanceChannelTest, WithNobodyListeningSendingSaysSoAtOnce) {
    const auto started = std::chrono::steady_clock::now();
    // One send goes to a path that has no socket, and one goes to the abstract address of a home
    // nobody uses. Both must report that nobody listens, and together they must take well under
    // three seconds.
    EXPECT_EQ(InstanceChannel::send(path, LaunchRequest::reopen, 200ms), InstanceChannel::Delivery::nobodyListens);
    EXPECT_EQ(InstanceChannel::send(InstanceChannel::addressFor(QuorvelPaths(folder / "nobody")), LaunchRequest::reopen,
                                    200ms),
              InstanceChannel::Delivery::nobodyListens);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(InstanceChannelTest, ACopyThatTakesNoConnectionsNeverHoldsASecondLaunchUp) {
    // The running copy is paused: it listens but accepts nothing, and its queue fills.
    auto channel = InstanceChannel::listen(path);
    ASSERT_TRUE(channel);
    std::vector<int> waiting;
    // Non-blocking connects fill the listener's queue, up to 64 of them. The first one that fails
    // stops the loop. It is still kept, so it gets closed at the end.
    for (int index = 0; index < 64; ++index) {
        const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const bool queued = ::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        waiting.push_back(peer);
        if (!queued) break;
    }
    auto sent =
        std::async(std::launch::async, [&] { return InstanceChannel::send(path, LaunchRequest::reopen, 300ms); });
    // With the queue full, a send allowed 300 ms must finish within five seconds and report that
    // it went unanswered.
    ASSERT_EQ(sent.wait_for(5s), std::future_status::ready) << "a full queue blocked the launch";
    EXPECT_EQ(sent.get(), InstanceChannel::Delivery::unanswered);
    for (const int peer : waiting) ::close(peer);
}

TEST_F(InstanceChannelTest, TheAppsChannelIsAnAbstractNameOfTheHomeAndLeavesNoFile) {
    const std::string address = InstanceChannel::addressFor(QuorvelPaths(folder.path()));
    // The app's address is an abstract name and depends on the home folder. Only one listener may
    // hold it. Once the channel is gone, sending finds nobody, because no file is left to connect
    // to.
    ASSERT_TRUE(InstanceChannel::isAbstract(address));
    EXPECT_NE(address, InstanceChannel::addressFor(QuorvelPaths(folder / "other")));
    {
        auto channel = InstanceChannel::listen(address);
        ASSERT_TRUE(channel) << channel.error().message;
        EXPECT_FALSE(InstanceChannel::listen(address)) << "one listener per name";
        auto sent =
            std::async(std::launch::async, [&] { return InstanceChannel::send(address, LaunchRequest::hooksOn); });
        EXPECT_EQ(receiveOne(*channel), std::optional<LaunchRequest>(LaunchRequest::hooksOn));
        EXPECT_EQ(sent.get(), InstanceChannel::Delivery::taken);
    }
    EXPECT_EQ(InstanceChannel::send(address, LaunchRequest::reopen), InstanceChannel::Delivery::nobodyListens);
}

TEST_F(InstanceChannelTest, PeersThatSayNothingHoldNoLaunchUp) {
    auto channel = InstanceChannel::listen(path);
    ASSERT_TRUE(channel);
    // Silent peers queued before the launch that speaks, which gives the copy a second.
    std::vector<int> silent;
    // Six peers connect and say nothing before the real launch. The launch must still be taken
    // within its 1000 ms.
    for (int index = 0; index < 6; ++index) {
        silent.push_back(connectPeer());
        ASSERT_GE(silent.back(), 0);
    }
    auto sent = std::async(std::launch::async,
                           [&] { return InstanceChannel::send(path, LaunchRequest::showFinished, 1000ms); });
    EXPECT_EQ(receiveOne(*channel), std::optional<LaunchRequest>(LaunchRequest::showFinished));
    EXPECT_EQ(sent.get(), InstanceChannel::Delivery::taken);

    // More of them than are kept waiting: the oldest make room, and a launch is still heard.
    for (int index = 0; index < 24; ++index) {
        silent.push_back(connectPeer());
        ASSERT_GE(silent.back(), 0);
        // Every fourth connect gives the channel a turn with `receive`. None of these peers has
        // sent a word, so each call must return nothing.
        if (index % 4 == 3) {
            EXPECT_EQ(channel->receive(), std::nullopt);
        }
    }
    sent = std::async(std::launch::async, [&] { return InstanceChannel::send(path, LaunchRequest::hooksOn, 1000ms); });
    EXPECT_EQ(receiveOne(*channel), std::optional<LaunchRequest>(LaunchRequest::hooksOn));
    EXPECT_EQ(sent.get(), InstanceChannel::Delivery::taken);
    for (const int peer : silent) ::close(peer);
}

TEST_F(InstanceChannelTest, AWordThatComesInPiecesIsHeardWhole) {
    auto channel = InstanceChannel::listen(path);
    ASSERT_TRUE(channel);
    const int peer = connectPeer();
    ASSERT_GE(peer, 0);
    // `MSG_NOSIGNAL` turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test. After the first half, "show", has no newline, no request is taken yet.
    ASSERT_EQ(::send(peer, "show", 4, MSG_NOSIGNAL), 4);
    EXPECT_EQ(channel->receive(), std::nullopt);
    ASSERT_EQ(::send(peer, "Settings\n", 9, MSG_NOSIGNAL), 9);
    EXPECT_EQ(receiveOne(*channel), std::optional<LaunchRequest>(LaunchRequest::showSettings));
    char answer[4] = {};
    // The listener answers "ok\n" only after the whole line "showSettings\n" has arrived and been
    // taken.
    EXPECT_EQ(::read(peer, answer, 3), 3);
    EXPECT_STREQ(answer, "ok\n");
    ::close(peer);
}

TEST_F(InstanceChannelTest, AListenerOfAnotherUserIsToldNothing) {
    // Only root can bind a socket as another user, so the test is skipped otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
    const std::string address = InstanceChannel::addressFor(QuorvelPaths(folder.path()));
    testing::OtherUserSocket squatter(address, testing::OtherUserSocket::Behaviour::answering);
    ASSERT_TRUE(squatter.held());
    for (const LaunchRequest request : {LaunchRequest::showSettings, LaunchRequest::hooksOn, LaunchRequest::hooksOff}) {
        // None of these requests may be reported as taken by a listener of another user. The 100
        // ms pause gives any stray word time to arrive before the check that the squatter heard
        // nothing.
        EXPECT_NE(InstanceChannel::send(address, request, 300ms), InstanceChannel::Delivery::taken);
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(squatter.heard(), "");
}

}  // namespace
}  // namespace quorvel
