// Times the app's start-up drain of a large spool: old runs (stamped an hour ago, so nothing
// is live), each a prompt, one tool before and after, and a Stop, spread over a few sessions,
// written as the helper writes them. For each app binary given, in turn and interleaved over
// the rounds, in a throw-away home of its own: the time from the start to serving, the time
// from the start to an empty spool folder, the runs the finished list ends with, and the peak
// resident memory. Needs a session bus (bench/drain.sh provides one).
//
//   drain_bench <files (50000)> <rounds (2)> <quorvel>...
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchApp.hpp"
#include "kit/engine/SpoolFileFormat.hpp"
#include "platform/SecureRandom.hpp"
#include "platform/files/Files.hpp"
#include "tests/support/RuntimeFolder.hpp"
#include "tests/support/TemporaryFolder.hpp"

using namespace quorvel;
using namespace quorvel::bench;

namespace {

constexpr int sessions = 8;

/// `files` events (whole runs of four) in the spool of `home`, a millisecond apart.
void fillSpool(const std::string& home, int files) {
    const std::string spool = QuorvelPaths(home).spool();
    (void)files::createDirectories(spool, 0700);
    const double start = double(std::time(nullptr)) - 3600;
    const char* names[] = {"UserPromptSubmit", "PreToolUse", "PostToolUse", "Stop"};
    for (int index = 0; index < files; ++index) {
        const int run = index / 4;
        HookEvent made =
            HookEvent::make(names[index % 4], "session-" + std::to_string(run % sessions), start + index * 0.001);
        made.cwd = "/work/project-" + std::to_string(run % sessions);
        if (index % 4 == 0) made.promptFirstLine = "make the tests pass, round " + std::to_string(run);
        if (index % 4 == 1 || index % 4 == 2) {
            made.toolName = "Bash";
            made.command = "make test";
        }
        const std::string uuid = random::makeUuidString();
        made.eventID = uuid;
        const auto contents = spoolFileContents(made);
        if (!contents) std::exit(1);
        (void)files::writeFileAtomically(files::joinPath(spool, spoolFileName(made, uuid)), *contents);
    }
}

long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

/// User plus system CPU time of `pid` so far, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index >= 14) ticks += std::stoull(field);
    }
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

struct Drain {
    double cpuSeconds = 0;
    double servingSeconds = 0;
    double emptySeconds = 0;
    std::size_t rows = 0;
    long peakKilobytes = 0;
};

Drain drain(const std::string& program, int files) {
    const testing::TemporaryFolder home;
    const testing::RuntimeFolder runtime;
    fillSpool(home.path(), files);
    testing::AppProcess app(program, home.path(), runtime.path());
    const auto started = SteadyClock::now();
    Drain result;
    if (!app.start()) std::exit(1);
    bool serving = false;
    while (millisecondsSince(started) < 600000) {
        if (!serving && app.servingEndpoint()) {
            serving = true;
            result.servingSeconds = millisecondsSince(started) / 1000;
        }
        if (app.spoolEntries() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(serving ? 20 : 5));
    }
    result.emptySeconds = millisecondsSince(started) / 1000;
    result.peakKilobytes = peakKilobytes(app.pid());
    result.cpuSeconds = cpuSeconds(app.pid());
    app.stop();
    result.rows = app.finished().size();
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: drain_bench <files> <rounds> <quorvel>...\n");
        return 2;
    }
    const int files = std::max(4, std::atoi(argv[1]));
    const int rounds = std::max(1, std::atoi(argv[2]));
    const std::vector<std::string> programs(argv + 3, argv + argc);
    std::vector<std::vector<Drain>> drains(programs.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t each = 0; each < programs.size(); ++each) drains[each].push_back(drain(programs[each], files));
    }
    std::printf(
        "| app | start to serving | start to an empty spool | CPU | peak memory | rows kept "
        "|\n|---|---|---|---|---|---|\n");
    for (std::size_t each = 0; each < programs.size(); ++each) {
        std::vector<double> serving, empty, peak, cpu;
        std::string emptyEach;
        for (const Drain& one : drains[each]) {
            serving.push_back(one.servingSeconds);
            empty.push_back(one.emptySeconds);
            peak.push_back(double(one.peakKilobytes) / 1024);
            cpu.push_back(one.cpuSeconds);
            char text[32];
            std::snprintf(text, sizeof text, "%s%.1f s", emptyEach.empty() ? "" : ", ", one.emptySeconds);
            emptyEach += text;
        }
        std::printf("| %s | %.2f s | %s | %.1f s | %.0f MB | %zu |\n", programs[each].c_str(), median(serving),
                    emptyEach.c_str(), median(cpu), median(peak), drains[each].back().rows);
    }
    return 0;
}
