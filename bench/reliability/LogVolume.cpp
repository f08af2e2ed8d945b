/*
 * Starts an app with its log copied to a file and leaves it idle for `seconds`. It then counts the
 * lines logged and those mentioning "iCloud".
 */
#include "bench/reliability/LogVolume.hpp"

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/AppProcess.hpp"
#include "tests/support/RuntimeFolder.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel::bench {

LogVolume logVolume(const std::string& program, int seconds) {
    const testing::TemporaryFolder home;
    const testing::RuntimeFolder runtime;
    testing::AppProcess process(program, home.path(), runtime.path(), testing::AppProcess::LogCopy::file);
    process.start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // The log is read before stop, so lines written during shutdown are not counted.
    const std::string text = process.logText();
    process.stop();
    LogVolume volume;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        ++volume.lines;
        volume.iCloudLines += line.find("iCloud") != std::string::npos ? 1 : 0;
    }
    return volume;
}

}  // namespace quorvel::bench
