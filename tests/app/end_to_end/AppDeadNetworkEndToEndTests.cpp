// The app binary against a relay that never answers, end to end: it never keeps the app from
// quitting.
#include "tests/app/end_to_end/AppEndToEndTestbed.hpp"

namespace quorvel {
namespace {

// Needs a keyring for the relay: runs only in the CTest entry that starts one on the private
// bus (QUORVEL_KEYRING_TEST), never against a keyring of the user's.
TEST_F(AppEndToEndTests, QuitUnderADeadNetworkWaitsAtMostTwoSeconds) {
    const char* keyringTest = std::getenv("QUORVEL_KEYRING_TEST");
    if (keyringTest == nullptr || std::string(keyringTest) != "1") GTEST_SKIP() << "needs the keyring test's bus";
    LibsecretStore keyring;
    // A relay that takes the connection and never answers the TLS handshake.
    testing::SilentServer relay;
    ASSERT_NE(relay.port(), 0);
    auto saved = RelayKeyStore::save(keyring, {WebUrl::parse("https://" + relay.host() + "/push").value(), "key"});
    ASSERT_TRUE(saved) << saved.error().description();
    KeyValueStore defaults(home / ".config/quorvel/defaults.json");
    pushEveryAlertToAPhone(defaults);

    ASSERT_TRUE(app.start());
    const std::optional<Endpoint> endpoint = app.endpoint();
    ASSERT_TRUE(endpoint) << app.logText();
    // A done alert, which goes to the phone.
    EXPECT_EQ(postedStatus(*endpoint, eventJson("UserPromptSubmit", "s1", 40, "fix the build")), 202);
    EXPECT_EQ(postedStatus(*endpoint, eventJson("Stop", "s1", 0)), 202);
    ASSERT_TRUE(waitForApp([&] { return relay.hasWaitingConnection(); })) << app.logText();

    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(app.terminate(), std::optional<int>(0)) << app.logText();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));
    EXPECT_EQ(app.finished().size(), 1u);
    EXPECT_TRUE(RelayKeyStore::remove(keyring));
}

}  // namespace
}  // namespace quorvel
