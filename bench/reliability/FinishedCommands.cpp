/*
 * Builds the failed-command events the reliability runs post or spool, and reads back which were
 * handled. Each command carries its index in "make test N". finishedCommands recovers N from the
 * titles in finished.json. lostOrOutOfOrder compares those numbers with the descending run
 * expected. fillSpool writes the commands as spool files, and restartAndDrain waits for a new app
 * to empty that folder.
 */
#include "bench/reliability/FinishedCommands.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <thread>

#include "bench/BenchApp.hpp"
#include "kit/engine/HookEvent.hpp"
#include "kit/engine/QuorvelPaths.hpp"
#include "platform/files/Files.hpp"
#include "platform/json/JsonCoding.hpp"

namespace quorvel::bench {

std::string failedCommand(int index, double receivedAt) {
    HookEvent made = HookEvent::make("PostToolUseFailure", "s1", receivedAt);
    made.toolName = "Bash";
    // This numeric suffix is what finishedCommands parses back out of each title.
    made.command = "make test " + std::to_string(index);
    made.error = "Exit code 2\nfailed";
    made.cwd = "/work/site";
    return json::dump(made.encode());
}

std::vector<int> finishedCommands(const std::string& appSupport) {
    std::vector<int> numbers;
    const auto text = files::readFile(appSupport + "/finished.json");
    if (!text) return numbers;
    try {
        for (const json::Json& run : json::parse(*text)) {
            // The "make test " prefix length is skipped and the rest goes to stoi.
            numbers.push_back(std::stoi(run.at("title").get<std::string>().substr(std::string("make test ").size())));
        }
    } catch (const std::exception&) {
        // Any parse error or missing title empties the whole list, which lostOrOutOfOrder then
        // scores as all lost.
        numbers.clear();
    }
    return numbers;
}

int lostOrOutOfOrder(const std::vector<int>& kept, int events) {
    // An empty list counts the full window as lost, e.g. 3000 events gives 50.
    if (kept.empty()) return std::min(events, 50);
    int missing = 0;
    int expected = events - 1;
    // `expected` counts down from events - 1, one step per entry. A gap therefore misaligns every
    // later entry. With events 5 and kept {4,2,1}: 4 matches, 2≠3 and 1≠2, so the result is 2.
    for (int number : kept) missing += number == expected-- ? 0 : 1;
    return missing;
}

std::string fillSpool(const std::string& home, int files) {
    const std::string spool = QuorvelPaths(home).spool();
    (void)files::createDirectories(spool, 0700);
    const double start = double(std::time(nullptr)) - 100;
    for (int index = 0; index < files; ++index) {
        char name[64];
        // This gives 13 zero-padded milliseconds, a dash and a 6-digit index, e.g. index 7 ends
        // "-000007.json". The fixed widths make name order match index order.
        std::snprintf(name, sizeof name, "/%013.0f-%06d.json", (start + index * 0.001) * 1000, index);
        (void)files::writeFileAtomically(spool + name, failedCommand(index, start + index * 0.001));
    }
    return spool;
}

void restartAndDrain(const std::string& program, const std::string& home, const std::string& runtime) {
    App again(program, home, runtime);
    const std::string spool = QuorvelPaths(home).spool();
    const auto restarted = SteadyClock::now();
    // The wait ends when the spool is missing or empty, or after 120 s.
    while (std::filesystem::exists(spool) && !std::filesystem::is_empty(spool) &&
           millisecondsSince(restarted) < 120000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The last file goes just after its run is saved.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

}  // namespace quorvel::bench
