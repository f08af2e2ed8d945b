// What the user sets up: keys and relay, the phone token, hooks, login item, recordings and
// banners.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/delivery/APNsKeyStore.hpp"
#include "app/delivery/RelayKeyStore.hpp"
#include "tests/app/model/AppModelTestbed.hpp"
#include "tests/support/P256KeyFile.hpp"

namespace quorvel {
namespace {

using testing::AppModelTestbed;
using testing::contains;
using testing::settle;

using testing::makeP256Pem;

// Collapses both a failed load and an empty keyring into nullopt, so callers only test presence;
// otherwise it unwraps the stored credentials.
std::optional<APNsKeyStore::Credentials> storedKey(AppModelTestbed& bed) {
    auto loaded = APNsKeyStore::load(bed.keychain->items());
    if (!loaded || !*loaded) return std::nullopt;
    return **loaded;
}

// ---- the APNs key -----------------------------------------------------------------------------

TEST(AppModelActionsTests, AnImportedKeyTakesItsIDFromTheFileNameOnlyWhenNoneIsTyped) {
    // Each case pairs what the user typed as the key ID with the chosen file's name and the ID
    // expected in the keyring afterwards.
    struct Case {
        const char* typedKeyID;
        const char* fileName;
        const char* keyID;
    };
    // Traced: an empty typed ID with "AuthKey_XYZ.p8" gives "XYZ"; " \tKEY9 " is trimmed to "KEY9"
    // and the file name is ignored; "key.p8" has no AuthKey_ prefix, so the ID stays empty and the
    // import still succeeds.
    const Case cases[] = {
        {"", "AuthKey_XYZ.p8", "XYZ"},
        {" \tKEY9 ", "AuthKey_XYZ.p8", "KEY9"},
        {"", "key.p8", ""},
        {"", "AuthKey_ABC123DEFG.p8", "ABC123DEFG"},
    };
    // One valid P-256 PEM serves every case, but each case gets a fresh testbed, so no keyring
    // state carries over from one case to the next.
    const std::string pem = makeP256Pem();
    for (const Case& c : cases) {
        AppModelTestbed bed;
        AppModel& model = bed.make();
        // The file sits in the testbed home, and its name is the only place the ID can come from
        // when none is typed.
        const std::string file = bed.home / c.fileName;
        ASSERT_TRUE(files::writeFileAtomically(file, pem));
        // The recorded open panel answers with this path instead of waiting for a user.
        bed.recorded.chosenFile = file;
        // The team ID is padded with spaces and a tab, and the expectation below shows it is
        // trimmed to "TEAM42" as well.
        model.phone().importAPNsKey(c.typedKeyID, "  TEAM42\t");
        settle();

        // Each import shows exactly one open panel, with this prompt.
        EXPECT_EQ(bed.recorded.openPanels, (std::vector<std::string>{"Choose the AuthKey .p8 file"})) << c.fileName;
        const auto stored = storedKey(bed);
        ASSERT_TRUE(stored) << c.fileName;
        // The credentials are compared whole: the key ID, the trimmed team, and the PEM byte for
        // byte.
        EXPECT_EQ(*stored, (APNsKeyStore::Credentials{c.keyID, "TEAM42", pem})) << c.fileName;
        // Read back from the keyring.
        EXPECT_EQ(model.phone().apnsKeyID(), std::optional<std::string>(c.keyID)) << c.fileName;
        // A stored key alone is enough for push credentials here, because no relay is set in this
        // test.
        EXPECT_TRUE(model.phone().hasPushCredentials());
        EXPECT_TRUE(contains(bed.log.lines("App"),
                             std::string("info APNs key ") + c.keyID + " imported into the login keyring"))
            << c.fileName;
        // A successful import raises no alert, even in the case where the key ID stays empty.
        EXPECT_TRUE(bed.recorded.errorAlerts.empty());
    }
}

// An "OLD" key is saved straight into the keyring and refreshKeys picks it up, so every failed
// import below can be checked against it.
TEST(AppModelActionsTests, AKeyImportThatFailsIsShownAndTheStoredKeyStays) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    const std::string pem = makeP256Pem();
    ASSERT_TRUE(APNsKeyStore::save(bed.keychain->items(), {"OLD", "TEAM", pem}));
    model.phone().refreshKeys();
    settle();
    ASSERT_EQ(model.phone().apnsKeyID(), std::optional<std::string>("OLD"));

