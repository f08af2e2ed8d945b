/*
 * Maps a MacAck to and from its stored record form and its JSON form. The JSON keys come from one
 * table, checked at compile time to name every member. When reading a record, a wrong record type
 * or a missing device token yields nothing, and the other fields fall back to defaults.
 */
#include "kit/push/MacAck.hpp"

#include <tuple>

#include "kit/engine/RecordFields.hpp"
#include "kit/push/RecordFields.hpp"

namespace quorvel {
namespace {

/// The JSON form's keys, in the order written.
constexpr auto macAckFields = std::tuple{
    recordField("deviceToken", &MacAck::deviceToken), recordField("pushToStartToken", &MacAck::pushToStartToken),
    recordField("macName", &MacAck::macName),         recordField("acknowledgedAt", &MacAck::acknowledgedAt),
    recordField("alwaysPush", &MacAck::alwaysPush),
};
// Adding a member to MacAck without a line in the table stops the build.
static_assert(declaresEveryMember<MacAck>(macAckFields), "every member of MacAck has its line in macAckFields");

}  // namespace

std::optional<MacAck> MacAck::fromRecord(const Record& record) {
    if (record.recordType() != recordType) return std::nullopt;
    std::optional<std::string> deviceToken = record.stringField("deviceToken");
    if (!deviceToken) return std::nullopt;
    MacAck ack;
    ack.deviceToken = std::move(*deviceToken);
    ack.pushToStartToken = record.stringField("pushToStartToken");
    ack.macName = record.stringField("macName").value_or("mac");
    // A missing acknowledgement date falls back to the record's modification date, then to the
    // distant past.
    ack.acknowledgedAt =
        record.dateField("acknowledgedAt").value_or(record.modificationDate().value_or(Record::distantPast));
    // An unreadable or missing flag reads as false, so MacAck always holds a definite alwaysPush.
    ack.alwaysPush = recordfields::readFlag(record, "alwaysPush").value_or(false);
    return ack;
}

void MacAck::applyTo(Record& record) const {
    record.setField("deviceToken", deviceToken);
    recordfields::setOrRemove(record, "pushToStartToken", pushToStartToken);
    record.setField("macName", macName);
    record.setField("acknowledgedAt", acknowledgedAt);
    // alwaysPush is always written, unlike the optional push-to-start token.
    record.setField("alwaysPush", recordfields::flag(alwaysPush));
}

MacAck MacAck::decode(const json::Json& value) { return decodeRecord<MacAck>(value, "MacAck", macAckFields); }

json::Json MacAck::encode() const { return encodeRecord(*this, macAckFields); }

}  // namespace quorvel
