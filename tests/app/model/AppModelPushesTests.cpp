// Push routing, delivery reports, test pushes and the list mirror.
#include <gtest/gtest.h>

#include "app/delivery/APNsDelivery.hpp"
#include "tests/app/model/AppModelTestbed.hpp"

namespace quorvel {
namespace {

using testing::AppModelTestbed;
using testing::plainSpaces;
using testing::settle;

// A record with no start token and no preference; the default update time is 1000 reference
// seconds.
PhoneDevice phone(double updatedAt = 1000) {
    return PhoneDevice{
        "a1b2c3", std::nullopt, false, "Ada's iPhone", "18.2", Instant::fromReferenceSeconds(updatedAt), std::nullopt};
}

class AppModelPushesTests : public ::testing::Test {
protected:
    AppModelTestbed bed;

    // Locks the screen only after the model exists, so the model sees the lock event and routes as
    // away.
    AppModel& makeAway() {
        AppModel& model = bed.make();
        bed.recorded.screenEvents(ScreenStateMonitor::Event::screenLocked);
        return model;
    }
};

// Away means a locked screen or enough idle time, with a default threshold of 180 seconds: 179
// idle is at the desk and 180 is away. Setting awayMinutes to 10 raises the threshold to 600
// seconds, so the same 180 idle seconds count as present again.
TEST_F(AppModelPushesTests, AwayIsALockedScreenOrEnoughIdleTime) {
    AppModel& model = bed.make();
    const int queriesBefore = bed.recorded.idleQueries;

    bed.recorded.screenEvents(ScreenStateMonitor::Event::screenLocked);
    EXPECT_TRUE(model.phone().makeRouterContext(bed.clock->current).away);
    // While locked, the idle time is never asked for, so the query count does not move.
    EXPECT_EQ(bed.recorded.idleQueries, queriesBefore);  // not asked while locked

    bed.recorded.screenEvents(ScreenStateMonitor::Event::screenUnlocked);
    bed.recorded.idleSeconds = 179;
    EXPECT_FALSE(model.phone().makeRouterContext(bed.clock->current).away);
    bed.recorded.idleSeconds = 180;
    EXPECT_TRUE(model.phone().makeRouterContext(bed.clock->current).away);

    AppSettings settings = model.settings();
    settings.awayMinutes = 10;
    settings.quietHoursStart = 1;
    settings.quietHoursEnd = 2;
    settings.failuresBuzzPhone = false;
    model.setSettings(settings);
    model.device().setMuted(true);
    // Each setting just changed, and the mute, reaches the router context unchanged, along with
    // the clock's current time.
    const Router::Context context = model.phone().makeRouterContext(bed.clock->current);
    EXPECT_FALSE(context.away);
    EXPECT_TRUE(context.muted);
    EXPECT_FALSE(context.failuresBuzzPhone);
    EXPECT_EQ(context.quietStart, 1);
    EXPECT_EQ(context.quietEnd, 2);
    EXPECT_EQ(context.now, bed.clock->current);
}

// A done push outside quiet hours carries "fanfare.caf". Inside them it goes without a sound, and
// the report adds "silently (quiet hours)".
TEST_F(AppModelPushesTests, ASentPushIsReportedWithItsTimeAndQuietHoursSaySilently) {
    AppModel& model = makeAway();
    bed.finishRun("s1");
    settle();
    ASSERT_EQ(bed.recorded.pushes.size(), 1u);
    EXPECT_EQ(bed.recorded.pushes[0].sound, std::optional<std::string>("fanfare.caf"));
    EXPECT_EQ(plainSpaces(model.phone().lastPushReport()), "Sent done at 9:41 PM");

    // 23:30 UTC lies in the default quiet hours (23 to 7).
    bed.clock->current = Instant::fromUnixSeconds(1736119800);
    bed.finishRun("s2");
    settle();
    ASSERT_EQ(bed.recorded.pushes.size(), 2u);
    EXPECT_FALSE(bed.recorded.pushes[1].sound.has_value());
    EXPECT_EQ(plainSpaces(model.phone().lastPushReport()), "Sent done at 11:30 PM, silently (quiet hours)");

    // Needs-you keeps its sound in the quiet hours.
    HookEvent needsYou = bed.event("Notification", "s3");
    // A permission prompt counts as needs-you, which keeps "alarm.caf" even in quiet hours.
    needsYou.notificationType = "permission_prompt";
    model.sessions().handleHookEvent(needsYou, true);
    settle();
    ASSERT_EQ(bed.recorded.pushes.size(), 3u);
    EXPECT_EQ(bed.recorded.pushes[2].sound, std::optional<std::string>("alarm.caf"));
    EXPECT_EQ(plainSpaces(model.phone().lastPushReport()), "Sent needsYou at 11:30 PM");
}

// Pushes 1, 2 and 3 are: s1 delivered, s2 failed, then s2 sent again. The second routing of s1 is
// held back as a duplicate and the report gives the earlier send time.
TEST_F(AppModelPushesTests, AFailedPushIsReportedAndItsSessionMayBePushedAgain) {
    AppModel& model = makeAway();
    Alert done;
    done.kind = Alert::Kind::done;
    done.sessionID = "s1";
    done.headline = {"DONE.", "GO LOOK."};

    // Delivered: the same alert again is a duplicate.
    model.phone().routePush(done);
    settle();
    model.phone().routePush(done);
    settle();
    EXPECT_EQ(bed.recorded.pushes.size(), 1u);
    EXPECT_EQ(plainSpaces(model.phone().lastPushReport()), "No push for done: same state already sent (9:41 PM)");

    // Not delivered: reported, and the same alert again is sent rather than held back as a
    // duplicate of a push that never arrived.
    done.sessionID = "s2";
    bed.recorded.pushFailures.push_back("No APNs key. Import one in the settings.");
    model.phone().routePush(done);
    settle();
    EXPECT_EQ(model.phone().lastPushReport(), "Failed: No APNs key. Import one in the settings.");
    // A failed push leaves no lastSent entry for its session, so routing the same alert again is
    // not treated as a duplicate.
    EXPECT_FALSE(AppModelTestAccess::router(model).lastSent.contains("s2"));
    const auto lines = bed.log.lines("App");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "error Push failed: No APNs key. Import one in the settings."),
              lines.end());
    model.phone().routePush(done);
    settle();
    EXPECT_EQ(bed.recorded.pushes.size(), 3u);
    EXPECT_EQ(plainSpaces(model.phone().lastPushReport()), "Sent done at 9:41 PM");
}

