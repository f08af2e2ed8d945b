/*
 * Tests FreedesktopNotificationCenter against FakeNotificationService, which each test puts on the
 * private session bus under the org.freedesktop.Notifications name, on a connection of its own.
 * Banners reach the service as Notify calls. The center asks GetCapabilities once per service, and
 * it escapes markup until the service says it shows plain text. The numbers the service returns
 * are tied to the bus name that gave them, and removing a banner closes it by that number. The
 * fixture registers services through serve, waits for answers through addTo, and drops in TearDown
 * every connection it opened. NotificationSettingsTest adds a folder of fake settings programs to
 * check which one openSettings starts.
 */
#include "platform/qt/FreedesktopNotificationCenter.hpp"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/Files.hpp"
#include "tests/platform/qt/DesktopPeers.hpp"
#include "tests/support/FakeNotificationService.hpp"
#include "tests/support/ProgramLaunch.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

using testing::FakeNotificationService;
using Banner = NotificationCenter::Banner;
using Level = Banner::InterruptionLevel;

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString peerConnection = QStringLiteral("fake-notification-service");

// Every banner here shares the id ID, the summary and session-1; only the body and the level vary.
Banner banner(std::string body, Level level = Level::active) {
    return Banner{"ID", "DONE. GO LOOK.", std::move(body), "session-1", level};
}

