// The app binary against a locked keyring whose unlock prompt nobody answers, end to end: it
// never keeps the app from quitting.
#include "tests/app/end_to_end/AppEndToEndTestbed.hpp"

namespace quorvel {
namespace {

/// Tells the bus to start its services (the keyring's unlock prompter) on this test's display.
void showPromptsOnThisDisplay() {
    QMap<QString, QString> variables;
    for (const char* name : {"DISPLAY", "XAUTHORITY"}) {
        if (const char* value = std::getenv(name)) variables.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    }
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(variables);
    QDBusConnection::sessionBus().call(update);
}

/// Locks the keyring's default collection, as the desktop does on a timeout or a screen lock.
QString lockDefaultKeyring() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage alias =
        bus.call(QDBusMessage::createMethodCall(
                     QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                     QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"))
                 << QStringLiteral("default"));
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty()) return alias.errorMessage();
    const QDBusObjectPath collection = qvariant_cast<QDBusObjectPath>(alias.arguments().front());
    const QDBusMessage locked =
        bus.call(QDBusMessage::createMethodCall(
                     QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                     QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"))
                 << QVariant::fromValue(QList<QDBusObjectPath>{collection}));
    if (locked.type() != QDBusMessage::ReplyMessage) return locked.errorMessage();
    return {};
}

// The login keyring holds a relay and is locked, and its unlock prompt is never answered (a
// desktop that logs in by itself, the user away): every read of the relay waits on the prompt
// for good, and cancelling it does not end the wait. Runs only in the CTest entry that starts
// GNOME Keyring on a private bus and display (QUORVEL_LOCKED_KEYRING_TEST).
TEST_F(AppEndToEndTests, ALockedKeyringWhosePromptNobodyAnswersNeverKeepsTheAppFromQuitting) {
    const char* lockedTest = std::getenv("QUORVEL_LOCKED_KEYRING_TEST");
    if (lockedTest == nullptr || std::string(lockedTest) != "1") GTEST_SKIP() << "needs the locked keyring's bus";
    showPromptsOnThisDisplay();
    {
        LibsecretStore keyring;
        auto saved = RelayKeyStore::save(keyring, {WebUrl::parse("https://relay.invalid/push").value(), "key"});
        ASSERT_TRUE(saved) << saved.error().description();
    }
    // A phone to push to, pushes for every alert, and a channel of an earlier Live Activity
    // left to clean up: each reads the relay from the keyring.
    KeyValueStore defaults(home / ".config/quorvel/defaults.json");
    pushEveryAlertToAPhone(defaults);
    json::Json channels = json::Json::array();
    channels.push_back(json::string("channel-left-from-before"));
    defaults.setJson("liveActivityChannels", channels);
    const QString lockFailure = lockDefaultKeyring();
    ASSERT_TRUE(lockFailure.isEmpty()) << lockFailure.toStdString();

    // The check is only worth something if a read really waits: one from here, left behind.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::thread([answered] {
        auto* probe = new LibsecretStore();  // Left to the stuck thread for good.
        (void)probe->find(RelayKeyStore::service(), RelayKeyStore::account);
        answered->store(true);
    }).detach();
    runEvents(1500);
    ASSERT_FALSE(answered->load()) << "the locked keyring answered without a prompt: this check proves nothing";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("start " + std::to_string(round + 1));
        ASSERT_TRUE(app.start());
        const std::optional<Endpoint> endpoint = app.endpoint();
        ASSERT_TRUE(endpoint) << app.logText();
        const std::string session = "s" + std::to_string(round + 1);
        EXPECT_EQ(postedStatus(*endpoint, eventJson("UserPromptSubmit", session, 40, "fix the build")), 202);
        EXPECT_EQ(postedStatus(*endpoint, eventJson("Stop", session, 0)), 202);
        // The push of the done alert and the start-up's reads are waiting on the prompt by now.
        runEvents(1000);

        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
        const std::optional<int> status = app.waitForExit(std::chrono::seconds(3));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        if (!status) ::kill(app.pid(), SIGKILL);
        ASSERT_EQ(status, std::optional<int>(0)) << "still running after " << took << " s\n" << app.logText();
        // It did have keyring calls that never ended, and quit without them. (The next start
        // may find the keyring gone: GNOME Keyring fails an assertion when unlock prompts
        // pile up, and the bus starts a new one; what counts then is that it serves and quits.)
        if (round == 0) {
            EXPECT_NE(app.logText().find("[App] The login keyring hasn't answered; quitting without it"),
                      std::string::npos)
                << app.logText();
        }
        // What the run produced was saved before the process ended.
        EXPECT_EQ(app.finished().size(), std::size_t(round + 1)) << app.logText();
    }
}

}  // namespace
}  // namespace quorvel
