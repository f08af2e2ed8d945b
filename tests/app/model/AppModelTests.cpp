// Start-up, the model's own state and its setters.
#include "app/model/AppModel.hpp"

#include <gtest/gtest.h>

#include "app/delivery/APNsKeyStore.hpp"
#include "app/delivery/RelayKeyStore.hpp"
#include "kit/engine/Endpoint.hpp"
#include "tests/app/model/AppModelTestbed.hpp"
#include "tests/support/FileMode.hpp"
#include "tests/support/PortHolder.hpp"

namespace quorvel {
namespace {

using testing::AppModelTestbed;
using testing::modeOf;
using testing::PortHolder;
using testing::settle;

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(AppModelTests, FirstRunStartsWithTheDefaultsAndRunsTheStartUpInOrder) {
    AppModelTestbed bed;
    AppModel& model = bed.make(false);

    // Before the start-up tasks run.
    EXPECT_EQ(model.settings(), AppSettings{});
    EXPECT_EQ(model.device().controls(), DeviceControls::standard());
    EXPECT_EQ(model.device().controls().volume, 0.82);
    EXPECT_EQ(model.phone().lastPushReport(), "No push sent yet");
    EXPECT_EQ(model.phone().pairingReport(), "Looking for the phone in iCloud\u2026");
    EXPECT_EQ(AppModelTestAccess::attentiveTicks(model), 36);
    EXPECT_EQ(AppModelTestAccess::appliedPhonePrefsAt(model), PhonePart::distantPast);
    EXPECT_EQ(model.hooks().hookStatus(), HookInstaller::Status::notInstalled());
    EXPECT_FALSE(model.hooks().bannersAllowed().has_value());
    EXPECT_EQ(model.sessions().server(), nullptr);
    EXPECT_EQ(*files::readFile(model.paths().helper()), "#!/bin/sh\nexit 0\n");

    settle();
    EXPECT_EQ(model.hooks().bannersAllowed(), std::optional<bool>(true));
    ASSERT_NE(model.sessions().server(), nullptr);
    EXPECT_FALSE(model.sessions().serverProblem().has_value());
    EXPECT_EQ(bed.recorded.syncCalls, (std::vector<std::string>{"ensureSubscription", "fetchChanges", "testRequests"}));
    EXPECT_EQ(model.phone().pairingReport(), "No phone found in iCloud yet. Open Quorvel on the phone once.");
    EXPECT_EQ(bed.recorded.liveActivitiesMade, 1);
    EXPECT_EQ(bed.recorded.orphanCleanUps, 1);
    EXPECT_TRUE(AppModelTestAccess::ticker(model).isActive());
    EXPECT_TRUE(AppModelTestAccess::ticker(model).isSingleShot());
    EXPECT_EQ(AppModelTestAccess::ticker(model).interval(), 5000);
}

TEST(AppModelTests, EveryTrackedChangeIsAnnouncedOnceMoreAsAChangeAndNoSameValue) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    testing::SignalCounter changed(model, &AppModel::changed);
    testing::SignalCounter muted(model.device(), &DevicePart::mutedChanged);
    model.device().setMuted(true);
    model.device().setMuted(true);
    EXPECT_EQ(muted.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    model.sessions().handleHookEvent(bed.event("SessionStart", "s1"), true);
    EXPECT_GE(changed.count(), 2) << "a session change is a change";
}

TEST(AppModelTests, EndpointIsWrittenPrivatelyReusedAndRewrittenOnlyWhenItChanges) {
    AppModelTestbed bed;
    const std::string endpointPath = bed.appSupport() + "/endpoint.json";
    std::uint16_t firstPort = 0;
    std::string token;
    {
        AppModel& model = bed.make();
        ASSERT_NE(model.sessions().server(), nullptr);
        firstPort = model.sessions().server()->port();
        const auto written = Endpoint::read(endpointPath);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->port, firstPort);
        EXPECT_TRUE(Endpoint::isWellFormedToken(written->token));
        token = written->token;
        EXPECT_EQ(modeOf(endpointPath), 0600u);
        EXPECT_EQ(modeOf(bed.appSupport()), 0700u);
        bed.model.reset();
    }