    // Cancelled: nothing happens at all.
    bed.recorded.chosenFile = std::nullopt;
    model.phone().importAPNsKey("NEW", "TEAM");
    settle();
    // The panel was shown once, but a cancel neither raises an alert nor changes the key.
    EXPECT_EQ(bed.recorded.openPanels.size(), 1u);
    EXPECT_TRUE(bed.recorded.errorAlerts.empty());

    // A file that isn't there, and one that holds no P-256 key.
    const std::string gone = bed.home / "AuthKey_GONE.p8";
    const std::string notAKey = bed.home / "AuthKey_BAD.p8";
    ASSERT_TRUE(files::writeFileAtomically(notAKey, "not a key"));
    // The expected wording for the bad file comes from the store itself: saving the same bytes
    // directly must be refused, and describe() of that refusal is the text the import should show.
    const auto refused = APNsKeyStore::save(bed.keychain->items(), {"X", "T", "not a key"});
    ASSERT_FALSE(refused);
    const std::string notPem = APNsKeyStore::describe(refused.error());
    // For each bad file, the expected alert is produced by the same step that fails inside the
    // import: the read error for the missing file, and the store's description for the bad
    // contents.
    for (const auto& [file, description] :
         {std::pair{gone, files::readFile(gone).error().message}, std::pair{notAKey, notPem}}) {
        // The alerts are cleared on every pass, so each file must produce exactly one alert of its
        // own.
        bed.recorded.errorAlerts.clear();
        bed.recorded.chosenFile = file;
        // The typed ID is empty, so the ID would come from the file name, but the failure stops
        // the import before anything is saved.
        model.phone().importAPNsKey("", "TEAM");
        settle();
        EXPECT_EQ(bed.recorded.errorAlerts, (std::vector<std::string>{description})) << file;
        EXPECT_TRUE(contains(bed.log.lines("App"), "error APNs key import failed: " + description)) << description;
        // The old key survives both in the keyring and in the model's view of it.
        EXPECT_EQ(storedKey(bed)->keyID, "OLD");
        EXPECT_EQ(model.phone().apnsKeyID(), std::optional<std::string>("OLD"));
    }
}

// ---- the relay --------------------------------------------------------------------------------

TEST(AppModelActionsTests, RelayAddressesAreTrimmedCheckedAndReportedBesideTheirKeys) {
    // relayURL is the address the model holds after the call, or nullopt when the address is
    // refused; relayReport is the line shown beside the relay form.
    struct Case {
        const char* url;
        const char* key;
        std::optional<std::string> relayURL;  // after the call
        std::string relayReport;
    };
    // In the first case, whitespace around both the URL and the key is trimmed before the checks,
    // so the key is stored as "secret". Every other case is refused with its own report.
    const Case cases[] = {
        {" \thttps://relay.example/push \n", " secret\n", "https://relay.example/push",
         "Relay set. Send a test push to check it."},
        {"not a url", "secret", std::nullopt, "That relay address doesn't look like a URL."},
        // Only https is stored: the keyring is never asked to keep another address, and the
        // report says what to mend.
        {"http://relay.example/push", "secret", std::nullopt,
         "Couldn't save the relay key: The relay address must start with https://."},
        {"https://relay.example/push", "  ", std::nullopt, "Couldn't save the relay key: The relay key is empty."},
        {"https://relay.example/push", "sec\nret", std::nullopt,
         "Couldn't save the relay key: The relay key must be one line."},
    };
    for (const Case& c : cases) {
        AppModelTestbed bed;
        AppModel& model = bed.make();
        // Captured before the call, to show that the relay form never rewrites the pairing line.
        const std::string pairingBefore = model.phone().pairingReport();
        model.phone().setRelay(c.url, c.key);
        settle();
        // The URL is compared as its absolute string, so a refused address and an absent relay
        // both show as nullopt.
        EXPECT_EQ(model.phone().relayURL() ? std::optional<std::string>(model.phone().relayURL()->absoluteString())
                                           : std::nullopt,
                  c.relayURL)
            << c.url;
        EXPECT_EQ(model.phone().relayReport(), c.relayReport) << c.url;
        // The phone's lines speak of the phone and its pushes, never of the relay form.
        EXPECT_EQ(model.phone().lastPushReport(), "No push sent yet") << c.url;
        EXPECT_EQ(model.phone().pairingReport(), pairingBefore) << c.url;
        // The keyring must agree with the model: it holds an entry exactly when the URL was
        // accepted, and that entry carries the trimmed key.
        auto stored = RelayKeyStore::load(bed.keychain->items());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->has_value(), c.relayURL.has_value()) << c.url;
        if (*stored) {
            EXPECT_EQ((*stored)->key, "secret");
        }
    }
}

