/*
 * Keeps the FINISHED list as one JSON array file, read at start and rewritten whole on each save.
 * A load reads the current file, or the legacy one when the current is absent, keeps every row
 * that decodes and logs the rest. When the current file was damaged, a flag makes the next save
 * move it aside before writing over it. A save writes only as many rows as keep the file within
 * the byte limit a load reads.
 */
#include "app/stores/FinishedStore.hpp"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>

#include "kit/engine/Quorvel.hpp"
#include "platform/files/DamagedFileAside.hpp"
#include "platform/files/Files.hpp"
#include "platform/files/OwnFileRead.hpp"
#include "platform/files/SymbolicLink.hpp"
#include "platform/json/JsonCoding.hpp"

namespace quorvel {
namespace {

bool exists(const std::string& path) {
    std::error_code error;
    // symlink_status counts a link, even a dangling one, as a file at the path rather than as
    // none; any error while reading the status counts as absent.
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

// Every row that decodes; the rows that don't are counted in `dropped`, the first one's reason
// kept in `problem`. A document that isn't an array of rows throws.
std::vector<FinishedRun> decodeRuns(const std::string& text, std::size_t& dropped, std::string& problem) {
    const json::Json document = json::parseBounded(text, FinishedStore::maxFileValues);
    if (!document.is_array()) throw json::JsonDecodeError("the finished list is not a JSON array");
    std::vector<FinishedRun> runs;
    runs.reserve(document.size());
    for (const json::Json& element : document) {
        try {
            runs.push_back(FinishedRun::decode(element));
        } catch (const std::exception& error) {
            // Post-increment: only the first failure (dropped going from 0 to 1) sets `problem`;
            // later ones are only counted.
            if (dropped++ == 0) problem = error.what();
        }
    }
    return runs;
}

}  // namespace

FinishedStore::FinishedStore(std::string folder)
    : folder_(std::move(folder)), logger_(Quorvel::macBundleID, "Finished") {}

std::vector<FinishedRun> FinishedStore::load() {
    const std::string current = files::joinPath(folder_, fileName);
    const bool currentExists = exists(current);
    // The legacy name is read only when the current file is absent; save always writes the current
    // name, which then takes precedence on the next load.
    const std::string chosen = currentExists ? current : files::joinPath(folder_, legacyFileName);
    if (!currentExists && !exists(chosen)) return {};

    std::string problem;
    const auto contents = files::readOwnFile(chosen, maxFileBytes);
    if (contents) {
        try {
            std::size_t dropped = 0;
            std::vector<FinishedRun> runs = decodeRuns(contents->bytes, dropped, problem);
            if (dropped == 0) return runs;
            logger_.error("Couldn't read " + std::to_string(dropped) + " of " + std::to_string(dropped + runs.size()) +
                          " rows of the finished list; kept the others: " + problem);
            // Set only when the current file was the one read, since save moves aside only the
            // current file; a damaged legacy file is left where it is.
            keepUnreadableFile_ = currentExists;
            return runs;
        } catch (const std::exception& error) {
            problem = error.what();
        }
    } else {
        problem = contents.error().message;
    }
    logger_.error("Couldn't read the finished list: " + problem);
    keepUnreadableFile_ = currentExists;
    return {};
}

bool FinishedStore::save(const std::vector<FinishedRun>& runs) {
    if (auto created = files::createDirectories(folder_); !created) {
        logger_.error("Couldn't save the finished list: " + created.error().message);
        return false;
    }
    // A folder of our own replaced by a link: whoever placed it chooses where writes land.
    if (files::isSymbolicLink(folder_)) {
        logger_.error("Couldn't save the finished list: " + files::fileErrorFromErrno(ELOOP, folder_).message);
        return false;
    }

    const std::string current = files::joinPath(folder_, fileName);
    if (keepUnreadableFile_) {
        // Cleared before the move, so the move is tried once per damaged load even when it fails;
        // ENOENT means nothing is there to move and is not logged.
        keepUnreadableFile_ = false;
        if (const auto aside = files::moveDamagedFileAside(current)) {
            logger_.notice("Moved the damaged finished list aside to " + *aside);
        } else if (aside.error().code != ENOENT) {
            logger_.error("Couldn't move the damaged finished list aside: " + aside.error().message);
        }
    }

    // What is written must read back: rows that would take the file past the read limit are
    // left out, the oldest (last) first. Events are bounded, so only rows made otherwise can.
    std::string bytes = "[";
    std::size_t written = 0;
    try {
        for (const FinishedRun& run : runs) {
            const std::string row = json::dump(run.encode());
            // The 2 leaves room for a comma and the closing bracket: with `bytes` at 1 ("[") and a
            // 10-byte row, 13 must not exceed maxFileBytes. Breaking rather than skipping also
            // leaves out every later, older row.
            if (bytes.size() + row.size() + 2 > maxFileBytes) break;
            if (written++ > 0) bytes += ',';
            bytes += row;
        }
    } catch (const std::exception& error) {
        // A row that can't be encoded fails the whole save, and nothing is written.
        logger_.error(std::string("Couldn't save the finished list: ") + error.what());
        return false;
    }
    bytes += ']';
    if (written < runs.size()) {
        logger_.error("The finished list would be too large to read back; left out its " +
                      std::to_string(runs.size() - written) + " oldest runs");
    }
    // Written in one atomic step, so a failed write leaves the previous file in place.
    if (auto written = files::writeFileAtomically(current, bytes); !written) {
        logger_.error("Couldn't save the finished list: " + written.error().message);
        return false;
    }
    return true;
}

}  // namespace quorvel
