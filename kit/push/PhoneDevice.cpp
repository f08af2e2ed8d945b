/*
 * Maps a PhoneDevice to and from its stored record form and its JSON form, and orders devices
 * newest first. The JSON keys come from one field table, checked at compile time to name every
 * member. A record of another type, or one without a device token, yields nothing; other missing
 * fields take defaults, and alwaysPush keeps its absence.
 */
#include "kit/push/PhoneDevice.hpp"

#include <algorithm>
#include <tuple>

#include "kit/engine/RecordFields.hpp"
#include "kit/push/RecordFields.hpp"

namespace quorvel {
namespace {

/// The JSON form's keys, in the order written.
constexpr auto phoneDeviceFields = std::tuple{
    recordField("deviceToken", &PhoneDevice::deviceToken),
    recordField("pushToStartToken", &PhoneDevice::pushToStartToken),
    recordField("frequentPushesEnabled", &PhoneDevice::frequentPushesEnabled),
    recordField("name", &PhoneDevice::name),
    recordField("systemVersion", &PhoneDevice::systemVersion),
    recordField("updatedAt", &PhoneDevice::updatedAt),
    recordField("alwaysPush", &PhoneDevice::alwaysPush),
};
// Adding a member to PhoneDevice without a line in the table stops the build.
static_assert(declaresEveryMember<PhoneDevice>(phoneDeviceFields),
              "every member of PhoneDevice has its line in phoneDeviceFields");

}  // namespace

std::optional<PhoneDevice> PhoneDevice::fromRecord(const Record& record) {
    if (record.recordType() != recordType) return std::nullopt;
    std::optional<std::string> deviceToken = record.stringField("deviceToken");
    if (!deviceToken) return std::nullopt;
    PhoneDevice device;
    device.deviceToken = std::move(*deviceToken);
    device.pushToStartToken = record.stringField("pushToStartToken");
    // A missing frequent-pushes flag reads as off.
    device.frequentPushesEnabled = recordfields::readFlag(record, "frequentPushesEnabled").value_or(false);
    device.name = record.stringField("name").value_or("iPhone");
    device.systemVersion = record.stringField("systemVersion").value_or("");
    // With no updatedAt field the record's modification date stands in, then the distant past, so
    // such devices sort last in newestFirst.
    device.updatedAt = record.dateField("updatedAt").value_or(record.modificationDate().value_or(Record::distantPast));
    // Unlike MacAck, the result of readFlag is kept as is, so an unset flag stays distinct from
    // false.
    device.alwaysPush = recordfields::readFlag(record, "alwaysPush");
    return device;
}

void PhoneDevice::applyTo(Record& record) const {
    record.setField("deviceToken", deviceToken);
    recordfields::setOrRemove(record, "pushToStartToken", pushToStartToken);
    record.setField("frequentPushesEnabled", recordfields::flag(frequentPushesEnabled));
    record.setField("name", name);
    record.setField("systemVersion", systemVersion);
    record.setField("updatedAt", updatedAt);
    // alwaysPush goes through setOrRemoveFlag, which is given the optional as it stands, rather
    // than the flag helper used for the always-set fields.
    recordfields::setOrRemoveFlag(record, "alwaysPush", alwaysPush);
}

std::vector<PhoneDevice> PhoneDevice::newestFirst(std::vector<PhoneDevice> devices) {
    // Stable sort by descending updatedAt: devices updated at the same instant keep the order they
    // came in.
    std::stable_sort(devices.begin(), devices.end(), [](const PhoneDevice& first, const PhoneDevice& second) {
        return first.updatedAt > second.updatedAt;
    });
    return devices;
}

PhoneDevice PhoneDevice::decode(const json::Json& value) {
    return decodeRecord<PhoneDevice>(value, "PhoneDevice", phoneDeviceFields);
}

json::Json PhoneDevice::encode() const { return encodeRecord(*this, phoneDeviceFields); }

}  // namespace quorvel