TEST(AppModelActionsTests, RemovingTheRelayClearsItOrReportsWhyNot) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    model.phone().setRelay("https://relay.example/push", "secret");
    settle();
    ASSERT_TRUE(model.phone().relayURL().has_value());

    // A failure injected for the relay service's keychain entries makes the removal fail while the
    // relay stays set.
    bed.recorded.keychainFailures[RelayKeyStore::service()] = "locked";
    model.phone().removeRelay();
    settle();
    EXPECT_TRUE(model.phone().relayURL().has_value());
    // rfind at position 0 is a prefix check; the keyring's own error text follows the prefix and
    // is not pinned.
    EXPECT_EQ(model.phone().relayReport().rfind("Couldn't remove the relay key: Keyring: ", 0), 0u)
        << model.phone().relayReport();
    // The failure is reported only on the relay line; the push line is untouched.
    EXPECT_EQ(model.phone().lastPushReport(), "No push sent yet");

    // With the failure cleared, the same call succeeds.
    bed.recorded.keychainFailures.clear();
    model.phone().removeRelay();
    settle();
    EXPECT_FALSE(model.phone().relayURL().has_value());
    // Removing the relay also removes the push credentials, because this test never imported an
    // APNs key.
    EXPECT_FALSE(model.phone().hasPushCredentials());
    EXPECT_FALSE(RelayKeyStore::load(bed.keychain->items())->has_value());
    EXPECT_EQ(model.phone().relayReport(), "") << "a removal that worked leaves no line";
}

// ---- the phone token --------------------------------------------------------------------------

TEST(AppModelActionsTests, WhatTheUserEntersAsThePhoneTokenIsStoredOnlyWhenItIsADeviceToken) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // A valid hex token in mixed case is stored exactly as typed and gives no report.
    model.phone().enterPhoneDeviceToken("0a1B2c");
    EXPECT_EQ(model.phone().phoneDeviceToken(), "0a1B2c");
    EXPECT_EQ(model.phone().phoneTokenReport(), "");

    // Each value is refused for a different reason: words with spaces, a space inside the hex,
    // angle brackets, the non-hex letter g, and a non-ASCII letter. The last good token stays both
    // in the model and in defaults under "phoneDeviceToken".
    for (const char* typed : {"abc def 123 not a token", "0a1b 2c", "<0a1b2c>", "0a1b2g", "\u00e90a"}) {
        model.phone().enterPhoneDeviceToken(typed);
        EXPECT_EQ(model.phone().phoneDeviceToken(), "0a1B2c") << typed;
        EXPECT_EQ(bed.defaults->stringValue("phoneDeviceToken"), std::optional<std::string>("0a1B2c")) << typed;
        EXPECT_EQ(model.phone().phoneTokenReport(),
                  "That doesn't look like a phone token: phone tokens are made only of the digits 0-9 and the "
                  "letters a-f.")
            << typed;
    }

    // Pasted with the spaces and line break of a copy: stored as it came, and no refusal.
    model.phone().enterPhoneDeviceToken("  F00D\n");
    // Whitespace at the ends is neither refused nor trimmed away in storage, unlike the space
    // inside "0a1b 2c" above.
    EXPECT_EQ(model.phone().phoneDeviceToken(), "  F00D\n");
    EXPECT_EQ(model.phone().phoneTokenReport(), "");
    // An empty field takes the token away.
    model.phone().enterPhoneDeviceToken("zz");
    model.phone().enterPhoneDeviceToken("");
    EXPECT_EQ(model.phone().phoneDeviceToken(), "");
    EXPECT_EQ(model.phone().phoneTokenReport(), "");
    // A token the phone brings ends a refusal too: the field then shows the phone's.
    model.phone().enterPhoneDeviceToken("nope");
    model.phone().setPhoneDeviceToken("beef");
    EXPECT_EQ(model.phone().phoneTokenReport(), "");
}