    // The same port and token: the file is left as it is, spelling included.
    const std::string spelled = "{ \"port\": " + std::to_string(firstPort) + ", \"token\": \"" + token + "\" }";
    ASSERT_TRUE(files::writeFileAtomically(endpointPath, spelled));
    bed.make();
    EXPECT_EQ(bed.model->sessions().server()->port(), firstPort);
    EXPECT_EQ(*files::readFile(endpointPath), spelled);
    bed.model.reset();

    // The port taken by someone else: another port, the same token, written back.
    {
        PortHolder holder(firstPort);
        ASSERT_TRUE(holder.held());
        bed.make();
        ASSERT_NE(bed.model->sessions().server(), nullptr);
        EXPECT_NE(bed.model->sessions().server()->port(), firstPort);
        const auto rewritten = Endpoint::read(endpointPath);
        ASSERT_TRUE(rewritten);
        EXPECT_EQ(rewritten->port, bed.model->sessions().server()->port());
        EXPECT_EQ(rewritten->token, token);
        bed.model.reset();
    }

    // An unreadable file: a new token, written.
    ASSERT_TRUE(files::writeFileAtomically(endpointPath, "not an endpoint"));
    bed.make();
    const auto renewed = Endpoint::read(endpointPath);
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed->token, token);
    EXPECT_TRUE(Endpoint::isWellFormedToken(renewed->token));
    EXPECT_FALSE(bed.model->sessions().serverProblem().has_value());
}

TEST(AppModelTests, EndpointThatCannotBeWrittenIsReportedWhileTheServerRuns) {
    AppModelTestbed bed;
    // A file where the endpoint file's folder should be: the endpoint file can't be made in it
    // (anything but a file in the endpoint file's own place is set aside and made anew).
    ASSERT_TRUE(files::createDirectories(files::parentPath(bed.appSupport())));
    ASSERT_TRUE(files::writeFileAtomically(bed.appSupport(), "not a folder"));
    AppModel& model = bed.make();
    ASSERT_TRUE(model.sessions().serverProblem().has_value());
    EXPECT_EQ(model.sessions().serverProblem()->rfind("Couldn't start listening for Claude Code: ", 0), 0u)
        << *model.sessions().serverProblem();
    EXPECT_NE(model.sessions().server(), nullptr);
    EXPECT_TRUE(contains(bed.log.lines("App"), "error " + *model.sessions().serverProblem()));
}

TEST(AppModelTests, AFailedHelperInstallIsLoggedAndShownAndStartUpGoesOn) {
    AppModelTestbed bed;
    bed.helperSource = std::nullopt;
    AppModel& model = bed.make();
    ASSERT_EQ(bed.recorded.errorAlerts.size(), 1u);
    EXPECT_TRUE(contains(bed.log.lines("App"), "error Helper install failed: " + bed.recorded.errorAlerts[0]));
    EXPECT_NE(model.sessions().server(), nullptr);
}

TEST(AppModelTests, SettingsAssignmentsAlwaysSaveAndRederiveButSignalOnlyChanges) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    testing::SignalCounter settingsChanged(model, &AppModel::settingsChanged);
    testing::SignalCounter machineChanged(model.sessions(), &SessionsPart::machineChanged);

    ASSERT_FALSE(bed.defaults->jsonValue("appSettings").has_value());
    model.setSettings(model.settings());
    EXPECT_EQ(settingsChanged.count(), 0);
    EXPECT_EQ(machineChanged.count(), 1);
    EXPECT_TRUE(bed.defaults->jsonValue("appSettings").has_value());
    EXPECT_TRUE(bed.recorded.dockChanges.empty());

    AppSettings changed = model.settings();
    changed.longRunMinutes = 25;
    changed.shellMinimumSeconds = 3;
    changed.showInDock = true;
    model.setSettings(changed);
    EXPECT_EQ(settingsChanged.count(), 1);
    EXPECT_EQ(model.sessions().machine().settings.longRunAfter, 1500);
    EXPECT_EQ(model.sessions().machine().settings.shellCommandMinimum, 3);
    EXPECT_EQ(AppSettings::load(*bed.defaults), changed);

    changed.showInDock = false;
    model.setSettings(changed);
    model.setSettings(changed);
    EXPECT_EQ(bed.recorded.dockChanges, (std::vector<bool>{true, false}));

    // A new start reads them back and builds the machine from them.
    bed.model.reset();
    AppModel& again = bed.make();
    EXPECT_EQ(again.settings(), changed);
    EXPECT_EQ(again.sessions().machine().settings.longRunAfter, 1500);
}

