/*
 * Checks how AppSettings reads its eight fields from the JSON value kept under
 * StoredDefaults::appSettings in a KeyValueStore, and how it writes them back. Load keeps each
 * field whose stored value decodes as that field's own type and uses the default for every other
 * field, so one bad value never costs the others. Stored numbers outside a setting's declared
 * range are used and saved back unchanged. The settingFields::all table is checked to give each
 * field one key and one setter, and the encoded document is pinned byte for byte, key order
 * included. The timings handed to the state machine are checked against the settings and fixed
 * values.
 */
#include "app/settings/AppSettings.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "kit/engine/StoredDefaults.hpp"
#include "platform/stores/KeyValueStore.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

using testing::TemporaryFolder;

// Each call uses a fresh temporary folder, so no case sees another case's stored value;
// std::nullopt leaves the key unset, which must load as all defaults.
AppSettings loadFrom(const std::optional<std::string>& storedJson) {
    TemporaryFolder folder;
    KeyValueStore defaults(folder / "defaults.json");
    if (storedJson) defaults.set(StoredDefaults::appSettings, json::parse(*storedJson));
    return AppSettings::load(defaults);
}

// Expected result for cases whose only decodable non-default value is showInDock:true; every other
// key in those cases carries something that must be dropped.
AppSettings withShowInDock() {
    AppSettings settings;
    settings.showInDock = true;
    return settings;
}

// These are the values that a missing or undecodable key falls back to, so every case below that
// expects AppSettings{} relies on them.
TEST(AppSettingsTests, DefaultsAreTheDocumentedOnes) {
    const AppSettings settings;
    EXPECT_EQ(settings.longRunMinutes, 10);
    EXPECT_EQ(settings.shellMinimumSeconds, 10);
    EXPECT_EQ(settings.awayMinutes, 3);
    EXPECT_EQ(settings.quietHoursStart, 23);
    EXPECT_EQ(settings.quietHoursEnd, 7);
    EXPECT_TRUE(settings.failuresBuzzPhone);
    EXPECT_FALSE(settings.alwaysPushToPhone);
    EXPECT_FALSE(settings.showInDock);
}

AppSettings withAwayMinutes(std::int64_t minutes) {
    AppSettings settings;
    settings.awayMinutes = minutes;
    return settings;
}

TEST(AppSettingsTests, LoadTakesEveryValueThatDecodesAndTheDefaultForEachOtherOne) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        AppSettings expected;
    };
    // Worked examples: in "a number for a flag", showInDock 1 is not a boolean and stays false,
    // while awayMinutes 20 is kept, hence withAwayMinutes(20). A fraction such as 2.5 is dropped
    // rather than truncated to 2, and 1e300 or 2^63 (one past the int64 maximum) are dropped
    // rather than wrapped.
    const Case cases[] = {
        {"nothing stored", std::nullopt, AppSettings{}},
        {"only showInDock", R"({"showInDock":true})", withShowInDock()},
        {"null means default", R"({"failuresBuzzPhone":null})", AppSettings{}},
        {"unknown keys ignored", R"({"showInDock":true,"colour":"red"})", withShowInDock()},
        {"a string for a number", R"({"showInDock":true,"awayMinutes":"5"})", withShowInDock()},
        {"a number for a flag", R"({"awayMinutes":20,"showInDock":1})", withAwayMinutes(20)},
        {"a fraction for an integer", R"({"longRunMinutes":2.5,"showInDock":true})", withShowInDock()},
        {"a number beyond 64 bits", R"({"awayMinutes":1e300,"showInDock":true})", withShowInDock()},
        {"an integer beyond 64 bits", R"({"awayMinutes":9223372036854775808,"showInDock":true})", withShowInDock()},
        {"every value bad", R"({"longRunMinutes":"x","awayMinutes":[],"showInDock":{}})", AppSettings{}},
        {"not an object", R"([1,2])", AppSettings{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadFrom(c.stored), c.expected) << c.name;
    }
}

TEST(AppSettingsTests, SavedSettingsLoadBackEqualWithEveryKeyWritten) {
    TemporaryFolder folder;
    KeyValueStore defaults(folder / "defaults.json");
    // The brace order is longRunMinutes, shellMinimumSeconds, awayMinutes, quietHoursStart,
    // quietHoursEnd, failuresBuzzPhone, alwaysPushToPhone, showInDock, as the written document
    // further down shows. Each value differs from its default, so a field lost in the round trip
    // shows up as a mismatch.
    const AppSettings settings{45, 3, 9, 22, 6, false, true, true};
    ASSERT_TRUE(settings.save(defaults));

    EXPECT_EQ(AppSettings::load(defaults), settings);
    const json::Json stored = *defaults.value(StoredDefaults::appSettings);
    // Save writes all eight keys, including those equal to their defaults, not only the changed
    // ones.
    EXPECT_EQ(stored.size(), 8u);
    EXPECT_EQ(stored["longRunMinutes"], 45);
    EXPECT_EQ(stored["showInDock"], true);
    // Through a reopened store as well: the value survives the file.
    EXPECT_EQ(AppSettings::load(KeyValueStore(folder / "defaults.json")), settings);
}

