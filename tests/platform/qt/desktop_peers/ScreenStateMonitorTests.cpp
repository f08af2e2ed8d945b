/*
 * Tests the screen-state monitors. ScreenSaverMonitor turns ActiveChanged signals into lock and
 * unlock events, DesktopScreenStateMonitor hears the same signals, and DpmsMonitor polls a reading
 * function and reports changes in display power. The fixture starts a ScreenSaverMonitor whose
 * callback appends to `events`. It also opens a second named session bus connection, from which
 * raise() emits signals, so they reach the monitor over the bus as if another program sent them.
 * Delivery is asynchronous, so tests wait with waitUntil or run events for a fixed time before
 * checking `events`.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

#include <gtest/gtest.h>

#include <deque>

#include "platform/qt/DesktopScreenStateMonitor.hpp"
#include "platform/qt/DpmsMonitor.hpp"
#include "platform/qt/ScreenSaverMonitor.hpp"
#include "tests/platform/qt/DesktopPeers.hpp"

namespace quorvel {
namespace {

using Event = ScreenStateMonitor::Event;

class ScreenSaverMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVEL_SKIP_WITHOUT_PRIVATE_BUS();
        testing::ensureApplication();
        monitor = std::make_unique<ScreenSaverMonitor>();
        monitor->start([this](Event event) { events.push_back(event); });
        // A connection of its own makes the signal leave over the bus instead of staying inside
        // the monitor's connection.
        sender = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("screen-saver"));
        ASSERT_TRUE(sender.isConnected());
    }
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver")); }

    // Sends one ActiveChanged signal with a single bool argument. The tests expect true to arrive
    // as screenLocked and false as screenUnlocked.
    void raise(const QString& path, const QString& interface, bool active) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("ActiveChanged"));
        signal << active;
        ASSERT_TRUE(sender.send(signal));
    }

    std::unique_ptr<ScreenSaverMonitor> monitor;
    // An empty name gives an unconnected placeholder until SetUp assigns the real connection.
    QDBusConnection sender{QString()};
    std::vector<Event> events;
};

// The two signals use different object paths, and both must be heard, in the order sent.
TEST_F(ScreenSaverMonitorTest, TheFreedesktopScreenSaverLocksAndUnlocks) {
    raise(QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"), true);
    raise(QStringLiteral("/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"), false);
    ASSERT_TRUE(testing::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<Event>{Event::screenLocked, Event::screenUnlocked}));
}

TEST_F(ScreenSaverMonitorTest, GnomesScreenSaverIsHeardToo) {
    // dbus-send runs as a separate process, so these signals come from another bus client. An exit
    // status of 0 means the signal was sent.
    for (const char* active : {"boolean:true", "boolean:false"}) {
        EXPECT_EQ(
            QProcess::execute(
                QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--type=signal"), QStringLiteral("/org/gnome/ScreenSaver"),
                 QStringLiteral("org.gnome.ScreenSaver.ActiveChanged"), QString::fromLatin1(active)}),
            0);
    }
    ASSERT_TRUE(testing::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<Event>{Event::screenLocked, Event::screenUnlocked}));
}

TEST_F(ScreenSaverMonitorTest, OtherSignalsAreIgnoredAndNothingArrivesAfterTheMonitorIsGone) {
    // Neither a right-named signal on an unknown interface nor another member on the right
    // interface may produce an event within 200 ms.
    raise(QStringLiteral("/org/example/Saver"), QStringLiteral("org.example.ScreenSaver"), true);
    QDBusMessage other =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                   QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("WakeUpScreen"));
    ASSERT_TRUE(sender.send(other));
    testing::runEvents(200);
    EXPECT_TRUE(events.empty());

    // Once the monitor is destroyed, its callback must stop firing even though `events` still
    // exists.
    monitor.reset();
    raise(QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"), true);
    testing::runEvents(200);
    EXPECT_TRUE(events.empty());
}

TEST_F(ScreenSaverMonitorTest, TheDesktopsMonitorHearsTheScreenSaverWithOrWithoutDisplaySleep) {
    // The fixture's monitor is dropped so that only the desktop monitor's callback adds to
    // `events`. With both monitors present, one signal could count twice.
    monitor.reset();
    DesktopScreenStateMonitor desktop;
    // The test's X server (if any) has no power management, so only the lock is seen.
    if (testing::hasPrivateDisplay()) {
        EXPECT_FALSE(desktop.watchesDisplaySleep());
    }
    desktop.start([this](Event event) { events.push_back(event); });
    raise(QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"), true);
    ASSERT_TRUE(testing::waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events.front(), Event::screenLocked);
}

// The expected list follows if a true reading means the displays are off. The opening false yields
// nothing and the first true gives displaysAsleep. The repeated trues, with a nullopt between
// them, give nothing. The following false gives displaysAwake, and the final true gives
// displaysAsleep.
TEST(DpmsMonitorTest, ReportsEachChangeOfTheDisplaysPowerStateOnce) {
    testing::ensureApplication();
    std::deque<std::optional<bool>> readings = {false, true, true, std::nullopt, true, false, false, true};
    const std::size_t count = readings.size();
    std::size_t read = 0;
    DpmsMonitor monitor(
        [&]() -> std::optional<bool> {
            // Every call is counted, including calls after the list runs out, which return
            // nullopt.
            ++read;
            if (readings.empty()) return std::nullopt;
            const auto reading = readings.front();
            readings.pop_front();
            return reading;
        },
        std::chrono::milliseconds(5));
    std::vector<Event> events;
    monitor.start([&](Event event) { events.push_back(event); });
    // A count past the readings means the monitor has polled again after the last reading, so the
    // last reading has been handled.
    ASSERT_TRUE(testing::waitUntil([&] { return read > count; }));
    EXPECT_EQ(events, (std::vector<Event>{Event::displaysAsleep, Event::displaysAwake, Event::displaysAsleep}));
}

}  // namespace
}  // namespace quorvel
