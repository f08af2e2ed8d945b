/*
 * Checks that the typed keys in StoredDefaults read what untyped setters stored under the same
 * names and types, so files written earlier still load. It also checks that no two keys share a
 * name, and that values set through a key survive closing and reopening the KeyValueStore on the
 * same path. The store is always reopened from its file inside a TemporaryFolder, so each test
 * sees only what it wrote.
 */
#include "kit/engine/StoredDefaults.hpp"

#include <set>

#include <gtest/gtest.h>

#include "platform/stores/KeyValueStore.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

namespace keys = StoredDefaults;

// The names and types are what users' defaults files already hold: each key must read back
// what an earlier build stored under that name with that type.
TEST(StoredDefaults, EachKeyKeepsTheNameAndTypeStoredFilesUse) {
    // A fresh folder per test keeps the defaults file from leaking into other tests.
    testing::TemporaryFolder folder;
    const std::string path = folder / "defaults.json";
    // One JSON table is stored under all six JSON keys, so each typed read must return exactly
    // this object.
    const json::Json table = json::parse(R"({"s1":{"channelID":"c"}})");
    // The half second in the instant means the date must come back with its fraction kept for the
    // equality below to hold.
    const Instant when = Instant::fromReferenceSeconds(725760000.5);
    {
        // Written the way stored files were written before the keys had types.
        KeyValueStore earlier(path);
        // The untyped JSON setter is used here, so a typed key that names or types its value
        // differently fails to read it back.
        for (const char* name : {"appSettings", "deviceControls", "liveActivitiesActive", "liveActivitiesEnding",
                                 "liveActivityChannels", "tokenSyncDevices"}) {
            earlier.setJson(name, table);
        }
        earlier.setString("phoneDeviceToken", "a1b2");
        earlier.setString("tokenSyncChangeToken", "dG9rZW4=");
        earlier.setDate("appliedPhonePrefsAt", when);
        // Each of these four names is written as a bool, and each must read back through its bool
        // key.
        for (const char* name : {"phoneDeviceTokenInvalid", "deviceVisible", "stripVisible", "setupShown"}) {
            earlier.setBool(name, true);
        }
    }
    // This second store is opened after the writer's block has ended, so it sees only what the
    // file holds.
    const KeyValueStore store(path);
    for (const auto& key : {keys::appSettings, keys::deviceControls, keys::liveActivitiesActive,
                            keys::liveActivitiesEnding, keys::liveActivityChannels, keys::tokenSyncDevices}) {
        // Streaming the key's name labels which of the six keys failed.
        EXPECT_EQ(store.value(key), table) << key.name;
    }
    EXPECT_EQ(store.value(keys::phoneDeviceToken), "a1b2");
    EXPECT_EQ(store.value(keys::tokenSyncChangeToken), "dG9rZW4=");
    EXPECT_EQ(store.value(keys::appliedPhonePrefsAt), when);
    for (const auto& key : {keys::phoneDeviceTokenInvalid, keys::deviceVisible, keys::stripVisible, keys::setupShown}) {
        EXPECT_EQ(store.value(key), true) << key.name;
    }
}

TEST(StoredDefaults, NoTwoKeysShareAName) {
    // A std::set drops duplicates, so thirteen distinct names give size 13 and any shared name
    // shrinks it; a key added to StoredDefaults must be listed here and the count raised.
    const std::set<std::string_view> names{keys::appSettings.name,
                                           keys::deviceControls.name,
                                           keys::phoneDeviceToken.name,
                                           keys::phoneDeviceTokenInvalid.name,
                                           keys::appliedPhonePrefsAt.name,
                                           keys::liveActivitiesActive.name,
                                           keys::liveActivitiesEnding.name,
                                           keys::liveActivityChannels.name,
                                           keys::tokenSyncDevices.name,
                                           keys::tokenSyncChangeToken.name,
                                           keys::deviceVisible.name,
                                           keys::stripVisible.name,
                                           keys::setupShown.name};
    EXPECT_EQ(names.size(), 13u);
}

TEST(StoredDefaults, AValueWrittenThroughAKeyReadsBackThroughItAfterAReload) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "defaults.json";
    const Instant when = Instant::fromReferenceSeconds(1.25);
    {
        KeyValueStore store(path);
        store.set(keys::phoneDeviceToken, "ff00");
        store.set(keys::phoneDeviceTokenInvalid, false);
        store.set(keys::appliedPhonePrefsAt, when);
        store.set(keys::deviceControls, json::parse(R"({"volume":0.5})"));
        // A key built inline under a name outside StoredDefaults shows that any name and type pair
        // round-trips, and this top-level "volume" is separate from the one inside deviceControls.
        store.set(DefaultsKey<double>{"volume"}, 0.25);
    }
    KeyValueStore store(path);
    EXPECT_EQ(store.value(keys::phoneDeviceToken), "ff00");
    EXPECT_EQ(store.value(keys::phoneDeviceTokenInvalid), false);
    EXPECT_EQ(store.value(keys::appliedPhonePrefsAt), when);
    EXPECT_EQ(store.value(keys::deviceControls), json::parse(R"({"volume":0.5})"));
    EXPECT_EQ(store.value(DefaultsKey<double>{"volume"}), 0.25);
    // The date is stored as a date, not as a number an older build would not read back.
    EXPECT_EQ(store.numberValue(keys::appliedPhonePrefsAt.name), std::nullopt);

    // A value of another type under the key's name counts as none.
    store.setString(keys::setupShown.name, "true");
    // A string stored under a bool key's name reads as none through that key, yet contains still
    // reports the name as present, and remove clears it whatever its type.
    EXPECT_EQ(store.value(keys::setupShown), std::nullopt);
    EXPECT_TRUE(store.contains(keys::setupShown));
    store.remove(keys::setupShown);
    EXPECT_FALSE(store.contains(keys::setupShown));
}

}  // namespace
}  // namespace quorvel
