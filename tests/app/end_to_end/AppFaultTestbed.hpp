#pragma once
// The ground of the tests that end the app or fail its disk at chosen instants: the real helper
// and app as processes, each round in a home of its own under the test's throw-away folder, a
// notification service of the test's own (tests/support/NotificationStandIn.cpp) on the
// entry's private bus logging every banner and every close, and the fault-injection library
// (tests/support/FaultInjection.cpp) preloaded into the app or the helper: it logs the app's
// durable writes, raises SIGKILL at one of them, fails chosen calls, or slows each flush.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/engine/FinishedRun.hpp"
#include "kit/engine/Session.hpp"
#include "platform/files/Files.hpp"
#include "platform/json/JsonCoding.hpp"
#include "tests/support/AppProcess.hpp"
#include "tests/support/FileText.hpp"
#include "tests/support/HookEventRun.hpp"
#include "tests/support/ProgramLaunch.hpp"
#include "tests/support/RuntimeFolder.hpp"
#include "tests/support/TemporaryFolder.hpp"
#include "tests/support/WaitFor.hpp"

namespace quorvel {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::waitFor;

/// What the fault-injection library is told, as the variables it reads (see its header).
using Faults = std::map<std::string, std::string>;

/// One hook event as the agent hands it to the helper.
inline std::string hookPayload(const std::string& event, const std::string& session, const std::string& text = "") {
    json::Json made{{"hook_event_name", event}, {"session_id", session}, {"cwd", "/work/site"}};
    if (event == "UserPromptSubmit") made["prompt"] = text;
    if (event == "Notification") {
        made["notification_type"] = "permission_prompt";
        made["message"] = text;
    }
    if (event == "PostToolUse") made["tool_name"] = "Read";
    return json::dump(made);
}

/// A banner the notification service was sent: when (CLOCK_MONOTONIC ns), its number and text.
struct GivenBanner {
    long long at = 0;
    unsigned id = 0;
    std::string summary;
    std::string body;

    /// Whether `part` is one of the body's parts (a done banner: project · title · length; a
    /// needs-you banner: project · message).
    bool says(const std::string& part) const {
        const std::string separator = " \u00b7 ";
        return (separator + body + separator).find(separator + part + separator) != std::string::npos;
    }
};

/// A durable write of the app's, as the library logged it.
struct DurableWrite {
    long number = 0;
    long long at = 0;
    std::string call;
    std::string path;
    std::string outcome;

    /// A save of the sessions or the finished list landing.
    bool isSave() const {
        return call == "rename" && outcome == "ok" &&
               (path.ends_with("/sessions.json") || path.ends_with("/finished.json"));
    }
};

inline std::vector<DurableWrite> durableWrites(const std::string& log) {
    std::vector<DurableWrite> writes;
    std::istringstream lines(testing::fileText(log));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        DurableWrite write;
        // Paths hold spaces ("Application Support"): the path is all between call and outcome.
        fields >> write.number >> write.at >> write.call;
        std::string rest;
        std::getline(fields, rest);
        const std::size_t last = rest.rfind(' ');
        if (last == std::string::npos) continue;
        write.path = rest.substr(1, last - 1);
        write.outcome = rest.substr(last + 1);
        writes.push_back(write);
    }
    return writes;
}

class AppFaultTestbed : public ::testing::Test {
protected:
    testing::TemporaryFolder base;
    testing::RuntimeFolder runtime;
    /// The current round's home and app.
    std::string home;
    std::unique_ptr<testing::AppProcess> app;

    void SetUp() override {
        standIn_ = testing::ProgramLaunch(QUORVEL_NOTIFICATION_STAND_IN).arguments({bannerFile()}).start();
        ASSERT_TRUE(waitFor([&] { return fs::exists(bannerFile()); }, 10s));
    }
    void TearDown() override {
        app.reset();
        if (standIn_.started()) standIn_.terminate();
    }

    std::string bannerFile() const { return base / "banners.txt"; }

    /// A new round: a home of its own named `name` (a copy of `from` when given), and an app
    /// for it not yet started.
    void freshHome(const std::string& name, const std::string& from = "") {
        app.reset();
        home = base / name;
        fs::remove_all(home);
        if (from.empty()) {
            fs::create_directories(home);
        } else {
            fs::copy(from, home, fs::copy_options::recursive);
        }
        fs::permissions(home, fs::perms::owner_all);
        app = std::make_unique<testing::AppProcess>(QUORVEL_APP, home, runtime.path());
    }
    QuorvelPaths paths() const { return QuorvelPaths(home); }

    /// The library's variables for a process of this round: paths under its home count.
    Faults faults(Faults settings = {}) const {
        settings["LD_PRELOAD"] = QUORVEL_FAULT_LIBRARY;
        settings["QUORVEL_FAULT_ROOT"] = home;
        return settings;
    }

