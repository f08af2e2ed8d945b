// The phone's device record and the Mac's acknowledgement in their record and JSON forms.
#include <gtest/gtest.h>

#include "kit/push/MacAck.hpp"
#include "kit/push/PhoneDevice.hpp"

namespace quorvel {
namespace {

// Every record in these tests lives in this one zone.
const RecordZoneID zone{"Quorvel"};

// Takes other type names so tests can show that fromRecord rejects them.
Record deviceRecord(const char* type = "Device") { return Record(type, RecordID{"phone-1", zone}); }

// Every field is set, with alwaysPush present but false and a half-second timestamp, so round
// trips also check fractional times and a stored false.
PhoneDevice fullDevice() {
    return PhoneDevice{
        "a1b2c3", std::string("start-1"), true, "Ada's iPhone", "18.2", Instant::fromReferenceSeconds(760000000.5),
        false};
}

// With only a token, the other fields take defaults and updatedAt comes from the save stamp.
TEST(PhoneDeviceRecord, ARecordWithOnlyADeviceTokenReadsWithEveryDefault) {
    Record record = deviceRecord();
    record.setField("deviceToken", std::string("a1b2c3"));
    record.stampSaved(Instant::fromReferenceSeconds(123.0), "1");
    const std::optional<PhoneDevice> device = PhoneDevice::fromRecord(record);
    ASSERT_TRUE(device);
    EXPECT_EQ(*device, (PhoneDevice{"a1b2c3", std::nullopt, false, "iPhone", "", Instant::fromReferenceSeconds(123.0),
                                    std::nullopt}));

    // Never saved either: the distant past, so it sorts last.
    Record unsaved = deviceRecord();
    unsaved.setField("deviceToken", std::string("a1b2c3"));
    EXPECT_EQ(PhoneDevice::fromRecord(unsaved)->updatedAt, Record::distantPast);
}

TEST(PhoneDeviceRecord, OnlyADeviceRecordWithATextTokenIsADevice) {
    // "device" in lower case is refused too, so the type must match exactly.
    for (const char* type : {"Mac", "TestRequest", "Lists", "device"}) {
        Record record = deviceRecord(type);
        record.setField("deviceToken", std::string("a1b2c3"));
        EXPECT_FALSE(PhoneDevice::fromRecord(record)) << type;
    }
    Record numeric = deviceRecord();
    // A token stored as an integer rather than text makes no device.
    numeric.setField("deviceToken", std::int64_t{42});
    EXPECT_FALSE(PhoneDevice::fromRecord(numeric));
}

TEST(PhoneDeviceRecord, WritingAndReadingBackGivesTheSameDeviceWithFlagsAsIntegers) {
    Record record = deviceRecord();
    fullDevice().applyTo(record);
    // Flags are stored as integers, 1 for true and 0 for false.
    EXPECT_EQ(record.integerField("frequentPushesEnabled"), 1);
    EXPECT_EQ(record.integerField("alwaysPush"), 0);
    EXPECT_EQ(PhoneDevice::fromRecord(record), fullDevice());

    // Any non-zero integer is true; a flag of another type falls back.
    record.setField("frequentPushesEnabled", std::int64_t{2});
    record.setField("alwaysPush", std::int64_t{-1});
    EXPECT_TRUE(PhoneDevice::fromRecord(record)->frequentPushesEnabled);
    EXPECT_EQ(PhoneDevice::fromRecord(record)->alwaysPush, true);
    // A flag stored as text falls back to false; it is not read as "yes".
    record.setField("frequentPushesEnabled", std::string("yes"));
    EXPECT_FALSE(PhoneDevice::fromRecord(record)->frequentPushesEnabled);
}

// applyTo over a record that already holds values must clear fields whose optionals are now empty,
// or stale values would survive.
TEST(PhoneDeviceRecord, AnAbsentOptionalRemovesTheFieldAnEarlierWriteLeft) {
    Record record = deviceRecord();
    fullDevice().applyTo(record);
    PhoneDevice without = fullDevice();
    without.pushToStartToken.reset();
    without.alwaysPush.reset();
    without.applyTo(record);
    EXPECT_EQ(record.field("pushToStartToken"), nullptr);
    EXPECT_EQ(record.field("alwaysPush"), nullptr);
    EXPECT_EQ(PhoneDevice::fromRecord(record)->alwaysPush, std::nullopt);
}

TEST(PhoneDeviceOrder, NewestFirstAndEqualDatesKeepTheirOrder) {
    auto at = [](const char* token, double hour) {
        PhoneDevice device = fullDevice();
        device.deviceToken = token;
        device.updatedAt = Instant::fromReferenceSeconds(hour * 3600);
        return device;
    };
    // "eleven" and "twin" share hour 11 and keep their given order, so the sort is stable.
    const auto sorted = PhoneDevice::newestFirst({at("ten", 10), at("noon", 12), at("eleven", 11), at("twin", 11)});
    std::vector<std::string> tokens;
    for (const PhoneDevice& device : sorted) tokens.push_back(device.deviceToken);
    EXPECT_EQ(tokens, (std::vector<std::string>{"noon", "eleven", "twin", "ten"}));
}

TEST(PhoneDeviceJson, TheCacheFormKeepsEveryFieldAndNeedsTheRequiredOnes) {
    const json::Json encoded = fullDevice().encode();
    // Key order is fixed, and updatedAt is written as reference seconds, keeping the fraction.
    EXPECT_EQ(json::dump(encoded),
              R"({"deviceToken":"a1b2c3","pushToStartToken":"start-1","frequentPushesEnabled":true,)"
              R"("name":"Ada's iPhone","systemVersion":"18.2","updatedAt":760000000.5,"alwaysPush":false})");
    EXPECT_EQ(PhoneDevice::decode(encoded), fullDevice());

    PhoneDevice bare = fullDevice();
    bare.pushToStartToken.reset();
    bare.alwaysPush.reset();
    EXPECT_FALSE(bare.encode().contains("alwaysPush"));
    EXPECT_EQ(PhoneDevice::decode(bare.encode()), bare);

    json::Json missingName = encoded;
    missingName.erase("name");
    // name is required in the JSON form, unlike the record form, which falls back to "iPhone".
    EXPECT_THROW(PhoneDevice::decode(missingName), json::JsonDecodeError);
}

// An acknowledgement lives in a record of type "Mac"; applyTo writes alwaysPush as an integer
// flag.
TEST(MacAckRecord, WritingAndReadingBackGivesTheSameAcknowledgement) {
    const MacAck ack{"a1b2c3", std::string("start-1"), "Ada's Mac", Instant::fromReferenceSeconds(760000000.25), true};
    Record record("Mac", RecordID{"mac", zone});
    ack.applyTo(record);
    EXPECT_EQ(record.integerField("alwaysPush"), 1);
    EXPECT_EQ(MacAck::fromRecord(record), ack);

    MacAck later = ack;
    later.pushToStartToken.reset();
    later.alwaysPush = false;
    // Writing over the earlier record clears pushToStartToken and turns the flag to 0.
    later.applyTo(record);
    EXPECT_EQ(record.field("pushToStartToken"), nullptr);
    EXPECT_EQ(record.integerField("alwaysPush"), 0);
    EXPECT_EQ(MacAck::fromRecord(record), later);

    EXPECT_EQ(json::dump(ack.encode()), R"({"deviceToken":"a1b2c3","pushToStartToken":"start-1","macName":"Ada's Mac",)"
                                        R"("acknowledgedAt":760000000.25,"alwaysPush":true})");
    EXPECT_EQ(MacAck::decode(ack.encode()), ack);
    EXPECT_EQ(MacAck::decode(later.encode()), later);
}

// Without a name field, macName falls back to the record name ("mac"), and acknowledgedAt to the
// save stamp; any non-zero flag, such as 5, reads as true.
TEST(MacAckRecord, MissingFieldsReadAsTheirDefaultsAndOtherRecordsAreNoAcknowledgement) {
    Record record("Mac", RecordID{"mac", zone});
    record.setField("deviceToken", std::string("a1b2c3"));
    record.setField("alwaysPush", std::int64_t{5});
    record.stampSaved(Instant::fromReferenceSeconds(99.0), "3");
    const std::optional<MacAck> ack = MacAck::fromRecord(record);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->macName, "mac");
    EXPECT_EQ(ack->acknowledgedAt, Instant::fromReferenceSeconds(99.0));
    EXPECT_TRUE(ack->alwaysPush);

    // The record type and a text token are both required, as with devices.
    Record device("Device", RecordID{"mac", zone});
    device.setField("deviceToken", std::string("a1b2c3"));
    EXPECT_FALSE(MacAck::fromRecord(device));
    Record tokenless("Mac", RecordID{"mac", zone});
    EXPECT_FALSE(MacAck::fromRecord(tokenless));
}

}  // namespace
}  // namespace quorvel