// ---- hooks, login item, recordings, banners ----------------------------------------------------

TEST(AppModelActionsTests, HooksGoOnInEitherModeAndOffAndTheStatusFollows) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    const std::string settingsPath = bed.home / ".claude/settings.json";
    // Counts hookStatusChanged emissions; one is expected for each of the three changes below.
    testing::SignalCounter changed(model.hooks(), &HooksPart::hookStatusChanged);

    // The agent's folder, as the agent leaves it for a user who never set anything.
    ASSERT_TRUE(files::createDirectories(bed.home / ".claude"));

    // Recording mode writes "--capture" into the settings, and the status becomes installed(true).
    model.hooks().installHooksRecording();
    EXPECT_EQ(model.hooks().hookStatus(), HookInstaller::Status::installed(true));
    EXPECT_NE(files::readFile(settingsPath)->find("\"--capture\""), std::string::npos);

    // Each edit keeps a backup named to the millisecond; a user never clicks faster.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // Switching to plain mode rewrites the same file and drops the capture flag.
    model.hooks().installHooks();
    EXPECT_EQ(model.hooks().hookStatus(), HookInstaller::Status::installed(false));
    EXPECT_EQ(files::readFile(settingsPath)->find("--capture"), std::string::npos);

    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    model.hooks().removeHooks();
    EXPECT_EQ(model.hooks().hookStatus(), HookInstaller::Status::notInstalled());
    // After removal, no trace of quorvel-hook remains in the file.
    EXPECT_EQ(files::readFile(settingsPath)->find("quorvel-hook"), std::string::npos);
    EXPECT_EQ(changed.count(), 3);
    // settle() runs before the alert check, so any alert still queued would be caught.
    settle();
    EXPECT_TRUE(bed.recorded.errorAlerts.empty());
}

TEST(AppModelActionsTests, AHookChangeTheInstallerRefusesIsLoggedAndShown) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    const std::string settingsPath = bed.home / ".claude/settings.json";

    // A file where the agent's folder belongs is never replaced.
    ASSERT_TRUE(files::writeFileAtomically(bed.home / ".claude", "not a folder"));
    model.hooks().installHooks();
    settle();
    // The install stops before it changes anything, and the alert names the temporary-file step
    // that failed.
    EXPECT_EQ(
        bed.recorded.errorAlerts,
        (std::vector<std::string>{"Couldn't write a temporary file next to settings.json, so nothing was changed."}));
    // The blocking file still holds exactly what was written.
    EXPECT_EQ(files::readFile(bed.home / ".claude").value(), "not a folder");
    EXPECT_EQ(model.hooks().hookStatus(), HookInstaller::Status::notInstalled());
    // The blocker is removed so that the second half starts from an empty home.
    std::filesystem::remove(bed.home / ".claude");

    // A file it can't make sense of is left alone, whichever way the hooks are turned.
    ASSERT_TRUE(files::createDirectories(bed.home / ".claude"));
    // "hooks" is an array here, not an object.
    ASSERT_TRUE(files::writeFileAtomically(settingsPath, "{ \"hooks\": [] }"));
    // Install and remove are both called through a member pointer, and each must refuse in the
    // same way and leave the file byte for byte as it was.
    for (const auto& change : {&HooksPart::installHooks, &HooksPart::removeHooks}) {
        bed.recorded.errorAlerts.clear();
        (model.hooks().*change)();
        settle();
        ASSERT_EQ(bed.recorded.errorAlerts.size(), 1u);
        EXPECT_EQ(bed.recorded.errorAlerts[0],
                  "\"hooks\" in settings.json isn't a JSON object, so Quorvel won't touch it.");
        // The log line is "error Hook change failed: " followed by exactly the alert text.
        EXPECT_TRUE(contains(bed.log.lines("App"), "error Hook change failed: " + bed.recorded.errorAlerts[0]));
        EXPECT_EQ(*files::readFile(settingsPath), "{ \"hooks\": [] }");
    }
}