// Load applies no range: 0, negative hours and int64 extremes all come through as stored.
TEST(AppSettingsTests, StoredNumbersOutsideTheirRangeAreUsedAsTheyAre) {
    const AppSettings low =
        loadFrom(R"({"longRunMinutes":0,"shellMinimumSeconds":-5,"awayMinutes":-9223372036854775807,)"
                 R"("quietHoursStart":-1,"quietHoursEnd":-24,"showInDock":true})");
    EXPECT_EQ(low, (AppSettings{0, -5, -9223372036854775807, -1, -24, true, false, true}));
    const AppSettings high =
        loadFrom(R"({"longRunMinutes":180,"shellMinimumSeconds":9223372036854775807,"awayMinutes":61,)"
                 R"("quietHoursStart":24,"quietHoursEnd":99})");
    EXPECT_EQ(high, (AppSettings{180, 9223372036854775807, 61, 24, 99, true, false, false}));
    // 180 minutes times 60 gives 10800 seconds, so the derived timing also uses the out-of-range
    // value, not a clamped one.
    EXPECT_EQ(high.stateMachineSettings().longRunAfter, 180 * 60.0);

    // Saving what was loaded writes the stored value back, not a range end over it.
    TemporaryFolder folder;
    KeyValueStore defaults(folder / "defaults.json");
    defaults.set(StoredDefaults::appSettings, json::parse(R"({"longRunMinutes":180})"));
    ASSERT_TRUE(AppSettings::load(defaults).save(defaults));
    EXPECT_EQ((*defaults.value(StoredDefaults::appSettings))["longRunMinutes"], 180);
    // The ends themselves are kept.
    const AppSettings ends = loadFrom(R"({"longRunMinutes":120,"shellMinimumSeconds":0,"quietHoursEnd":23})");
    EXPECT_EQ(ends.longRunMinutes, 120);
    EXPECT_EQ(ends.shellMinimumSeconds, 0);
    EXPECT_EQ(ends.quietHoursEnd, 23);
}

TEST(AppSettingsTests, EveryDeclaredSettingIsItsOwnFieldAndRoundTrips) {
    std::set<std::string_view> keys;
    std::set<std::string_view> labels;
    for (const SettingDescriptor* setting : settingFields::all) {
        SCOPED_TRACE(std::string(setting->key));
        EXPECT_TRUE(keys.insert(setting->key).second) << "declared twice";
        if (!setting->label.empty()) {
            EXPECT_TRUE(labels.insert(setting->label).second) << "label used twice";
        }
        ASSERT_NE(setting->number == nullptr, setting->flag == nullptr) << "a number or a switch, not both";

        // A value other than the default, written alone, comes back in that field only.
        AppSettings changed;
        json::Json expectedStored;
        if (setting->number) {
            ASSERT_LT(setting->lower, setting->upper);
            const std::int64_t defaultValue = changed.*setting->number;
            EXPECT_EQ(setting->clamped(defaultValue), defaultValue) << "the default is in range";
            // Chooses a value that is sure to differ from the default: the upper end, unless the
            // default already equals it, in which case the lower end. The earlier lower < upper
            // assertion guarantees the two ends differ.
            changed.*setting->number = defaultValue == setting->upper ? setting->lower : setting->upper;
            expectedStored = changed.*setting->number;
        } else {
            changed.*setting->flag = !(changed.*setting->flag);
            expectedStored = changed.*setting->flag;
        }
        // Guards the loop itself: if the member pointer changed nothing, the round trip below
        // would prove nothing.
        ASSERT_NE(changed, AppSettings{});
        TemporaryFolder folder;
        KeyValueStore defaults(folder / "defaults.json");
        ASSERT_TRUE(changed.save(defaults));
        EXPECT_EQ(AppSettings::load(KeyValueStore(folder / "defaults.json")), changed);
        EXPECT_EQ((*defaults.value(StoredDefaults::appSettings))[std::string(setting->key)], expectedStored);
    }
    // Eight keys, one for each field in the positional aggregate used above; a setting missing
    // from the table would show here.
    EXPECT_EQ(keys.size(), 8u);
}

TEST(AppSettingsTests, TheStoredDocumentKeepsItsKeysOrderAndForms) {
    // What earlier versions wrote, byte for byte: files already on disk read the same, and
    // what is written now is what they would have written.
    const std::string written =
        R"({"longRunMinutes":45,"shellMinimumSeconds":3,"awayMinutes":9,"quietHoursStart":22,)"
        R"("quietHoursEnd":6,"failuresBuzzPhone":false,"alwaysPushToPhone":true,"showInDock":true})";
    const AppSettings settings{45, 3, 9, 22, 6, false, true, true};
    // The dump must match exactly, so the encoder has to keep this key order and these plain
    // integer and boolean forms.
    EXPECT_EQ(json::dump(settings.encode()), written);
    EXPECT_EQ(AppSettings::decode(json::parse(written)), settings);
}

TEST(AppSettingsTests, StateMachineTimingsComeFromTheSettingsAndFixedValues) {
    // Untouched settings give the machine exactly its standard timings.
    EXPECT_EQ(AppSettings().stateMachineSettings(), StateMachineSettings::standard());

    AppSettings settings;
    settings.longRunMinutes = 15;
    settings.shellMinimumSeconds = 4;
    const StateMachineSettings derived = settings.stateMachineSettings();
    // longRunAfter is longRunMinutes times 60 (15 gives 900), while shellCommandMinimum takes the
    // seconds as they are (4). The remaining four timings stay the same whatever these two
    // settings are.
    EXPECT_EQ(derived.longRunAfter, 900);
    EXPECT_EQ(derived.shellCommandMinimum, 4);
    EXPECT_EQ(derived.staleAfter, 1800);
    EXPECT_EQ(derived.backgroundSafetyNetAfter, 600);
    EXPECT_EQ(derived.doneLingers, 900);
    EXPECT_EQ(derived.brokeWindow, 120);
}

}  // namespace
}  // namespace quorvel
