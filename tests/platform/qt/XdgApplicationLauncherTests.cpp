/*
 * Tests XdgApplicationLauncher by writing desktop entries into a temporary XDG_DATA_HOME.
 * XDG_DATA_DIRS points at a folder that doesn't exist, so only the test's own entries are found.
 * Each started command writes a file, and the test polls for that file until it ends in a newline.
 * open's return value tells whether an entry could be started.
 */
#include "platform/qt/XdgApplicationLauncher.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/desktop/DesktopEntry.hpp"
#include "platform/files/Files.hpp"
#include "tests/platform/qt/DesktopPeers.hpp"
#include "tests/support/ScopedEnvironmentVariable.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

using quorvel::testing::TemporaryFolder;

class XdgApplicationLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureApplication();
        ASSERT_TRUE(files::createDirectories(folder / "applications"));
    }
    void install(const std::string& id, const std::string& extra, const std::vector<std::string>& command) {
        // The Exec value comes from DesktopEntry::execValue, which builds it from an argument
        // list, so any quoting the arguments need is left to that encoder.
        std::ofstream(folder / ("applications/" + id)) << "[Desktop Entry]\nType=Application\nName=Test\n"
                                                       << extra << "Exec=" << DesktopEntry::execValue(command) << "\n";
    }
    std::string waitForFile(const std::string& path) {
        std::string contents;
        testing::waitUntil([&] {
            const auto read = files::readFile(path);
            // A file counts only once it ends in a newline, so a read made while the command is
            // still writing is ignored.
            if (read && !read->empty() && read->back() == '\n') contents = *read;
            return !contents.empty();
        });
        return contents;
    }

    TemporaryFolder folder;
    // Members are built in order, so the folder exists before its path goes into XDG_DATA_HOME.
    testing::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", folder.path()};
    testing::ScopedEnvironmentVariable dataDirs{"XDG_DATA_DIRS", folder / "nothing-here"};
    XdgApplicationLauncher launcher;
};

TEST_F(XdgApplicationLauncherTest, StartsTheEntrysCommandWithItsArgumentsIntact) {
    // The $ and & in the file name, and the quotes and percent sign in the argument, would change
    // the result if a shell or Exec field codes expanded them.
    const std::string marker = folder / "started by $USER & co.txt";
    install("quorvel-test-terminal.desktop", "",
            {"/bin/sh", "-c", "printf '%s\\n' \"$1\" > \"$2\"", "sh", "it's \"quoted\" 100%", marker});
    ASSERT_TRUE(launcher.open("quorvel-test-terminal.desktop"));
    EXPECT_EQ(waitForFile(marker), "it's \"quoted\" 100%\n");
}

TEST_F(XdgApplicationLauncherTest, RunsInTheEntrysFolder) {
    ASSERT_TRUE(files::createDirectories(folder / "work"));
    // where.txt is a relative path, so it lands in work only if the command runs in that folder.
    install("quorvel-test-folder.desktop", "Path=" + (folder / "work") + "\n", {"/bin/sh", "-c", "pwd > where.txt"});
    ASSERT_TRUE(launcher.open("quorvel-test-folder.desktop"));
    EXPECT_EQ(waitForFile(folder / "work/where.txt"), folder / "work\n");
}

TEST_F(XdgApplicationLauncherTest, AnEntryThatIsMissingOrCantRunIsNotOpened) {
    EXPECT_FALSE(launcher.open("quorvel-test-missing.desktop"));
    // This entry has no Type or Exec, so there is nothing to run.
    std::ofstream(folder / "applications/quorvel-test-noexec.desktop") << "[Desktop Entry]\nName=x\n";
    EXPECT_FALSE(launcher.open("quorvel-test-noexec.desktop"));
    // This entry is complete, but its program doesn't exist, and open still has to report false.
    install("quorvel-test-nowhere.desktop", "", {folder / "no-such-program"});
    EXPECT_FALSE(launcher.open("quorvel-test-nowhere.desktop"));
}

}  // namespace
}  // namespace quorvel