TEST(AppModelActionsTests, LaunchAtLoginFollowsWhatTookEffect) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    const std::string entry = bed.home / ".config/autostart/quorvel.desktop";
    // Counts launchAtLoginChanged emissions.
    testing::SignalCounter changed(model.hooks(), &HooksPart::launchAtLoginChanged);
    ASSERT_EQ(model.hooks().launchAtLogin(), LaunchAtLogin::Status::notRegistered);

    // Enabling writes the .desktop entry under .config/autostart in the testbed home.
    model.hooks().setLaunchAtLogin(true);
    EXPECT_EQ(model.hooks().launchAtLogin(), LaunchAtLogin::Status::enabled);
    EXPECT_TRUE(std::filesystem::exists(entry));
    // A second enable while the status is already enabled emits no signal, so the count stays at
    // 1.
    model.hooks().setLaunchAtLogin(true);
    EXPECT_EQ(changed.count(), 1);

    model.hooks().setLaunchAtLogin(false);
    EXPECT_EQ(model.hooks().launchAtLogin(), LaunchAtLogin::Status::notRegistered);
    EXPECT_FALSE(std::filesystem::exists(entry));

    // The autostart folder is a file: the change fails, is shown, and the switch stays off.
    ASSERT_TRUE(std::filesystem::remove_all(bed.home / ".config/autostart"));
    ASSERT_TRUE(files::writeFileAtomically(bed.home / ".config/autostart", "not a folder"));
    model.hooks().setLaunchAtLogin(true);
    settle();
    // The status read back stays notRegistered.
    EXPECT_EQ(model.hooks().launchAtLogin(), LaunchAtLogin::Status::notRegistered);
    ASSERT_EQ(bed.recorded.errorAlerts.size(), 1u);
    EXPECT_TRUE(contains(bed.log.lines("App"), "error Launch at login change failed: " + bed.recorded.errorAlerts[0]));
    // The failed enable emits nothing: the count of 2 is the first enable plus the disable.
    EXPECT_EQ(changed.count(), 2);
}

TEST(AppModelActionsTests, TheRecordingsFolderIsMadeAndOpenedEvenWhenItCantBeMade) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // The captures path comes from the model's paths.
    const std::string captures = model.paths().captures();
    // Opening the folder creates it when it is absent.
    model.hooks().openRecordingsFolder();
    EXPECT_TRUE(std::filesystem::is_directory(captures));
    struct stat status {};
    ASSERT_EQ(::stat(captures.c_str(), &status), 0);
    // The folder is created with owner-only permissions, 0700.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // The captures folder's parent is replaced by a regular file, so creating captures has to
    // fail.
    ASSERT_TRUE(std::filesystem::remove_all(files::parentPath(captures)));
    ASSERT_TRUE(files::writeFileAtomically(files::parentPath(captures), "a file in the way"));
    model.hooks().openRecordingsFolder();
    // The folder is handed to the opener both times, even when it couldn't be made, and that
    // failure raises no alert.
    EXPECT_EQ(bed.recorded.openedFolders, (std::vector<std::string>{captures, captures}));
    EXPECT_TRUE(bed.recorded.errorAlerts.empty());
}

TEST(AppModelActionsTests, TurnOnBannersOpensTheNotificationSettingsOrSaysWhoManagesThem) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // The default recorded answer succeeds, so the settings open once and no note is set.
    model.hooks().openNotificationSettings();
    EXPECT_EQ(bed.recorded.notificationSettingsOpened, 1);
    EXPECT_EQ(model.hooks().notificationSettingsNote(), std::nullopt);

    // The failure carries a reason and the name of the notification service; only the name appears
    // in the note.
    bed.recorded.notificationSettingsAnswer =
        unexpected(NotificationCenter::SettingsUnavailable{"no notification settings program is known", "dunst"});
    int changes = 0;
    // Counts note changes from this point on.
    QObject::connect(&model.hooks(), &HooksPart::notificationSettingsNoteChanged, [&] { ++changes; });
    model.hooks().openNotificationSettings();
    EXPECT_EQ(model.hooks().notificationSettingsNote(),
              std::optional<std::string>("Banners are managed by the desktop's notification service (dunst)."));
    EXPECT_EQ(changes, 1);

    // Once the settings open, the line goes.
    bed.recorded.notificationSettingsAnswer = std::string("xfce4-notifyd-config");
    model.hooks().openNotificationSettings();
    EXPECT_EQ(model.hooks().notificationSettingsNote(), std::nullopt);
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace quorvel
