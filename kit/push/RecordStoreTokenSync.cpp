/*
 * Keeps phone device records, test requests, the Mac's acknowledgement and the list mirror in one
 * record-store zone. Most calls first check the account, some also save the zone, and then they
 * fetch, modify or save records by name in zoneID_. fetchChanges pages through the zone's changes
 * from a stored change token. It keeps the known devices and that token in the key-value defaults,
 * so each call reads only what changed since the previous one. Test request names found while
 * fetching collect in a list under their own mutex until they are taken.
 */
#include "kit/push/RecordStoreTokenSync.hpp"

#include <algorithm>

#include "kit/engine/Quorvel.hpp"
#include "kit/engine/StoredDefaults.hpp"
#include "platform/SecureRandom.hpp"
#include "platform/text/Base64.hpp"

namespace quorvel {

namespace {

TokenSync::Failure failureOf(const RecordStoreError& error) { return {error.description}; }

bool isMissing(const RecordStoreError& error) {
    // A missing record or zone means the other side hasn't written yet, and fetchIfPresent treats
    // both as absent rather than as a failure.
    return error.code == RecordStoreError::Code::unknownItem || error.code == RecordStoreError::Code::zoneNotFound;
}

}  // namespace

RecordStoreTokenSync::RecordStoreTokenSync(std::shared_ptr<RecordStore> store, std::shared_ptr<KeyValueStore> defaults,
                                           std::shared_ptr<const Clock> clock)
    : store_(std::move(store)),
      defaults_(std::move(defaults)),
      clock_(std::move(clock)),
      zoneID_{zoneName},
      logger_(Quorvel::iOSBundleID, "TokenSync") {}

Expected<void, TokenSync::Failure> RecordStoreTokenSync::ensureAccount() {
    auto status = store_->accountStatus();
    if (!status) return unexpected(failureOf(status.error()));
    // Any status other than available fails, and the raw status number is passed into the problem.
    if (*status != AccountStatus::available) {
        return unexpected(Problem::noAccount(static_cast<int>(*status)).failure());
    }
    return {};
}

Expected<void, TokenSync::Failure> RecordStoreTokenSync::ensureZone() {
    // The zone is saved on every call rather than remembered, so each call asks the store for it
    // again.
    if (auto saved = store_->saveZone(zoneID_); !saved) return unexpected(failureOf(saved.error()));
    return {};
}

// Only the account is checked, so a missing zone or subscription still counts as available.
bool RecordStoreTokenSync::isAvailable() { return ensureAccount().hasValue(); }

Expected<void, TokenSync::Failure> RecordStoreTokenSync::ensureSubscription() {
    // Each step runs only when the one before it succeeded, and the first failure is returned as
    // it is.
    if (auto account = ensureAccount(); !account) return account;
    if (auto zone = ensureZone(); !zone) return zone;
    auto saved = store_->saveSubscription(DatabaseSubscription{subscriptionID, true});
    if (!saved) return unexpected(failureOf(saved.error()));
    return {};
}

Expected<std::vector<PhoneDevice>, TokenSync::Failure> RecordStoreTokenSync::fetchChanges() {
    // Serialises whole fetches, so two callers can't interleave pages or write devices and token
    // out of step.
    std::lock_guard fetching(fetchMutex_);
    if (auto account = ensureAccount(); !account) return unexpected(account.error());
    if (auto zone = ensureZone(); !zone) return unexpected(zone.error());

    std::optional<std::map<std::string, PhoneDevice>> cached = loadDevices();
    // Without the devices the token stands for, changes since it would miss the phone:
    // only a fetch from the beginning rebuilds them.
    std::optional<RecordStore::ChangeToken> token = cached ? loadChangeToken() : std::nullopt;
    // A fetch from the beginning names no deletions, so it starts from nothing: a device
    // deleted while the token was lost would otherwise stay paired from the cache.
    std::map<std::string, PhoneDevice> devices = token ? std::move(*cached) : std::map<std::string, PhoneDevice>{};

    bool startedAfresh = false;
    while (true) {
        auto page = store_->zoneChanges(zoneID_, token);
        if (!page) {
            // Only one restart is allowed: a second expiry, after starting from the beginning, is
            // returned as a failure instead of looping.
            if (page.error().code == RecordStoreError::Code::changeTokenExpired && !startedAfresh) {
                logger_.notice("The change token expired; fetching every record again");
                startedAfresh = true;
                token.reset();
                devices.clear();
                continue;
            }
            return unexpected(failureOf(page.error()));
        }
        for (const RecordStore::Modification& modification : page->modifications) {
            // A record that failed to load is skipped and neither adds nor removes a device.
            if (!modification.result) continue;
            const Record& record = modification.result.value();
            const std::string& name = modification.recordID.recordName;
            if (std::optional<PhoneDevice> device = PhoneDevice::fromRecord(record)) {
                devices.insert_or_assign(name, std::move(*device));
            } else if (record.recordType() == PhoneDevice::recordType) {
                // A device record that lost its token no longer says where to push.
                devices.erase(name);
            } else if (record.recordType() == testRequestType) {
                // Test requests go only into the in-memory list, never into the device cache.
                collectTestRequest(name);
            }
        }
        // Deletions erase by record name from the devices alone, so deleting a name that isn't a
        // device changes nothing here.
        for (const RecordStore::Deletion& deletion : page->deletions) devices.erase(deletion.recordID.recordName);
        // The token advances page by page, so when the loop ends it marks the last page fetched.
        token = page->changeToken;
        if (!page->moreComing) break;
    }

    // The devices first: after a crash between the two writes the old token only repeats
    // changes already applied, while a new token beside old devices would hide the phone.
    if (storeDevices(devices)) storeChangeToken(*token);

    // The map is ordered by record name, so newestFirst decides the order the caller sees.
    std::vector<PhoneDevice> known;
    known.reserve(devices.size());
    for (const auto& [name, device] : devices) known.push_back(device);
    return PhoneDevice::newestFirst(std::move(known));
}

std::vector<TokenSync::TestRequest> RecordStoreTokenSync::testRequests() const {
    std::lock_guard lock(requestsMutex_);
    return testRequests_;
}

std::vector<TokenSync::TestRequest> RecordStoreTokenSync::takeTestRequests() {
    std::lock_guard lock(requestsMutex_);
    // Returns the collected names and empties the list in one locked step, so a request collected
    // at the same time is neither lost nor returned twice.
    return std::exchange(testRequests_, {});
}

void RecordStoreTokenSync::collectTestRequest(const std::string& recordName) {
    std::lock_guard lock(requestsMutex_);
    // A name already collected is not added again, so a record seen by two fetches, for example
    // after a fresh start, appears once.
    if (std::find(testRequests_.begin(), testRequests_.end(), recordName) == testRequests_.end()) {
        testRequests_.push_back(recordName);
    }
}

Expected<void, TokenSync::Failure> RecordStoreTokenSync::deleteTestRequest(const TestRequest& request) {
    auto deleted =
        store_->modifyRecords({}, {RecordID{request, zoneID_}}, RecordStore::SavePolicy::ifServerRecordUnchanged, true);
    if (!deleted) return unexpected(failureOf(deleted.error()));
    return {};
}

Expected<void, TokenSync::Failure> RecordStoreTokenSync::acknowledge(const MacAck& ack) {
    if (auto account = ensureAccount(); !account) return account;
    // fetchOrCreate keeps the server's record when there is one, so the save below changes that
    // record rather than adding a second one.
    Record record = fetchOrCreate(MacAck::recordName, MacAck::recordType);
    ack.applyTo(record);
    return save(record, RecordStore::SavePolicy::allKeys);
}

Expected<void, TokenSync::Failure> RecordStoreTokenSync::publishLists(const ListMirror& mirror) {
    if (auto account = ensureAccount(); !account) return account;
    Record record = fetchOrCreate(listsName, listsType);
    auto payload = json::encodeJson(mirror);
    if (!payload) return unexpected(Failure{"Couldn't encode the lists: " + payload.error().message});
    // The mirror is stored as JSON bytes in "payload", the same field fetchLists decodes.
    record.setField("payload", RecordBytes{std::move(payload.value())});
    record.setField("updatedAt", mirror.updatedAt);
    return save(record, RecordStore::SavePolicy::allKeys);
}

Expected<void, TokenSync::Failure> RecordStoreTokenSync::saveDevice(const PhoneDevice& device,
                                                                    const std::string& recordName) {
    if (auto account = ensureAccount(); !account) return account;
    if (auto zone = ensureZone(); !zone) return zone;
    Record record = fetchOrCreate(recordName, PhoneDevice::recordType);
    device.applyTo(record);
    if (auto saved = save(record, RecordStore::SavePolicy::allKeys); !saved) return saved;
    logger_.info("Saved phone record " + recordName);
    return {};
}

Expected<std::optional<MacAck>, TokenSync::Failure> RecordStoreTokenSync::fetchAck() {
    if (auto account = ensureAccount(); !account) return unexpected(account.error());
    auto record = fetchIfPresent(MacAck::recordName);
    if (!record) return unexpected(record.error());
    // No record yet gives an empty optional, not a failure.
    if (!record.value()) return std::optional<MacAck>();
    return MacAck::fromRecord(*record.value());
}

Expected<std::optional<ListMirror>, TokenSync::Failure> RecordStoreTokenSync::fetchLists() {
    if (auto account = ensureAccount(); !account) return unexpected(account.error());
    auto record = fetchIfPresent(listsName);
    if (!record) return unexpected(record.error());
    if (!record.value()) return std::optional<ListMirror>();
    std::optional<RecordBytes> payload = record.value()->bytesField("payload");
    // A record whose payload field is missing also reads as no lists.
    if (!payload) return std::optional<ListMirror>();
    auto mirror = json::decodeJson<ListMirror>(payload->data);
    if (!mirror) return unexpected(Failure{"The lists from the Mac can't be read: " + mirror.error().message});
    return std::optional<ListMirror>(std::move(mirror.value()));
}

Expected<void, TokenSync::Failure> RecordStoreTokenSync::requestTest() {
    if (auto account = ensureAccount(); !account) return account;
    // Each request gets a new random name, so every request is a separate record rather than an
    // update of one.
    Record record(testRequestType, RecordID{"test-" + random::makeUuidString(), zoneID_});
    record.setField("requestedAt", clock_->now());
    return save(record, RecordStore::SavePolicy::ifServerRecordUnchanged);
}

Record RecordStoreTokenSync::fetchOrCreate(const std::string& recordName, const std::string& recordType) {
    RecordID recordID{recordName, zoneID_};
    auto fetched = store_->fetchRecord(recordID);
    // Any fetch error, not only a missing record, gives a new unsaved record of `recordType` under
    // that name.
    if (fetched) return std::move(fetched.value());
    return Record(recordType, std::move(recordID));
}

Expected<void, TokenSync::Failure> RecordStoreTokenSync::save(const Record& record, RecordStore::SavePolicy policy) {
    if (auto saved = store_->modifyRecords({record}, {}, policy, true); !saved) {
        return unexpected(failureOf(saved.error()));
    }
    return {};
}

Expected<std::optional<Record>, TokenSync::Failure> RecordStoreTokenSync::fetchIfPresent(
    const std::string& recordName) {
    auto fetched = store_->fetchRecord(RecordID{recordName, zoneID_});
    if (fetched) return std::optional<Record>(std::move(fetched.value()));
    // Before the other side wrote anything there is no record, and maybe no zone yet.
    if (isMissing(fetched.error())) return std::optional<Record>();
    return unexpected(failureOf(fetched.error()));
}

std::optional<std::map<std::string, PhoneDevice>> RecordStoreTokenSync::loadDevices() const {
    std::optional<json::Json> stored = defaults_->value(StoredDefaults::tokenSyncDevices);
    if (!stored || !stored->is_object()) return std::nullopt;
    std::map<std::string, PhoneDevice> devices;
    try {
        // One unreadable device drops the whole cache. The null return makes fetchChanges ignore
        // the token and fetch from the beginning.
        for (const auto& [name, device] : stored->items()) devices.emplace(name, PhoneDevice::decode(device));
    } catch (const std::exception& error) {
        logger_.error(std::string("The cached phone records can't be read, fetching them all again: ") + error.what());
        return std::nullopt;
    }
    return devices;
}

std::optional<RecordStore::ChangeToken> RecordStoreTokenSync::loadChangeToken() const {
    std::optional<std::string> stored = defaults_->value(StoredDefaults::tokenSyncChangeToken);
    if (!stored) return std::nullopt;
    return base64::decode(*stored);
}

bool RecordStoreTokenSync::storeDevices(const std::map<std::string, PhoneDevice>& devices) {
    json::Json object = json::Json::object();
    try {
        // Every device is encoded before anything is written. A failure therefore leaves the
        // stored devices unchanged and returns false, which also keeps the old change token.
        for (const auto& [name, device] : devices) object[name] = device.encode();
    } catch (const std::exception& error) {
        logger_.error(std::string("Couldn't encode the phone records: ") + error.what());
        return false;
    }
    defaults_->set(StoredDefaults::tokenSyncDevices, object);
    return true;
}

void RecordStoreTokenSync::storeChangeToken(const RecordStore::ChangeToken& token) {
    // The token is stored as base64 text, which loadChangeToken decodes back.
    defaults_->set(StoredDefaults::tokenSyncChangeToken, base64::encode(token));
}

}  // namespace quorvel
