/*
 * Tests the logind sleep inhibitor against a FakeLogind exported on the session bus and running on
 * a thread of its own. SetUp exports the fake's slots at the login1 object path on a second, named
 * connection to the session bus. The bus name is claimed only by serve(), so a test can first see
 * how hold() behaves with no logind present. The inhibitor is given the default session bus
 * connection, so its calls reach the fake over the bus. TearDown removes the name and object,
 * closes the peer connection, then stops the thread, whose finished signal deletes the fake.
 */
#include "platform/qt/LogindSleepInhibitor.hpp"

#include <QDBusConnection>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/platform/qt/DesktopPeers.hpp"
#include "tests/support/FakeLogind.hpp"

namespace quorvel {

using testing::FakeLogind;

namespace {

// Name of the second session bus connection that plays logind; SetUp, serve() and TearDown all
// look it up by this name.
const QString peerConnection = QStringLiteral("fake-logind");

class LogindSleepInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVEL_SKIP_WITHOUT_PRIVATE_BUS();
        testing::ensureApplication();
        logind = new FakeLogind;
        // The fake's slots then run on this thread, apart from the test thread that calls hold().
        logind->moveToThread(&thread);
        // Nothing else deletes the fake: it is deleted on its own thread once TearDown quits the
        // thread.
        QObject::connect(&thread, &QThread::finished, logind, &QObject::deleteLater);
        thread.start();
        // A named connection is separate from QDBusConnection::sessionBus(), so calls from the
        // inhibitor travel over the bus to this object.
        QDBusConnection peer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, peerConnection);
        ASSERT_TRUE(
            peer.registerObject(QStringLiteral("/org/freedesktop/login1"), logind, QDBusConnection::ExportAllSlots));
    }
    void TearDown() override {
        // A test skipped before the thread started left no connection or fake behind, so there is
        // nothing to take down.
        if (!thread.isRunning()) return;
        QDBusConnection peer(peerConnection);
        peer.unregisterService(QStringLiteral("org.freedesktop.login1"));
        peer.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        QDBusConnection::disconnectFromBus(peerConnection);
        thread.quit();
        thread.wait();
    }
    // Claiming the well-known name is what makes logind present. Until a test calls this, calls to
    // org.freedesktop.login1 find no owner, even though the object is already exported.
    void serve() {
        ASSERT_TRUE(QDBusConnection(peerConnection).registerService(QStringLiteral("org.freedesktop.login1")));
    }

    QThread thread;
    FakeLogind* logind = nullptr;
    // Built on the session bus rather than the system bus so that it reaches the fake.
    LogindSleepInhibitor inhibitor{QStringLiteral("Quorvel"), QDBusConnection::sessionBus()};
};

// The fake must hold exactly one request, a blocking "sleep:idle" lock. That lock must stay taken
// through 100 ms of events and be given back within 2 s of the hold being reset.
TEST_F(LogindSleepInhibitorTest, TakesABlockingSleepAndIdleLockAndKeepsItUntilReleased) {
    serve();
    auto hold = inhibitor.hold("Claude Code run in progress");
    ASSERT_TRUE(hold) << hold.error().message;
    int readEnd = -1;
    {
        std::lock_guard lock(logind->mutex);
        ASSERT_EQ(logind->requests.size(), 1u);
        const auto& request = logind->requests.front();
        EXPECT_EQ(request.what, QStringLiteral("sleep:idle"));
        EXPECT_EQ(request.who, QStringLiteral("Quorvel"));
        EXPECT_EQ(request.why, QStringLiteral("Claude Code run in progress"));
        EXPECT_EQ(request.mode, QStringLiteral("block"));
        // The read end is copied while the mutex is held, because the fake's thread fills these
        // lists.
        readEnd = logind->readEnds.front();
    }
    testing::runEvents(100);
    EXPECT_FALSE(FakeLogind::released(readEnd)) << "the lock was let go while held";

    // Resetting the held value is what lets the lock go. Release is seen across threads, so the
    // check polls for up to 2000 ms.
    hold->reset();
    EXPECT_TRUE(testing::waitUntil([&] { return FakeLogind::released(readEnd); }, 2000))
        << "the lock outlived its hold";
}

TEST_F(LogindSleepInhibitorTest, ARefusalOrAMissingLogindIsAnError) {
    const auto missing = inhibitor.hold("reason");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message.empty());

    // The refusal is set before serve(), so the first call that can reach the fake already gets
    // it. The error message must be the refusal text unchanged.
    logind->refusal = QStringLiteral("Permission denied");
    serve();
    const auto refused = inhibitor.hold("reason");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Permission denied");
}

// Without the fixture, the inhibitor gets a connection to a socket path that does not exist.
// rfind(..., 0) == 0 checks that the message starts with "No D-Bus system bus".
TEST(LogindSleepInhibitorWithoutBusTest, SaysThereIsNoSystemBus) {
    testing::ensureApplication();
    LogindSleepInhibitor inhibitor(QStringLiteral("Quorvel"),
                                   QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/system_bus"),
                                                                 QStringLiteral("no-system-bus")));
    const auto hold = inhibitor.hold("reason");
    ASSERT_FALSE(hold);
    EXPECT_EQ(hold.error().message.rfind("No D-Bus system bus", 0), 0u) << hold.error().message;
    // Named connections stay registered in Qt until they are closed by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-system-bus"));
}

}  // namespace
}  // namespace quorvel