// The done push for s1 is queued to fail, but before it settles a needs-you for s1 is decided and
// sent. The failure coming back afterwards must not erase the needs-you entry the router recorded
// for s1.
TEST_F(AppModelPushesTests, AFailedPushLeavesALaterKindOfItsSessionInTheRoutersMemory) {
    AppModel& model = makeAway();
    bed.recorded.pushFailures.push_back("offline");
    bed.finishRun("s1");
    // Before the failure comes back, a needs-you of the same session is decided and sent.
    HookEvent needsYou = bed.event("Notification", "s1");
    needsYou.notificationType = "permission_prompt";
    model.sessions().handleHookEvent(needsYou, true);
    settle();
    ASSERT_EQ(bed.recorded.pushes.size(), 2u);
    ASSERT_TRUE(AppModelTestAccess::router(model).lastSent.contains("s1"));
    EXPECT_EQ(AppModelTestAccess::router(model).lastSent.at("s1"), Alert::Kind::needsYou);
}

// At the desk and muted, the router would send nothing, yet the test push still goes out as a done
// push under session "test".
TEST_F(AppModelPushesTests, ATestPushGoesOutWhateverTheRouterWouldSay) {
    AppModel& model = bed.make();  // at the desk
    model.device().setMuted(true);
    model.phone().sendTestPush("DONE. GO LOOK.", "Test push from the computer");
    settle();
    ASSERT_EQ(bed.recorded.pushes.size(), 1u);
    const OutgoingPush& push = bed.recorded.pushes[0];
    EXPECT_EQ(push.kind, Alert::Kind::done);
    EXPECT_EQ(push.sessionID, "test");
    EXPECT_EQ(push.title, "DONE. GO LOOK.");
    EXPECT_EQ(push.body, "Test push from the computer");
    EXPECT_EQ(push.sound, std::optional<std::string>("fanfare.caf"));
    EXPECT_EQ(push.interruptionLevel, PushPayloads::InterruptionLevel::active);
    EXPECT_EQ(push.timestamp, bed.clock->current);
    // No run details are attached, and sentAt stays empty because the router never recorded this
    // push.
    EXPECT_FALSE(push.project || push.runTitle || push.duration);
    EXPECT_TRUE(AppModelTestAccess::router(model).sentAt.empty());
    EXPECT_EQ(plainSpaces(model.phone().lastPushReport()), "Sent done at 9:41 PM");
}

