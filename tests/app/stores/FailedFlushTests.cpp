// A save whose flush the disk fails (EIO, or ENOSPC where the file system allocates at the
// flush) is reported failed and has replaced nothing: the file keeps what it held and no
// temporary is left beside it. The model counts on it: a save reported failed marks nothing,
// so the rows and event files it would have covered stay. This program's fsync stands in for
// the C library's and fails while a test asks it to.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "app/stores/FinishedStore.hpp"
#include "app/stores/SessionStore.hpp"
#include "platform/files/Files.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace {

/// The error every fsync of this program fails with; 0 while they reach the system.
std::atomic<int> failingFlushes{0};

}  // namespace

extern "C" int fsync(int fd) {
    if (const int code = failingFlushes.load(); code != 0) {
        errno = code;
        return -1;
    }
    using Fsync = int (*)(int);
    static const auto system = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return system(fd);
}

namespace quorvel {
namespace {

TEST(FailedFlush, ASaveWhoseFlushFailsIsReportedFailedAndReplacesNothing) {
    const Instant now = Instant::fromUnixSeconds(1'750'000'000);
    FinishedRun run;
    run.title = "fix the build";
    run.sessionID = "s1";
    run.finishedAt = now;
    StateMachine machine(StateMachineSettings::standard());
    RecentEventIDs handled;
    for (const int code : {EIO, ENOSPC}) {
        testing::TemporaryFolder folder;
        FinishedStore finished(folder.path());
        SessionStore sessions(folder.path());
        // Each store's save: one that works, then the same once more with a change while every flush fails.
        const std::vector<std::pair<std::string, std::function<bool()>>> saves = {
            {FinishedStore::fileName,
             [&] {
                 run.title += "!";
                 return finished.save({run});
             }},
            {SessionStore::fileName,
             [&] {
                 handled.insert(std::to_string(handled.size()));
                 return sessions.save(machine, handled, now);
             }},
        };
        for (const auto& [name, save] : saves) {
            SCOPED_TRACE(name + " " + std::to_string(code));
            ASSERT_TRUE(save());
            const std::string path = folder / name;
            const std::string before = files::readFile(path).value();
            failingFlushes = code;
            const bool saved = save();
            failingFlushes = 0;
            EXPECT_FALSE(saved);
            EXPECT_EQ(files::readFile(path).value(), before);
        }
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
        EXPECT_EQ(entries, saves.size()) << "no temporary file is left behind";
    }
}

}  // namespace
}  // namespace quorvel
