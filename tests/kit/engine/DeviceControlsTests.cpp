/*
 * Checks the device-control settings: their defaults, the key order of their JSON form, and how
 * stored data is read back. A stored record counts only when it is a JSON object with all four
 * keys of the right types. In every other case the whole standard value comes back, never a partly
 * filled one.
 */
#include "kit/engine/DeviceControls.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(DeviceControls, DefaultsAndEncodingOrder) {
    const DeviceControls controls;
    EXPECT_EQ(controls, (DeviceControls{0.82, true, true, false}));
    // Keys are written in this fixed order, so the stored text stays stable from one save to the
    // next.
    EXPECT_EQ(json::dump(controls.encode()), R"({"volume":0.82,"claude":true,"shell":true,"failsOnly":false})");
    const DeviceControls changed{0.25, false, true, true};
    // Dumping and reparsing a non-default value gives it back unchanged, so no field is lost on
    // the way through text.
    EXPECT_EQ(DeviceControls::decode(json::parse(json::dump(changed.encode()))), changed);
}

TEST(DeviceControls, StoredDataNeedsAllFourKeysOrGivesTheWholeDefault) {
    // Each entry fails a different way: no data, a missing key, a volume given as a string, a null
    // flag, text that is not JSON, and a JSON array.
    const std::vector<std::optional<std::string>> fallBack = {
        std::nullopt,
        R"({"volume":0.3,"claude":false,"shell":false})",
        R"({"volume":"0.3","claude":false,"shell":false,"failsOnly":true})",
        R"({"volume":0.3,"claude":false,"shell":false,"failsOnly":null})",
        "not json",
        "[]",
    };
    for (const auto& data : fallBack) {
        EXPECT_EQ(DeviceControls::fromStoredData(data), DeviceControls::standard()) << data.value_or("(none)");
    }
    // Key order does not matter, and an extra key is ignored once all four are present.
    EXPECT_EQ(DeviceControls::fromStoredData(R"({"failsOnly":true,"shell":false,"claude":false,"volume":0.3,"x":1})"),
              (DeviceControls{0.3, false, false, true}));
}

// A volume outside 0 to 1 is clamped into that range rather than refused; 1e308 still parses as a
// double and lands on 1.
TEST(DeviceControls, StoredVolumeOutsideTheFaderIsClamped) {
    const std::vector<std::pair<std::string, double>> cases = {
        {"1.5", 1.0}, {"-0.2", 0.0}, {"1e308", 1.0}, {"0", 0.0}, {"1", 1.0}};
    for (const auto& [volume, expected] : cases) {
        const auto controls = DeviceControls::decode(
            json::parse(R"({"volume":)" + volume + R"(,"claude":true,"shell":true,"failsOnly":false})"));
        EXPECT_EQ(controls.volume, expected) << volume;
    }
}

}  // namespace
}  // namespace quorvel