TEST_F(AppModelPushesTests, ATestPushIsReportedByItsOutcomeAloneWhoeverAskedForIt) {
    AppModel& model = bed.make();
    // Collects each report the signal announces. Two identical failures leave one entry, so the
    // report changes only when its text does.
    std::vector<std::string> reports;
    QObject::connect(&model.phone(), &PhonePart::lastPushReportChanged,
                     [&] { reports.push_back(plainSpaces(model.phone().lastPushReport())); });
    model.phone().setPhoneDeviceToken("a1b2c3");
    for (int press = 0; press < 2; ++press) {
        bed.recorded.pushFailures.push_back("The phone token was refused (BadDeviceToken).");
        model.phone().sendTestPush("DONE. GO LOOK.", "Test push from the computer");
        settle();
    }
    EXPECT_EQ(bed.recorded.pushes.size(), 2u);
    EXPECT_EQ(reports, std::vector<std::string>{"Failed: The phone token was refused (BadDeviceToken)."});

    // The phone's own test request reads like any other push.
    reports.clear();
    // A test request from the phone's record is answered through the same path: a third push and a
    // plain "Sent" report.
    bed.recorded.phones = {phone()};
    bed.recorded.testRequests = {"test-A"};
    model.phone().syncPhone();
    settle();
    EXPECT_EQ(bed.recorded.pushes.size(), 3u);
    EXPECT_EQ(reports, std::vector<std::string>{"Sent done at 9:41 PM"});

    // A token stored before entries were checked is no device token: said, and nothing sent.
    model.phone().setPhoneDeviceToken("abc def 123 not a token");
    model.phone().sendTestPush("DONE. GO LOOK.", "Test push from the computer");
    settle();
    EXPECT_EQ(bed.recorded.pushes.size(), 3u);
    EXPECT_EQ(model.phone().lastPushReport(),
              "Not sent: the phone token doesn't look like one. Paste it again from the phone.");
}

TEST_F(AppModelPushesTests, AStoredTokenOfBlanksIsNoTokenEvenWithoutAKey) {
    // The app's own delivery, which reads the stored token as it sends.
    bed.adjust = [](AppServices& services) {
        // The real delivery reads the stored token at send time, which is why whitespace-only
        // tokens reach it unfiltered.
        services.apns = std::make_shared<APNsDelivery>(*services.keychain, *services.defaults);
    };
    AppModel& model = bed.make();
    // Each whitespace-only token must give the no-token failure rather than any other send error.
    for (const char* blanks : {" ", "   \t", "\n"}) {
        model.phone().setPhoneDeviceToken(blanks);
        model.phone().sendTestPush("DONE. GO LOOK.", "Test push from the computer");
        settle();
        EXPECT_EQ(model.phone().lastPushReport(),
                  "Failed: No phone token yet. Copy it from the phone's Settings into Settings \u203A Phone.")
            << '"' << blanks << '"';
    }
}

// Nothing is published before a phone is paired, even after a finished run and a tick.
TEST_F(AppModelPushesTests, ListsArePublishedOnlyToAPairedPhoneAndOnlyWhenTheyChanged) {
    AppModel& model = bed.make();
    bed.finishRun("s1");
    model.sessions().tick();
    settle();
    EXPECT_TRUE(bed.recorded.published.empty());

    bed.recorded.phones = {phone()};
    model.phone().syncPhone();
    settle();
    model.sessions().tick();
    settle();
    ASSERT_EQ(bed.recorded.published.size(), 1u);
    EXPECT_EQ(bed.recorded.published[0].finished, model.sessions().finished());
    // The published running rows all have onScreen false, and no publication is still in flight
    // after settling.
    for (const RunningRow& row : bed.recorded.published[0].running) EXPECT_FALSE(row.onScreen);
    EXPECT_FALSE(AppModelTestAccess::publishingMirror(model));

    // Time passes, nothing changes: not published again.
    bed.clock->current = bed.clock->current.adding(60);
    model.sessions().tick();
    settle();
    EXPECT_EQ(bed.recorded.published.size(), 1u);

    // A failed publication is tried again on the next tick.
    bed.finishRun("s2");
    // The failed attempt still counts as publication 2 and is logged. The next tick retries it as
    // publication 3, and the stored mirror then matches the finished list.
    bed.recorded.publishFailure = "iCloud is busy";
    model.sessions().tick();
    settle();
    EXPECT_EQ(bed.recorded.published.size(), 2u);
    const auto lines = bed.log.lines("App");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "error Publishing the lists failed: iCloud is busy"), lines.end());
    bed.recorded.publishFailure.reset();
    model.sessions().tick();
    settle();
    EXPECT_EQ(bed.recorded.published.size(), 3u);
    EXPECT_EQ(AppModelTestAccess::publishedMirror(model)->finished, model.sessions().finished());
}

}  // namespace
}  // namespace quorvel
