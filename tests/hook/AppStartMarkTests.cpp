// When a copy of the app a helper just started holds later helpers back from starting another,
// and how two helpers on their way to a start at once share the mark's file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "hook/AppStartMark.hpp"
#include "tests/hook/TempFolder.hpp"

namespace quorvel {
namespace {

using testing::TempFolder;

// The mark names pid 4321, whose process start is 900, in boot "boot-a" at 100 seconds; each case
// changes one thing about now or about the process seen under that pid.
TEST(AppStartMark, HoldsOnlyWhileTheVeryCopyItNamesRunsInTheSameBootForAFewSeconds) {
    const AppStartMark mark{4321, 900, BootStamp{100, "boot-a"}};
    const ProcessStatus running{"quorvel", 'S', 1, 900};
    ProcessStatus zombie = running;
    zombie.state = 'Z';
    ProcessStatus numberTakenAgain = running;
    // Same pid but start 1200 instead of the mark's 900: the number went to a later process.
    numberTakenAgain.startTicks = 1200;
    struct Case {
        const char* what;
        BootStamp now;
        std::optional<ProcessStatus> process;
        bool onItsWay;
    };
    // The bound is half-open: appStartMarkSeconds minus 0.01 after the mark still holds, exactly
    // appStartMarkSeconds does not.
    const Case cases[] = {
        {"just started", {100.2, "boot-a"}, running, true},
        {"nearly past the bound", {100 + appStartMarkSeconds - 0.01, "boot-a"}, running, true},
        {"past the bound (hung)", {100 + appStartMarkSeconds, "boot-a"}, running, false},
        {"ahead of now", {99, "boot-a"}, running, false},
        {"another boot", {100.2, "boot-b"}, running, false},
        {"gone", {100.2, "boot-a"}, std::nullopt, false},
        {"ended, not reaped", {100.2, "boot-a"}, zombie, false},
        {"its number taken by a later process", {100.2, "boot-a"}, numberTakenAgain, false},
    };
    for (const Case& c : cases) EXPECT_EQ(mark.onItsWay(c.now, c.process), c.onItsWay) << c.what;

    // Encoding and decoding must give back the same text.
    const std::optional<AppStartMark> read = AppStartMark::decode(mark.encoded());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->encoded(), mark.encoded());
    // Refused: empty text, an object without the fields, a non-object, a negative pid, and a
    // processStart given as a string.
    for (const char* text : {"", "{}", "[1]", R"({"pid":-4,"processStart":1,"bootSeconds":1,"bootID":"a"})",
                             R"({"pid":4,"processStart":"1","bootSeconds":1,"bootID":"a"})"}) {
        EXPECT_FALSE(AppStartMark::decode(text)) << text;
    }
}

TEST(AppStartClaim, OneHelperStartsWhileTheOthersLeaveTheirEventsToItsCopyUntilItEnds) {
    TempFolder home;
    const std::string mark = home / "app-start.json";
    const std::optional<BootStamp> now = readBootStamp();
    ASSERT_TRUE(now);
    // The child stands for the started copy: it pauses until a signal ends it, so its pid stays
    // running.
    const pid_t copy = ::fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        ::pause();
        ::_exit(0);
    }
    {
        // This claim holds the lock for its scope; with no mark on file nothing is under way, so
        // it may start.
        const AppStartClaim starting(home.path(), mark);
        EXPECT_EQ(starting.startUnderWay(now), std::nullopt);
        // Meanwhile another helper comes: its claim can't have the lock.
        EXPECT_EQ(AppStartClaim(home.path(), mark).startUnderWay(now), "the copy another helper is starting");
        starting.markStarted(copy, now);
    }
    // Once the claim is gone the mark stays, readable and writable by its owner only.
    EXPECT_EQ(TempFolder::permissions(mark), 0600u);
    const std::optional<std::string> underWay = AppStartClaim(home.path(), mark).startUnderWay(now);
    // rfind at 0 checks a prefix: the message begins with the age and the pid.
    EXPECT_EQ(underWay.value_or("").rfind("the copy started 0.0 s ago (pid " + std::to_string(copy) + ")", 0), 0u)
        << underWay.value_or("none");

    // A copy that ended (reaped or not) holds nothing back.
    ::kill(copy, SIGKILL);
    // Polls up to 500 times at 2 ms, about a second, for the killed child to show as ended; until
    // reaped it is a zombie.
    EXPECT_TRUE([&] {
        for (int look = 0; look < 500; ++look) {
            const std::optional<ProcessStatus> status = readProcessStatus(copy);
            if (status && status->ended()) return true;
            ::usleep(2000);
        }
        return false;
    }());
    // Checked before and after waitpid: a zombie and a vanished pid both release the hold.
    EXPECT_EQ(AppStartClaim(home.path(), mark).startUnderWay(now), std::nullopt);
    ::waitpid(copy, nullptr, 0);
    EXPECT_EQ(AppStartClaim(home.path(), mark).startUnderWay(now), std::nullopt);

    // Through a linked folder nothing is marked or read.
    std::filesystem::create_directories(home / "elsewhere");
    std::filesystem::create_directory_symlink(home / "elsewhere", home / "linked");
    // The folder reached through a symlink: markStarted writes nothing into the link's target.
    AppStartClaim(home / "linked", home / "linked/app-start.json").markStarted(::getpid(), now);
    EXPECT_FALSE(std::filesystem::exists(home / "elsewhere/app-start.json"));
}

}  // namespace
}  // namespace quorvel
