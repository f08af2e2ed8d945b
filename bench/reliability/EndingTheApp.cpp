/*
 * Ends the app in three ways and counts what it loses, each run in fresh temporary home and
 * runtime folders. terminateWithBacklog posts failed commands and then sends SIGTERM. The drain
 * variants prefill the spool with fillSpool and strike 300 ms after finishedCommands first shows a
 * handled run. The two SIGTERM cases restart the app with restartAndDrain and score the finished
 * list with lostOrOutOfOrder. The SIGKILL case reads spool file names and the finished list
 * directly.
 */
#include "bench/reliability/EndingTheApp.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/BenchApp.hpp"
#include "bench/reliability/FinishedCommands.hpp"
#include "kit/engine/QuorvelPaths.hpp"
#include "tests/support/AppProcess.hpp"
#include "tests/support/RuntimeFolder.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel::bench {

TermResult terminateWithBacklog(const std::string& program, int events) {
    const testing::TemporaryFolder home;
    const testing::RuntimeFolder runtime;
    TermResult result;
    {
        App app(program, home.path(), runtime.path());
        // Received times start 100 s in the past and step 1 ms per index, e.g. index 3 gets start
        // + 0.003, so they rise in posting order.
        const double start = double(std::time(nullptr)) - 100;
        for (int index = 0; index < events; ++index) {
            // Only accepted posts are counted. `events`, not `accepted`, is what gets scored
            // later, so a rejected command among the newest fifty shows up as lost.
            result.accepted += accepted(app.endpoint(), failedCommand(index, start + index * 0.001)) ? 1 : 0;
        }
        // The clock covers only the terminate call, from signal to its return.
        const auto signalled = SteadyClock::now();
        result.exitStatus = app.process().terminate();
        result.exitMilliseconds = millisecondsSince(signalled);
    }
    // What was accepted but not handled waits in the spool for the next start.
    restartAndDrain(program, home.path(), runtime.path());
    // The path is built from `home`, since the app object that knew it is gone by now.
    result.lost = lostOrOutOfOrder(finishedCommands(QuorvelPaths(home.path()).appSupport()), events);
    return result;
}

DrainTermResult terminateDuringDrain(const std::string& program, int files) {
    const testing::TemporaryFolder home;
    const testing::RuntimeFolder runtime;
    // The spool is filled before the app starts, so the app finds a full folder at launch.
    const std::string spool = fillSpool(home.path(), files);
    DrainTermResult result;
    {
        testing::AppProcess process(program, home.path(), runtime.path(), testing::AppProcess::LogCopy::none);
        process.start();
        const std::string appSupport = process.paths().appSupport();
        while (finishedCommands(appSupport).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The extra 300 ms puts the signal well into the drain rather than at its first file.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto signalled = SteadyClock::now();
        ::kill(process.pid(), SIGTERM);
        result.exitStatus = process.waitForExit(std::chrono::seconds(60));
        result.exitMilliseconds = millisecondsSince(signalled);
    }
    // Each entry still in the spool after exit counts as one file left.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(spool)) ++result.left;
    restartAndDrain(program, home.path(), runtime.path());
    result.lostAfterRestart = lostOrOutOfOrder(finishedCommands(QuorvelPaths(home.path()).appSupport()), files);
    return result;
}

KillResult killDuringDrain(const std::string& program, int files) {
    const testing::TemporaryFolder home;
    const testing::RuntimeFolder runtime;
    const std::string spool = fillSpool(home.path(), files);
    testing::AppProcess process(program, home.path(), runtime.path(), testing::AppProcess::LogCopy::none);
    process.start();
    const std::string appSupport = process.paths().appSupport();
    // Killed once the drain is well under way.
    while (finishedCommands(appSupport).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(process.pid(), SIGKILL);
    process.stop();

    KillResult result;
    // Starting at `files` means an empty spool yields firstLeft = files.
    int firstLeft = files;
    for (const auto& entry : std::filesystem::directory_iterator(spool)) {
        ++result.left;
        const std::string name = entry.path().filename();
        // Names are "<ms>-<index>.json". The text after the dash is parsed with atoi, which stops
        // at the dot, so "…-000042.json" gives 42. The lowest index still spooled wins.
        firstLeft = std::min(firstLeft, std::atoi(name.substr(name.find('-') + 1).c_str()));
    }
    const std::vector<int> kept = finishedCommands(appSupport);
    // The list is newest first, so under in-order handling its front is the highest number
    // handled, e.g. front 41 gives 42 handled.
    result.handled = kept.empty() ? 0 : kept.front() + 1;
    // The event in hand may be both kept and still spooled; anything between is lost.
    result.lost = std::max(0, firstLeft - result.handled);
    return result;
}

}  // namespace quorvel::bench
