/*
 * Keeps typed settings in one JSON file, loaded lazily on first access and written back whole
 * after each change. Every public call takes the one mutex and calls load(), which reads the file
 * at most once per object; getters go through entry() and setters through put(). Each entry is
 * tagged with its type, so a getter asking for another type finds nothing. load() keeps
 * well-formed entries and moves a damaged file aside, and an unreadable file sets a flag that
 * stops save() from overwriting it.
 */
#include "platform/stores/KeyValueStore.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files/DamagedFileAside.hpp"
#include "platform/files/Files.hpp"
#include "platform/files/OwnFileRead.hpp"
#include "platform/files/SymbolicLink.hpp"
#include "platform/json/JsonCoding.hpp"
#include "platform/logging/Logger.hpp"

namespace quorvel {
namespace {

/// The defaults are a few hundred JSON values; a file holding more than this is corrupt
/// (moved aside) as soon as the reader has counted that far, so it never holds up the start.
constexpr std::size_t maxFileValues = 20000;

// Each entry is {"type": <type>, "value": <value>}, so a value never changes type on a reload.
constexpr std::string_view boolType = "bool";
constexpr std::string_view stringType = "string";
constexpr std::string_view numberType = "number";
constexpr std::string_view dateType = "date";  // seconds since 2001-01-01 UTC
constexpr std::string_view jsonType = "json";

// The logger is built on first use and shared by every store.
const Logger& storeLog() {
    static const Logger logger("com.tessaloom.quorvel", "Defaults");
    return logger;
}

// The value must match its declared type: {"type": "number", "value": "3"} is refused, as is any
// unknown type name, while the json type accepts any value.
bool isWellFormedEntry(const json::Json& entry) {
    if (!entry.is_object()) return false;
    const auto type = entry.find("type");
    const auto value = entry.find("value");
    if (type == entry.end() || value == entry.end() || !type->is_string()) return false;
    const auto& name = type->get_ref<const std::string&>();
    if (name == boolType) return value->is_boolean();
    if (name == stringType) return value->is_string();
    if (name == numberType || name == dateType) return value->is_number();
    if (name == jsonType) return true;
    return false;
}

}  // namespace

KeyValueStore::KeyValueStore(std::string path) : path_(std::move(path)) {}

// With XDG_CONFIG_HOME unset and home at /home/u, the path is
// /home/u/.config/quorvel/defaults.json.
std::string KeyValueStore::defaultPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // Relative values are invalid and ignored.
    const std::string base = configHome != nullptr && configHome[0] == '/'
                                 ? std::string(configHome)
                                 : files::joinPath(files::homeDirectory(), ".config");
    return files::joinPath(base, "quorvel/defaults.json");
}

std::optional<bool> KeyValueStore::boolValue(std::string_view key) const {
    const auto value = entry(key, boolType);
    if (!value) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::string> KeyValueStore::stringValue(std::string_view key) const {
    const auto value = entry(key, stringType);
    if (!value) return std::nullopt;
    return value->get<std::string>();
}

std::optional<double> KeyValueStore::numberValue(std::string_view key) const {
    const auto value = entry(key, numberType);
    if (!value) return std::nullopt;
    // A whole number in the file is returned as a double too.
    return value->get<double>();
}

std::optional<Instant> KeyValueStore::dateValue(std::string_view key) const {
    const auto value = entry(key, dateType);
    if (!value) return std::nullopt;
    // A date is stored as a plain number of seconds and turned back into an Instant here.
    return Instant::fromReferenceSeconds(value->get<double>());
}

std::optional<json::Json> KeyValueStore::jsonValue(std::string_view key) const { return entry(key, jsonType); }

// Checks the key alone, whatever type its entry holds.
bool KeyValueStore::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    load();
    return entries_.contains(std::string(key));
}

void KeyValueStore::setBool(std::string_view key, bool value) { put(key, boolType, value); }
void KeyValueStore::setString(std::string_view key, std::string_view value) {
    put(key, stringType, json::string(value));
}

void KeyValueStore::setNumber(std::string_view key, double value) {
    try {
        // A value json::number refuses is logged and not stored, so the earlier value for the key
        // stays.
        put(key, numberType, json::number(value));
    } catch (const json::JsonEncodeError& error) {
        storeLog().error("Not storing \"" + std::string(key) + "\": " + error.what());
    }
}

void KeyValueStore::setDate(std::string_view key, Instant value) {
    try {
        put(key, dateType, json::referenceDate(value));
    } catch (const json::JsonEncodeError& error) {
        storeLog().error("Not storing \"" + std::string(key) + "\": " + error.what());
    }
}

void KeyValueStore::setJson(std::string_view key, const json::Json& value) {
    try {
        // The dump is only a test of whether the value can be written; its text is thrown away,
        // and a failure leaves the earlier value in place.
        json::dump(value);  // refuses what could not be written back
    } catch (const std::exception& error) {
        storeLog().error("Not storing \"" + std::string(key) + "\": " + error.what());
        return;
    }
    put(key, jsonType, value);
}

void KeyValueStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    load();
    // The file is written only when something was erased, so removing a missing key leaves the
    // disk alone.
    if (entries_.erase(std::string(key)) > 0) save();
}

std::optional<json::Json> KeyValueStore::entry(std::string_view key, std::string_view type) const {
    std::lock_guard lock(mutex_);
    load();
    const auto found = entries_.find(std::string(key));
    if (found == entries_.end()) return std::nullopt;
    // Every entry has a string type and a value, from load's filter or from put, so both lookups
    // find their field; a type mismatch reads as absent.
    if ((*found)["type"].get_ref<const std::string&>() != type) return std::nullopt;
    return (*found)["value"];
}

void KeyValueStore::put(std::string_view key, std::string_view type, json::Json value) {
    std::lock_guard lock(mutex_);
    load();
    json::Json stored = json::Json::object();
    stored["type"] = std::string(type);
    stored["value"] = std::move(value);
    const std::string name(key);
    // Storing the same type and value again writes nothing; a different type under the same key
    // replaces the entry.
    if (entries_.contains(name) && entries_[name] == stored) return;
    entries_[name] = std::move(stored);
    save();
}

void KeyValueStore::load() const {
    // The flag is set first, so a failed read is not retried on later calls.
    if (loaded_) return;
    loaded_ = true;
    auto contents = files::readOwnFile(path_, maxFileBytes);
    if (!contents) {
        // A missing file is normal: the store starts empty and the first save creates it. Any
        // other read error sets readFailed_, which blocks every save for the life of the object.
        if (contents.error().code != ENOENT) {
            readFailed_ = true;
            storeLog().error("Couldn't read the defaults; starting empty and leaving the file as it is: " +
                             contents.error().message);
        }
        return;
    }
    std::string problem;
    std::vector<std::string> dropped;
    try {
        // Bad syntax, or more than maxFileValues values, throws JsonDecodeError and lands in the
        // catch below.
        json::Json parsed = json::parseBounded(contents->bytes, maxFileValues);
        if (!parsed.is_object()) {
            problem = "not a JSON object";
        } else {
            // One bad entry costs that entry only: every other value is kept.
            json::Json kept = json::Json::object();
            for (auto& [key, value] : parsed.items()) {
                if (isWellFormedEntry(value)) kept[key] = std::move(value);
                else dropped.push_back(key);
            }
            entries_ = std::move(kept);
            // A clean file returns here without touching the disk.
            if (dropped.empty()) return;
        }
    } catch (const json::JsonDecodeError& error) {
        problem = error.what();
    }
    // Keep the damaged file for a person to look at, under a name of its own.
    const auto aside = files::moveDamagedFileAside(path_);
    const std::string where =
        aside ? "moved it to " + *aside : "couldn't move it aside (" + aside.error().message + ")";
    // A non-empty problem means no entry was kept.
    if (!problem.empty()) {
        storeLog().error("The defaults file " + path_ + " is corrupt (" + problem + "); " + where +
                         " and started empty");
        return;
    }
    std::string names;
    // Dropped keys a and b give the list "a", "b", each in quotes.
    for (const std::string& key : dropped) names += (names.empty() ? "\"" : ", \"") + key + "\"";
    storeLog().error("The defaults file " + path_ + " had malformed entries (" + names +
                     "); dropped them, kept the others and " + where);
    // The file on disk holds what was kept, so the next start reads it even when nothing
    // is stored before then.
    if (aside) save();
}

void KeyValueStore::save() const {
    // Only a read failure other than a missing file sets this flag.
    if (readFailed_) {
        storeLog().error("Not saving the defaults over " + path_ + ", which couldn't be read");
        return;
    }
    const std::string folder = files::parentPath(path_);
    // The folder is created readable by its owner only.
    if (auto created = files::createDirectories(folder, 0700); !created) {
        storeLog().error("Couldn't save the defaults: " + created.error().message);
        return;
    }
    // A folder of our own replaced by a link: whoever placed it chooses where writes land.
    if (files::isSymbolicLink(folder)) {
        storeLog().error("Couldn't save the defaults: " + files::fileErrorFromErrno(ELOOP, folder).message);
        return;
    }
    std::string text;
    try {
        // Entries stored through the setters have already passed encoding, but a failure here is
        // still caught and logged rather than thrown.
        text = json::dumpPretty(entries_);
    } catch (const std::exception& error) {
        storeLog().error(std::string("Couldn't save the defaults: ") + error.what());
        return;
    }
    // The file is replaced atomically with owner-only permissions. On failure the change stays in
    // memory, and the next successful save writes it.
    if (auto written = files::writeFileAtomically(path_, text, 0600); !written) {
        storeLog().error("Couldn't save the defaults: " + written.error().message);
    }
}

}  // namespace quorvel
