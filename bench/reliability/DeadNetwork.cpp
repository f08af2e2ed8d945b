/*
 * Measures how long the app takes to exit on terminate while a done alert is stuck on a relay that
 * accepts the connection and never replies. The relay's URL, pointing at a local SilentServer,
 * goes into the keyring, and the defaults enable pushing to the phone. A prompt and a Stop for one
 * session then make the app post. Once the relay holds a connection, terminate is timed.
 * `measured` tells whether that connection was ever seen.
 */
#include "bench/reliability/DeadNetwork.hpp"

#include <chrono>
#include <thread>

#include "app/delivery/RelayKeyStore.hpp"
#include "bench/BenchApp.hpp"
#include "kit/engine/StoredDefaults.hpp"
#include "platform/json/JsonCoding.hpp"
#include "platform/services/LibsecretStore.hpp"
#include "platform/stores/KeyValueStore.hpp"
#include "tests/support/RuntimeFolder.hpp"
#include "tests/support/SilentServer.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel::bench {

DeadNetworkResult quitUnderDeadNetwork(const std::string& program) {
    DeadNetworkResult result;
    LibsecretStore keyring;
    const testing::SilentServer relay;
    const auto url = WebUrl::parse("https://" + relay.host() + "/push");
    // A bad URL or a failed keyring save returns early with `measured` still false.
    if (!url || !RelayKeyStore::save(keyring, {*url, "bench-key"})) return result;
    const testing::TemporaryFolder home;
    const testing::RuntimeFolder runtime;
    // The defaults are written before the App below is constructed, so they are already on disk
    // when the app starts.
    KeyValueStore defaults(home / ".config/quorvel/defaults.json");
    defaults.set(StoredDefaults::phoneDeviceToken, "00112233445566778899aabbccddeeff");
    json::Json settings = json::Json::object();
    settings["alwaysPushToPhone"] = true;
    defaults.set(StoredDefaults::appSettings, settings);
    {
        App app(program, home.path(), runtime.path());
        accepted(app.endpoint(), event("UserPromptSubmit", "s1", std::string("fix the build")));
        accepted(app.endpoint(), event("Stop", "s1"));
        const auto posted = SteadyClock::now();
        // The wait is capped at 10 s. If no connection arrives, terminate still runs and
        // `measured` comes out false.
        while (!relay.hasWaitingConnection() && millisecondsSince(posted) < 10000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto signalled = SteadyClock::now();
        result.exitStatus = app.process().terminate();
        result.exitMilliseconds = millisecondsSince(signalled);
        result.measured = relay.hasWaitingConnection();
    }
    (void)RelayKeyStore::remove(keyring);
    return result;
}

}  // namespace quorvel::bench