TEST(FreedesktopNotificationCenterTest, EscapesMarkup) {
    EXPECT_EQ(FreedesktopNotificationCenter::markupEscaped(QStringLiteral("<b>a & b</b> \"c\" 'd'")),
              QStringLiteral("&lt;b&gt;a &amp; b&lt;/b&gt; \"c\" 'd'"));
    // An existing entity is escaped again, so escaping has to be applied exactly once.
    EXPECT_EQ(FreedesktopNotificationCenter::markupEscaped(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
}

TEST(FreedesktopNotificationCenterTest, WithoutABusEverythingFailsAtOnce) {
    testing::ensureApplication();
    // The connection points at a socket path that doesn't exist, so it never connects.
    FreedesktopNotificationCenter center(
        {QStringLiteral("Quorvel"), {}, {}},
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")));
    std::optional<Expected<bool, DesktopError>> authorization;
    center.requestAuthorization([&](Expected<bool, DesktopError> answer) { authorization = answer; });
    // Each completion has already run by the time its call returns, which is why these checks come
    // without waiting.
    ASSERT_TRUE(authorization);
    EXPECT_FALSE(*authorization);
    std::optional<bool> allowed;
    center.bannersAllowed([&](bool answer) { allowed = answer; });
    EXPECT_EQ(allowed, false);
    std::optional<Expected<NotificationCenter::Shown, DesktopError>> added;
    center.add(banner("x"), [&](Expected<NotificationCenter::Shown, DesktopError> result) { added = result; });
    ASSERT_TRUE(added);
    EXPECT_FALSE(*added);
    EXPECT_NE(added->error().message.find("No D-Bus session bus"), std::string::npos);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

class FreedesktopNotificationCenterOnBusTest : public ::testing::Test {
protected:
    using Shown = NotificationCenter::Shown;

    void SetUp() override {
        // Skipping in SetUp also skips the test body.
        QUORVEL_SKIP_WITHOUT_PRIVATE_BUS();
        testing::ensureApplication();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
    void TearDown() override {
        // Each connection that serve opened is taken off the bus, service name and object first,
        // so the next test starts with no notification service.
        for (const QString& name : peers) {
            QDBusConnection peer(name);
            peer.unregisterService(serviceName);
            peer.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
            QDBusConnection::disconnectFromBus(name);
        }
    }
    /// Puts `on` on the bus as the notification service, on a connection of its own; its name
    /// on the bus.
    std::string serve(FakeNotificationService& on, const QString& name = peerConnection) {
        // A named connection of its own gives each service a bus name apart from the center's, so
        // it can be dropped on its own.
        QDBusConnection peer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        peers.push_back(name);
        EXPECT_TRUE(peer.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &on,
                                        QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(peer.registerService(serviceName));
        // This unique name is what the center reports as the server in Shown.
        return peer.baseService().toStdString();
    }
    std::string serve() { return serve(service); }
    /// Serves, and waits until the center knows what the service can do.
    void serveAndWait() {
        serve();
        // serviceReadsMarkup changes from nullopt to a value once the GetCapabilities answer
        // arrives.
        EXPECT_TRUE(testing::waitUntil([&] { return center.serviceReadsMarkup().has_value(); }));
    }
    Expected<Shown, DesktopError> add(const Banner& shown) { return addTo(center, shown); }
    static Expected<Shown, DesktopError> addTo(FreedesktopNotificationCenter& to, const Banner& shown) {
        std::optional<Expected<Shown, DesktopError>> added;
        to.add(shown, [&](Expected<Shown, DesktopError> result) { added = result; });
        EXPECT_TRUE(testing::waitUntil([&] { return added.has_value(); }));
        // A banner that got no answer comes back as a no answer error, so the test fails instead
        // of hanging.
        return added.value_or(unexpected(DesktopError{"no answer"}));
    }

    FakeNotificationService service;
    std::vector<QString> peers;
    // The three strings reach the service as the app name, the icon and the desktop-entry hint.
    FreedesktopNotificationCenter center{
        {QStringLiteral("Quorvel"), QStringLiteral("quorvel"), QStringLiteral("quorvel")}};
};

TEST_F(FreedesktopNotificationCenterOnBusTest, PostsTheBannerAsItsOwnSilentNotification) {
    serveAndWait();
    ASSERT_TRUE(add(banner("site \u00B7 <b>4m</b> & more", Level::timeSensitive)));
    ASSERT_EQ(service.notifications.size(), 1u);
    const auto& posted = service.notifications.front();
    EXPECT_EQ(posted.appName, QStringLiteral("Quorvel"));
    // Tied to the launcher entry: its icon, and the entry the desktop files the banner under.
    EXPECT_EQ(posted.icon, QStringLiteral("quorvel"));
    EXPECT_EQ(posted.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("quorvel"));
    // On the bus, the hint has to be a string and the urgency a byte.
    EXPECT_EQ(posted.hints.value(QStringLiteral("desktop-entry")).metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(posted.replacesID, 0u);
    EXPECT_EQ(posted.summary, QStringLiteral("DONE. GO LOOK."));
    // This service shows plain text, so the text goes unchanged.
    EXPECT_EQ(posted.body, QStringLiteral("site \u00B7 <b>4m</b> & more"));
    EXPECT_TRUE(posted.actions.isEmpty());
    // A timeout of -1 leaves expiry to the service.
    EXPECT_EQ(posted.timeout, -1);
    // Never critical, which a service keeps until the user closes it: even this one can go stale.
    EXPECT_EQ(posted.hints.value(QStringLiteral("urgency")).value<uchar>(), 1);
    EXPECT_EQ(posted.hints.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>());
    EXPECT_EQ(posted.hints.value(QStringLiteral("suppress-sound")).toBool(), true);
}

TEST_F(FreedesktopNotificationCenterOnBusTest, ABannerTakenBackIsClosedByTheNumberTheServiceGaveIt) {
    serve();
    ASSERT_TRUE(add(Banner{"first", "OI. NEEDS YOU.", "", "s1", Level::timeSensitive}));
    ASSERT_TRUE(add(Banner{"second", "DONE. GO LOOK.", "", "s2", Level::active}));
    center.remove("second");
    center.remove("unknown");
    ASSERT_TRUE(testing::waitUntil([&] { return !service.closed.empty(); }));
    testing::runEvents(100);
    // Only the second banner's number is closed; an unknown id sends nothing.
    EXPECT_EQ(service.closed, std::vector<uint>{2});
    // A second remove of the same id sends no further close; the later check still finds only 2
    // before the third.
    center.remove("second");  // once only

    // Taken back before the service even answered: closed as soon as it does.
    std::optional<Expected<Shown, DesktopError>> added;
    // The remove comes before the Notify reply arrives. The center keeps it and closes the banner
    // as number 3 once the reply comes.
    center.add(Banner{"third", "IT CRASHED.", "", "s3", Level::active},
               [&](Expected<Shown, DesktopError> result) { added = result; });
    center.remove("third");
    ASSERT_TRUE(testing::waitUntil([&] { return service.closed.size() == 2; }));
    // The add still succeeds even though its banner was closed at once.
    EXPECT_TRUE(added.has_value() && *added);
    EXPECT_EQ(service.closed, (std::vector<uint>{2, 3}));
}

TEST_F(FreedesktopNotificationCenterOnBusTest, MarkupInTheBodyIsShownAsText) {
    service.capabilities << QStringLiteral("body-markup");
    serve();
    ASSERT_TRUE(add(banner("<i>my & project</i>")));
    ASSERT_EQ(service.notifications.size(), 1u);
    EXPECT_EQ(service.notifications.front().body, QStringLiteral("&lt;i&gt;my &amp; project&lt;/i&gt;"));
    EXPECT_EQ(service.notifications.front().hints.value(QStringLiteral("urgency")).value<uchar>(), 1);
}

TEST_F(FreedesktopNotificationCenterOnBusTest, ABannerWaitsForNoAnswerAndPlainTextGoesOnlyWhereItIsShownAsText) {
    const QString text = QStringLiteral("<b>my</b> & project");
    const QString escaped = QStringLiteral("&lt;b&gt;my&lt;/b&gt; &amp; project");
    FakeNotificationService next;
    next.capabilities << QStringLiteral("body-markup");
    struct Step {
        const char* what;
        FakeNotificationService& to;
        std::function<void()> before;
        QString body;
        std::optional<bool> markup;
        // This references first or second, which the row's before step fills in; the row reads it
        // only after that step has run.
        const std::string& server;
        uint number;
    };
    // holdCapabilities holds back the GetCapabilities answers, so banners can be sent while the
    // center still doesn't know what the service shows.
    service.holdCapabilities = true;
    next.holdCapabilities = true;
    std::string first;
    std::string second;
    // Each row sets up the services and then adds one banner. Until a service answers, the body is
    // escaped. Once it says plain text, the raw body goes. When a new service takes over, the
    // center escapes again until that one answers. Numbers restart at 1 for the new service, and
    // Shown names the server that answered.
    const Step steps[] = {
        {"a service that hasn't said yet", service,
         [&] {
             first = serve();
             ASSERT_TRUE(testing::waitUntil([&] { return service.calls.contains(QStringLiteral("GetCapabilities")); }));
         },
         escaped, std::nullopt, first, 1},
        {"a service that shows plain text", service,
         [&] {
             service.answerCapabilities();
             ASSERT_TRUE(testing::waitUntil([&] { return center.serviceReadsMarkup().has_value(); }));
         },
         text, false, first, 2},
        {"another service took over and hasn't said", next,
         [&] {
             // Dropping the name from the first connection frees it for the next service, while
             // the first stays on the bus.
             QDBusConnection(peerConnection).unregisterService(serviceName);
             second = serve(next, QStringLiteral("next-notification-service"));
             ASSERT_TRUE(testing::waitUntil([&] { return next.calls.contains(QStringLiteral("GetCapabilities")); }));
         },
         escaped, std::nullopt, second, 1},
        {"it reads markup", next,
         [&] {
             next.answerCapabilities();
             ASSERT_TRUE(testing::waitUntil([&] { return center.serviceReadsMarkup().has_value(); }));
         },
         escaped, true, second, 2},
    };
    for (const Step& step : steps) {
        step.before();
        EXPECT_EQ(center.serviceReadsMarkup(), step.markup) << step.what;
        const auto shown = add(banner(text.toStdString()));
        ASSERT_TRUE(shown) << step.what << ": " << shown.error().message;
        EXPECT_EQ(*shown, (Shown{step.server, step.number})) << step.what;
        EXPECT_EQ(step.to.notifications.back().body, step.body) << step.what;
    }
    // Each service asked once, and no banner waited for the answer.
    EXPECT_EQ(service.calls, (QStringList{"GetCapabilities", "Notify", "Notify"}));
    EXPECT_EQ(next.calls, (QStringList{"GetCapabilities", "Notify", "Notify"}));
}

TEST_F(FreedesktopNotificationCenterOnBusTest, ABannerGivenJustBeforeADeathStillReachesTheService) {
    serve();
    // Handed to Qt's own thread for the bus and not yet written, most of these would die with
    // the process.
    constexpr std::size_t deaths = 20;
    for (std::size_t run = 0; run < deaths; ++run) {
        // QUORVEL_BANNER_THEN_KILL is the program run 20 times. Each run must end abnormally and
        // without timing out, yet every banner must still arrive.
        const testing::ProgramEnd end =
            testing::ProgramLaunch(QUORVEL_BANNER_THEN_KILL).deadline(std::chrono::seconds(20)).run();
        EXPECT_TRUE(end.started && !end.exitedNormally && !end.timedOut);
    }
    EXPECT_TRUE(testing::waitUntil([&] { return service.notifications.size() == deaths; }));
    // Events run a while longer so that an extra banner would show up in the count.
    testing::runEvents(100);
    EXPECT_EQ(service.notifications.size(), deaths);
}

TEST_F(FreedesktopNotificationCenterOnBusTest, ABannerIsTakenBackOnlyFromTheServiceThatShowedIt) {
    serveAndWait();
    const auto question = add(Banner{"first", "OI. NEEDS YOU.", "", "s1", Level::timeSensitive});
    const auto other = add(Banner{"second", "OI. NEEDS YOU.", "", "s2", Level::timeSensitive});
    ASSERT_TRUE(question && other);

    // A later run of the app, told what the service answered then, before it knows who serves.
    FreedesktopNotificationCenter later({QStringLiteral("Quorvel"), {}, {}});
    later.withdraw(Shown{":1.999999", question->number});
    later.withdraw(*question);
    ASSERT_TRUE(testing::waitUntil([&] { return !service.closed.empty(); }));
    testing::runEvents(200);
    EXPECT_EQ(service.closed, std::vector<uint>{question->number});

    // Another service took over: the numbers of the first mean nothing to it, and the first,
    // still on the bus, is not told either.
    QDBusConnection(peerConnection).unregisterService(serviceName);
    FakeNotificationService next;
    serve(next, QStringLiteral("next-notification-service"));
    ASSERT_TRUE(testing::waitUntil([&] { return next.calls.contains(QStringLiteral("GetCapabilities")); }));
    ASSERT_TRUE(testing::waitUntil([&] { return later.serviceReadsMarkup().has_value(); }));
    // Neither the remove by id nor the withdraw by number reaches anyone: next never gave those
    // numbers, and the first service no longer holds the name.
    center.remove("second");
    later.withdraw(*other);
    testing::runEvents(300);
    EXPECT_TRUE(next.closed.empty());
    EXPECT_EQ(service.closed, std::vector<uint>{question->number});
}

TEST_F(FreedesktopNotificationCenterOnBusTest, ARefusedBannerReportsTheServicesReason) {
    // The refusal text has to come back as the error message unchanged.
    service.refusal = QStringLiteral("Too many notifications");
    serve();
    const auto added = add(banner("x"));
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message, "Too many notifications");
}

TEST_F(FreedesktopNotificationCenterOnBusTest, BannersAreAllowedExactlyWhenTheServiceAnswers) {
    const auto ask = [&] {
        std::optional<bool> allowed;
        center.bannersAllowed([&](bool answer) { allowed = answer; });
        EXPECT_TRUE(testing::waitUntil([&] { return allowed.has_value(); }));
        std::optional<Expected<bool, DesktopError>> granted;
        center.requestAuthorization([&](Expected<bool, DesktopError> answer) { granted = answer; });
        EXPECT_TRUE(testing::waitUntil([&] { return granted.has_value(); }));
        // granted counts as true only when an answer came, that answer holds a value, and the
        // value is true.
        return std::make_pair(allowed.value_or(false), granted && *granted && **granted);
    };
    // Before any service is served, both answers are false and add fails; once one is served, both
    // are true.
    EXPECT_EQ(ask(), std::make_pair(false, false));
    EXPECT_FALSE(add(banner("nobody listens")));
    serve();
    EXPECT_EQ(ask(), std::make_pair(true, true));
}

// The center is destroyed before the Notify reply can arrive. Its completion must then never run,
// so the reply never reaches variables that belonged to it.
TEST_F(FreedesktopNotificationCenterOnBusTest, NoCompletionRunsAfterTheCenterIsGone) {
    serve();
    bool called = false;
    {
        FreedesktopNotificationCenter shortLived({QStringLiteral("Quorvel"), {}, {}});
        shortLived.add(banner("x"), [&](Expected<Shown, DesktopError>) { called = true; });
    }
    testing::runEvents(200);
    EXPECT_FALSE(called);
}

class NotificationSettingsTest : public FreedesktopNotificationCenterOnBusTest {
protected:
    using Opened = Expected<std::string, NotificationCenter::SettingsUnavailable>;

    /// Opens the settings on `desktop` with only `tools` to find, and waits for the answer.
    Opened open(const std::string& desktop) {
        // The third argument gives the desktop name and the folders searched for settings
        // programs, so only the programs in tools can be found.
        FreedesktopNotificationCenter onDesktop({QStringLiteral("Quorvel"), {}, {}}, QDBusConnection::sessionBus(),
                                                {desktop, {QString::fromStdString(tools.path())}});
        std::optional<Opened> opened;
        onDesktop.openSettings([&](Opened answer) { opened = std::move(answer); });
        EXPECT_TRUE(testing::waitUntil([&] { return opened.has_value(); }));
        return opened.value_or(unexpected(NotificationCenter::SettingsUnavailable{"no answer", std::nullopt}));
    }
    /// A stand-in for a settings program that writes its arguments where the test reads them,
    /// whole: the file appears only once they are in it.
    void install(const std::string& program) {
        const std::string ran = tools / (program + ".ran");
        // Mode 0755 lets the script run as soon as it is in place.
        ASSERT_TRUE(files::writeFileAtomically(
            tools / program, "#!/bin/sh\necho \"$@\" > '" + ran + ".part' && mv '" + ran + ".part' '" + ran + "'\n",
            0755));
    }

    testing::TemporaryFolder tools;
};

TEST_F(NotificationSettingsTest, TheDesktopsOwnProgramStartsWhenItIsInstalled) {
    install("gnome-control-center");
    install("xfce4-notifyd-config");
    // The desktop name is a colon-separated list; GNOME in it picks gnome-control-center, with
    // notifications as its argument.
    const Opened opened = open("ubuntu:GNOME");
    ASSERT_TRUE(opened) << opened.error().reason;
    EXPECT_EQ(*opened, "gnome-control-center notifications");
    ASSERT_TRUE(testing::waitUntil([&] { return files::readFile(tools / "gnome-control-center.ran").hasValue(); }));
    EXPECT_EQ(files::readFile(tools / "gnome-control-center.ran").value(), "notifications\n");
    EXPECT_FALSE(files::readFile(tools / "xfce4-notifyd-config.ran").hasValue()) << "only the desktop's own";

    // Plasma's program under its older name.
    install("systemsettings5");
    const Opened plasma = open("KDE");
    ASSERT_TRUE(plasma) << plasma.error().reason;
    EXPECT_EQ(*plasma, "systemsettings5 kcm_notifications");
    EXPECT_TRUE(testing::waitUntil([&] { return files::readFile(tools / "systemsettings5.ran").hasValue(); }));
}

TEST_F(NotificationSettingsTest, WithoutTheProgramTheServiceIsNamedInstead) {
    serve();
    install("gnome-control-center");  // installed, but not this desktop's
    const Opened missing = open("XFCE");
    ASSERT_FALSE(missing);
    // serverName is the name the fake service gives for itself.
    EXPECT_EQ(missing.error().serverName, std::optional<std::string>("fake"));
    EXPECT_EQ(missing.error().reason,
              "none of the desktop's notification settings programs is installed (xfce4-notifyd-config)");
    EXPECT_FALSE(files::readFile(tools / "gnome-control-center.ran").hasValue());

    // An unknown desktop gets its own reason, and the service is still named.
    const Opened unknown = open("sway");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().reason, "no notification settings program is known for the desktop sway");
    EXPECT_EQ(unknown.error().serverName, std::optional<std::string>("fake"));
}

TEST_F(NotificationSettingsTest, WithNoServiceNoNameIsGiven) {
    // With nothing served, serverName stays empty, and an empty desktop name is reported as such.
    const Opened opened = open("");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().reason, "the desktop doesn't name itself (XDG_CURRENT_DESKTOP is empty)");
    EXPECT_EQ(opened.error().serverName, std::nullopt);
}

}  // namespace
}  // namespace quorvel
