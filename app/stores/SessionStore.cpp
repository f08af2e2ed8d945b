#include "app/stores/SessionStore.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "kit/engine/HookEvent.hpp"
#include "kit/engine/Quorvel.hpp"
#include "platform/files/Files.hpp"
#include "platform/files/OwnFileRead.hpp"
#include "platform/files/SymbolicLink.hpp"
#include "platform/json/JsonCoding.hpp"

namespace quorvel {

namespace {

bool isDisplayNumber(std::int64_t number) { return number >= 1 && number <= SessionStore::maxNumber; }

// What identifies a needs-you banner, or absent when `value` isn't that.
std::optional<NotificationCenter::Shown> decodeBanner(const json::Json& value) {
    if (!value.is_object()) return std::nullopt;
    const json::Json* server = json::optionalMember(value, "server");
    const json::Json* number = json::optionalMember(value, "number");
    if (!server || !server->is_string() || !number || !number->is_number_integer()) return std::nullopt;
    const std::string& name = server->get_ref<const std::string&>();
    if (name.empty() || name.size() > SessionStore::maxBusNameBytes) return std::nullopt;
    // One beyond the signed range reads as negative, and is refused as such.
    const std::int64_t read = number->get<std::int64_t>();
    if (read < 1 || read > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return std::nullopt;
    return NotificationCenter::Shown{name, static_cast<std::uint32_t>(read)};
}

}  // namespace

SessionStore::Saved SessionStore::Saved::decode(const json::Json& value, std::vector<std::string>* dropped) {
    const auto drop = [dropped](std::string reason) {
        if (dropped) dropped->push_back(std::move(reason));
    };
    const json::Json& object = json::requireObject(value, "saved sessions");
    Saved saved;
    saved.savedAt = json::requireReferenceDate(object, "savedAt");
    const std::int64_t nextNumber = json::requireInt(object, "nextNumber");
    if (isDisplayNumber(nextNumber)) saved.nextNumber = nextNumber;
    else drop("the counter " + std::to_string(nextNumber) + " is out of range");
    const json::Json& sessions = json::requireArray(object, "sessions");
    saved.sessions.reserve(sessions.size());
    for (const json::Json& element : sessions) {
        try {
            Session session = Session::decode(element);
            if (!isDisplayNumber(session.number)) {
                drop("session " + session.id + " has the number " + std::to_string(session.number) + ", out of range");
                continue;
            }
            saved.sessions.push_back(std::move(session));
        } catch (const std::exception& error) {
            drop(std::string("a session couldn't be read: ") + error.what());
        }
    }
    if (const json::Json* ids = json::optionalMember(object, "handledEventIDs"); ids && ids->is_array()) {
        // Only the newest fit in the memory of handled events anyway.
        const std::size_t skipped =
            ids->size() > RecentEventIDs::defaultCapacity ? ids->size() - RecentEventIDs::defaultCapacity : 0;
        std::size_t index = 0;
        for (const json::Json& id : *ids) {
            if (index++ < skipped) continue;
            if (id.is_string() && !id.get_ref<const std::string&>().empty() &&
                id.get_ref<const std::string&>().size() <= maxEventIDBytes) {
                saved.handledEventIDs.push_back(id.get<std::string>());
            } else {
                drop("an event identity isn't a short string");
            }
        }
    } else if (ids && !ids->is_null()) {
        drop("the event identities are not a list");
    }
    if (const json::Json* banners = json::optionalMember(object, "needsYouBanners"); banners && banners->is_object()) {
        for (const auto& [session, banner] : banners->items()) {
            if (auto shown = decodeBanner(banner)) saved.needsYouBanners.emplace(session, std::move(*shown));
            else drop("the needs-you banner of session " + session + " couldn't be read");
        }
    } else if (banners && !banners->is_null()) {
        drop("the needs-you banners are not an object");
    }
    return saved;
}

json::Json SessionStore::Saved::encode() const {
    json::Json object = json::Json::object();
    object["savedAt"] = json::referenceDate(savedAt);
    object["nextNumber"] = nextNumber;
    json::Json list = json::Json::array();
    for (const Session& session : sessions) list.push_back(session.encode());
    object["sessions"] = std::move(list);
    json::Json ids = json::Json::array();
    for (const std::string& id : handledEventIDs) ids.push_back(json::string(id));
    object["handledEventIDs"] = std::move(ids);
    json::Json banners = json::Json::object();
    for (const auto& [session, shown] : needsYouBanners) {
        banners[session] = json::Json{{"server", json::string(shown.server)}, {"number", shown.number}};
    }
    object["needsYouBanners"] = std::move(banners);
    return object;
}

namespace {

/// `document` as `json::dump` writes it, with `ids` as its list of identities: a UUID needs
/// no escaping, anything else is written by the encoder.
std::string dumpWithIdentities(const json::Json& document, const std::deque<std::string>& ids) {
    std::string idsText = "[";
    idsText.reserve(ids.size() * 40 + 2);
    for (const std::string& id : ids) {
        if (idsText.size() > 1) idsText += ',';
        if (HookEvent::isEventIdentity(id)) {
            idsText.append("\"").append(id).append("\"");
        } else {
            idsText += json::dump(json::string(id));
        }
    }
    idsText += ']';
    std::string text = "{";
    for (auto member = document.begin(); member != document.end(); ++member) {
        if (text.size() > 1) text += ',';
        text += json::dump(json::Json(member.key()));
        text += ':';
        text += member.key() == "handledEventIDs" ? idsText : json::dump(member.value());
    }
    return text + "}";
}

}  // namespace

SessionStore::SessionStore(std::string folder)
    : folder_(std::move(folder)), logger_(Quorvel::macBundleID, "Sessions") {}

std::optional<SessionStore::Saved> SessionStore::load(Instant now, double maxAgeSeconds, std::size_t maxSessions) {
    const std::string path = files::joinPath(folder_, fileName);
    std::error_code missing;
    if (std::filesystem::symlink_status(path, missing).type() == std::filesystem::file_type::not_found) {
        return std::nullopt;
    }
    const auto contents = files::readOwnFile(path, maxFileBytes);
    if (!contents) {
        logger_.error("Ignoring the saved sessions in progress: " + contents.error().message);
        return std::nullopt;
    }
    Saved saved;
    std::vector<std::string> dropped;
    try {
        saved = Saved::decode(json::parse(contents->bytes), &dropped);
    } catch (const std::exception& error) {
        logger_.error(std::string("Ignoring the saved sessions in progress: ") + error.what());
        return std::nullopt;
    }
#if defined(__GLIBC__)
    // The parse of a large file peaks at many times its size; without this the freed pages
    // would stay the app's for the whole run.
    if (contents->bytes.size() > largeFileBytes) ::malloc_trim(0);
#endif
    if (!dropped.empty()) {
        logger_.error("Left out " + std::to_string(dropped.size()) +
                      " damaged parts of the saved sessions in progress; " + "kept the others: " + dropped.front());
    }
    const double age = now.secondsSince(saved.savedAt);
    // Not a number, or older than a session may stay silent: every run in it has gone stale.
    // The identities still count: the events they name may still wait in the spool.
    if (!(age < maxAgeSeconds)) {
        const std::string minutes = std::isfinite(age) ? std::to_string(std::llround(age / 60)) : std::string("?");
        logger_.notice("Ignoring the sessions in progress saved " + minutes + " minutes ago: they have gone stale");
        saved.sessions.clear();
        saved.nextNumber = 1;
        return saved;
    }
    std::erase_if(saved.sessions,
                  [&](const Session& session) { return !(now.secondsSince(session.lastEventAt) < maxAgeSeconds); });
    // No more than the table holds: a crowded file (by hand, or from another build) must not
    // cost the start, the memory and every later tick what the table itself never would.
    if (saved.sessions.size() > maxSessions) {
        const std::size_t found = saved.sessions.size();
        std::nth_element(saved.sessions.begin(), saved.sessions.begin() + static_cast<std::ptrdiff_t>(maxSessions),
                         saved.sessions.end(), Session::moreRecentlyActive);
        saved.sessions.resize(maxSessions);
        logger_.notice("Took back the " + std::to_string(maxSessions) + " most recently active of " +
                       std::to_string(found) + " saved sessions in progress; the others are left out");
    }
    return saved;
}

std::string SessionStore::fittedToReadLimit(const StateMachine& machine, json::Json document, std::size_t emptyBytes) {
    std::vector<const Session*> byRecency;
    byRecency.reserve(machine.sessions.size());
    for (const auto& entry : machine.sessions) byRecency.push_back(&entry.second);
    std::sort(byRecency.begin(), byRecency.end(),
              [](const Session* a, const Session* b) { return Session::moreRecentlyActive(*a, *b); });
    json::Json& list = document["sessions"];
    std::size_t room = maxFileBytes > emptyBytes ? maxFileBytes - emptyBytes : 0;
    std::size_t leftOut = 0;
    for (const Session* session : byRecency) {
        json::Json encoded;
        try {
            encoded = session->encode();
        } catch (const json::JsonEncodeError&) {
            continue;
        }
        // The separating comma included.
        const std::size_t size = json::dump(encoded).size() + 1;
        if (size > room) {
            ++leftOut;
            continue;
        }
        room -= size;
        list.push_back(std::move(encoded));
    }
    logger_.error("Left the " + std::to_string(leftOut) + " least recently active of " +
                  std::to_string(machine.sessions.size()) +
                  " sessions in progress out of their save: all of them would make a file too large to read back");
    return json::dump(document);
}

bool SessionStore::save(const StateMachine& machine, const RecentEventIDs& handledEvents, Instant now,
                        const NeedsYouBanners& needsYouBanners) {
    if (auto created = files::createDirectories(folder_); !created) return failed(created.error().message, now);
    if (files::isSymbolicLink(folder_)) return failed(files::fileErrorFromErrno(ELOOP, folder_).message, now);
    std::string bytes;
    try {
        const std::deque<std::string>& handled = handledEvents.oldestFirst();
        // The identities, thousands of them, go in as text of their own: a backlog saves every
        // few rows, and a tree of them built and dumped each time would cost the drain more
        // than its events.
        json::Json document = Saved{now, machine.nextNumber, {}, {}, needsYouBanners}.encode();
        json::Json& list = document["sessions"];
        for (const auto& entry : machine.sessions) {
            // One session with a time that JSON can't hold (a corrupt receive time) is left
            // out; the others are still kept.
            try {
                list.push_back(entry.second.encode());
            } catch (const json::JsonEncodeError&) {
            }
        }
        bytes = dumpWithIdentities(document, handled);
        if (bytes.size() > maxFileBytes) {
            document["handledEventIDs"] =
                Saved{now, 0, {}, {handled.begin(), handled.end()}, {}}.encode()["handledEventIDs"];
            list = json::Json::array();
            bytes = json::dump(document);
            bytes = fittedToReadLimit(machine, std::move(document), bytes.size());
        }
    } catch (const std::exception& error) {
        return failed(error.what(), now);
    }
    const std::string path = files::joinPath(folder_, fileName);
    if (auto written = files::writeFileAtomically(path, bytes, 0600); !written) {
        // Named by the file rather than by the temporary, whose name differs every time: the
        // same failure tried again reads the same.
        return failed(files::fileErrorFromErrno(written.error().code, path).message, now);
    }
    saveFailures_.succeeded();
    return true;
}

bool SessionStore::failed(const std::string& problem, Instant now) {
    saveFailures_.failed("Couldn't save the sessions in progress: " + problem, now);
    return false;
}

}  // namespace quorvel