TEST(AppModelTests, ControlsAreSavedOnEveryAssignmentAndReadBackAtStart) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    testing::SignalCounter controlsChanged(model.device(), &DevicePart::controlsChanged);

    model.device().setControls(model.device().controls());
    EXPECT_EQ(controlsChanged.count(), 0);
    EXPECT_TRUE(bed.defaults->jsonValue("deviceControls").has_value());

    DeviceControls quieter{0.25, true, false, true};
    model.device().setControls(quieter);
    EXPECT_EQ(controlsChanged.count(), 1);
    bed.model.reset();
    EXPECT_EQ(bed.make().device().controls(), quieter);

    // A record that doesn't decode gives the defaults whole.
    bed.model.reset();
    bed.defaults->setJson("deviceControls", json::parse(R"({"volume":0.1})"));
    EXPECT_EQ(bed.make().device().controls(), DeviceControls::standard());
}

TEST(AppModelTests, PhoneTokenIsStoredOnEveryAssignment) {
    AppModelTestbed bed;
    bed.defaults->setString("phoneDeviceToken", "abc");
    AppModel& model = bed.make();
    EXPECT_EQ(model.phone().phoneDeviceToken(), "abc");
    model.phone().setPhoneDeviceToken("def");
    EXPECT_EQ(bed.defaults->stringValue("phoneDeviceToken"), std::optional<std::string>("def"));
}

TEST(AppModelTests, KeyStoresAreReadApartSoOneFailingNeverClearsTheOther) {
    const APNsKeyStore::Credentials key{"KEY123", "TEAM", "-----BEGIN PRIVATE KEY-----"};
    const RelayKeyStore::Credentials relay{*WebUrl::parse("https://relay.example/push"), "secret"};
    struct Case {
        const char* name;
        std::vector<std::string> failing;
        std::optional<std::string> keyID;
        bool relayLoaded;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"both readable", {}, "KEY123", true, {}},
        // The system's one text for either store; the key ID read apart stays.
        {"relay store failing",
         {RelayKeyStore::service()},
         "KEY123",
         false,
         {"error Couldn't read the APNs key from the login keyring: Keyring: broken"}},
        {"key store failing",
         {APNsKeyStore::service()},
         std::nullopt,
         true,
         {"error Couldn't read the APNs key from the login keyring: Keyring: broken"}},
    };
    for (const Case& c : cases) {
        AppModelTestbed bed;
        for (const std::string& service : c.failing) bed.recorded.keychainFailures[service] = "broken";
        AppModel& model = bed.make(false);
        ASSERT_TRUE(bed.keychain->items()
                        .replace(APNsKeyStore::service(), "default", "key", json::dump(key.encode()))
                        .hasValue());
        ASSERT_TRUE(bed.keychain->items()
                        .replace(RelayKeyStore::service(), "default", "relay", json::dump(relay.encode()))
                        .hasValue());
        model.phone().refreshKeys();
        settle();
        EXPECT_EQ(model.phone().apnsKeyID(), c.keyID) << c.name;
        EXPECT_EQ(model.phone().relayURL().has_value(), c.relayLoaded) << c.name;
        std::vector<std::string> keychainLines;
        for (const std::string& line : bed.log.lines("App")) {
            if (line.find("login keyring") != std::string::npos) keychainLines.push_back(line);
        }
        // Logged once per read: at start (empty store) nothing fails but the set-up failures.
        ASSERT_GE(keychainLines.size(), c.lines.size()) << c.name;
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(contains(keychainLines, line))
                << c.name << ": " << (keychainLines.empty() ? "" : keychainLines[0]);
        }
    }
}

TEST(AppModelTests, HookStatusFollowsTheAgentSettingsFileAndSignalsOnlyChanges) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    testing::SignalCounter changed(model.hooks(), &HooksPart::hookStatusChanged);
    model.hooks().refreshHookStatus();
    EXPECT_EQ(changed.count(), 0);

    ASSERT_TRUE(files::createDirectories(bed.home / ".claude"));
    ASSERT_TRUE(files::writeFileAtomically(bed.home / ".claude/settings.json", "{ broken"));
    model.sessions().tick();
    EXPECT_EQ(model.hooks().hookStatus().kind, HookInstaller::Status::Kind::problem);
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace
}  // namespace quorvel
