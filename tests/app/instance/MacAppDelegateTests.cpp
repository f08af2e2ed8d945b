/*
 * Tests of MacAppDelegate, built over a fixture that counts what the delegate does: how often its
 * become-regular callback runs and how often each of two notifications is posted, with a service
 * log captured alongside. Each test calls one delegate entry point and then checks those counters
 * and the lines logged under "RemotePush".
 */
#include "app/instance/MacAppDelegate.hpp"

#include <gtest/gtest.h>

#include "tests/support/DesktopServiceLog.hpp"

namespace quorvel {
namespace {

using testing::DesktopServiceLog;

// The delegate gets the fixture's notification centre, a predicate that returns the constructor's
// showInDock, and a callback that counts each switch to a regular app.
struct DelegateFixture {
    explicit DelegateFixture(bool showInDock)
        : delegate(
              notifications, [showInDock] { return showInDock; }, [this] { ++becameRegular; }) {
        // The observers are added in the constructor body, after the delegate is built, so only
        // posts made by the calls under test are counted.
        notifications.addObserver(AppNotifications::dockIconClicked, [this] { ++dockClicks; });
        notifications.addObserver(AppNotifications::phoneRecordsChanged, [this] { ++phoneChanges; });
    }

    DesktopServiceLog log;
    AppNotifications notifications;
    int becameRegular = 0;
    int dockClicks = 0;
    int phoneChanges = 0;
    // Declared last: members are initialized in declaration order, so the notifications and
    // counters that the delegate's arguments reach through `this` already exist when it is
    // constructed.
    MacAppDelegate delegate;
};

TEST(MacAppDelegate, LaunchWithoutShowInDockLeavesThePolicyAlone) {
    DelegateFixture fixture(false);
    fixture.delegate.applicationDidFinishLaunching();
    EXPECT_EQ(fixture.becameRegular, 0);
    // No service to register with here: nothing a user could mend, so no error line.
    EXPECT_TRUE(fixture.log.lines("RemotePush").empty());
}

TEST(MacAppDelegate, LaunchWithShowInDockBecomesARegularApp) {
    DelegateFixture fixture(true);
    fixture.delegate.applicationDidFinishLaunching();
    EXPECT_EQ(fixture.becameRegular, 1);
}

TEST(MacAppDelegate, ReopenPostsTheDockClickAndHandlesNothingItself) {
    DelegateFixture fixture(false);
    // Both values of the flag return false and post one dock click each, which is why two clicks
    // are expected.
    EXPECT_FALSE(fixture.delegate.applicationShouldHandleReopen(false));
    EXPECT_FALSE(fixture.delegate.applicationShouldHandleReopen(true));
    EXPECT_EQ(fixture.dockClicks, 2);
    EXPECT_EQ(fixture.phoneChanges, 0);
}

TEST(MacAppDelegate, RemoteNotificationsAreLoggedAndPosted) {
    DelegateFixture fixture(false);
    fixture.delegate.didRegisterForRemoteNotifications("token");
    fixture.delegate.didFailToRegisterForRemoteNotifications("offline");
    fixture.delegate.didReceiveRemoteNotification();
    EXPECT_EQ(fixture.phoneChanges, 1);
    EXPECT_EQ(fixture.dockClicks, 0);
    // The lines come in call order; the registration line does not include the token.
    EXPECT_EQ(fixture.log.lines("RemotePush"),
              (std::vector<std::string>{"info Registered for remote notifications",
                                        "error Remote notification registration failed: offline",
                                        "info CloudKit change push received"}));
}

}  // namespace
}  // namespace quorvel