    /// Starts the round's app, the library in it set by `settings`; false when it ended or
    /// didn't serve within 20 s (a kill at one of its first writes ends it before).
    bool startApp(const Faults& settings) {
        // What an earlier start of this app was told goes: an empty variable is an unset one.
        for (const char* name :
             {"QUORVEL_FAULT_LOG", "QUORVEL_FAULT_KILL_AT", "QUORVEL_FAULT_KILL_WHEN", "QUORVEL_FAULT_FAIL",
              "QUORVEL_FAULT_FAIL_PATHS", "QUORVEL_FAULT_ERRNO", "QUORVEL_FAULT_FAIL_FROM", "QUORVEL_FAULT_FAIL_WHILE",
              "QUORVEL_FAULT_FSYNC_DELAY_MS"}) {
            app->addEnvironment(name, "");
        }
        for (const auto& [name, value] : faults(settings)) app->addEnvironment(name, value);
        if (!app->start()) return false;
        waitFor([&] { return app->servingEndpoint() || appEnded(); }, 20s);
        return !appEnded() && app->servingEndpoint();
    }
    /// Whether the round's app has ended (or never started); reaps it when it has.
    bool appEnded() { return app->pid() <= 0 || app->waitForExit(0ms).has_value(); }
    /// The same with nothing injected but the log of durable writes.
    bool startApp(const std::string& writeLog) { return startApp({{"QUORVEL_FAULT_LOG", writeLog}}); }

    /// Runs the helper for one event; the app it would start when none serves is /bin/true, so
    /// only the test starts the app. `settings`: the library in the helper too.
    void hook(const std::string& payload, const Faults& settings = {}) const {
        auto environment = testing::hookEnvironment(home, runtime.path(), "/bin/true", home + "/started.log");
        if (!settings.empty()) {
            for (const auto& [name, value] : faults(settings)) environment[name] = value;
        }
        EXPECT_EQ(testing::runHelperForEvent(QUORVEL_HOOK, payload, home, environment), 0);
    }

    void killApp() {
        if (app->pid() > 0) ::kill(app->pid(), SIGKILL);
        app->waitForExit(10s);
    }

    /// Waits until the app's log of durable writes `log` has been still for `quiet`.
    void waitForStillness(const std::string& log, std::chrono::milliseconds quiet = 1500ms,
                          std::chrono::milliseconds limit = 20s) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::uintmax_t size = 0;
        auto changed = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            std::error_code error;
            const std::uintmax_t now = fs::file_size(log, error);
            if (!error && now != size) {
                size = now;
                changed = std::chrono::steady_clock::now();
            }
            if (std::chrono::steady_clock::now() - changed >= quiet) return;
            std::this_thread::sleep_for(50ms);
        }
    }

    /// Files of events the app took and hasn't marked applied: in the spool or kept.
    std::size_t eventFilesLeft() const {
        std::size_t count = 0;
        for (const std::string& folder : {paths().spool(), paths().appSupport() + "/accepted"}) {
            std::error_code error;
            for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
                ++count;
            }
        }
        return count;
    }

    std::size_t bannerLogSize() const {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(bannerFile(), error);
        return error ? 0 : std::size_t(size);
    }
    /// The banners given since the banner log was `from` bytes long, and the numbers closed.
    std::vector<GivenBanner> bannersSince(std::size_t from, std::vector<unsigned>* closed = nullptr) const {
        std::vector<GivenBanner> banners;
        std::istringstream lines(testing::fileText(bannerFile()).substr(std::min(from, bannerLogSize())));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            GivenBanner banner;
            std::string number;
            fields >> banner.at >> number;
            if (number == "close") {
                fields >> number;
                if (closed) closed->push_back(unsigned(std::atol(number.c_str() + 1)));
                continue;
            }
            banner.id = unsigned(std::atol(number.c_str() + 1));
            std::string text;
            std::getline(fields, text);
            const std::size_t tab = text.find('\t');
            if (tab == std::string::npos) continue;
            banner.summary = text.substr(1, tab - 1);
            banner.body = text.substr(tab + 1);
            banners.push_back(banner);
        }
        return banners;
    }
    static int given(const std::vector<GivenBanner>& banners, const std::string& part) {
        return int(std::count_if(banners.begin(), banners.end(), [&](const GivenBanner& b) { return b.says(part); }));
    }

    /// Rows of the finished list titled `title`.
    int rowsTitled(const std::string& title) const {
        const auto rows = app->finished();
        return int(std::count_if(rows.begin(), rows.end(), [&](const FinishedRun& run) { return run.title == title; }));
    }

    /// What the round's app and helper logged, for a failure's message.
    std::string logs() const {
        return app->logText() + testing::fileText(home + "/started.log") + testing::fileText(paths().hookLog()) +
               "\nsessions.json: " + testing::fileText(paths().appSupport() + "/sessions.json");
    }

private:
    testing::RunningProgram standIn_;
};

}  // namespace quorvel
