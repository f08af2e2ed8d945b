// A save whose flush the disk fails (EIO, or ENOSPC where the file system allocates at the
// flush) is reported failed and has replaced nothing, which the stores and the model count
// on: a save reported failed marks nothing. This program's fsync stands in for the C
// library's and fails while a test asks it to.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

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
    static const auto system = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return system(fd);
}

namespace quorvel {
namespace {

TEST(FailedFlush, AWriteWhoseFlushFailsIsReportedFailedAndLeavesTheFileAsItWas) {
    for (const int code : {EIO, ENOSPC}) {
        testing::TemporaryFolder folder;
        const std::string path = folder / "sessions.json";
        ASSERT_TRUE(files::writeFileAtomically(path, "before"));
        failingFlushes = code;
        const auto written = files::writeFileAtomically(path, "after");
        failingFlushes = 0;
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, code);
        EXPECT_EQ(files::readFile(path).value(), "before");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary left";
    }
}

}  // namespace
}  // namespace quorvel
