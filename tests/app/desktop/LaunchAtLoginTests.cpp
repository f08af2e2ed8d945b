/*
 * Tests the launch-at-login switch, which keeps a desktop autostart entry that names the app's
 * executable. entryContents builds the entry text. set writes or deletes the file at the path
 * given to the constructor and logs the status that results. status reads the file back, and
 * followRunningCopy repoints an existing enabled entry at the running executable. Each fixture
 * works in a fresh temporary folder with its own log, and forCurrentUser picks the entry path from
 * XDG_CONFIG_HOME or the home directory.
 */
#include "app/desktop/LaunchAtLogin.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>

#include "platform/desktop/DesktopEntry.hpp"
#include "tests/support/DesktopServiceLog.hpp"
#include "tests/support/FileMode.hpp"
#include "tests/support/ScopedEnvironmentVariable.hpp"

namespace quorvel {
namespace {

using testing::DesktopServiceLog;
using testing::modeOf;
using testing::TemporaryFolder;

TEST(LaunchAtLoginTest, TheEntryStartsTheApp) {
    // The text must match exactly, key order and final newline included, because later tests
    // append lines to it and compare whole files.
    EXPECT_EQ(LaunchAtLogin::entryContents("/opt/quorvel/bin/quorvel"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Quorvel\n"
              "Exec=/opt/quorvel/bin/quorvel\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
}

TEST(LaunchAtLoginTest, AnyExecutablePathIsStartedExactlyAsItIs) {
    // Each path holds something that Exec syntax treats specially: a space, $, a backquote, %,
    // quotes, a backslash, a tab, a newline or a field code. Parsing the entry back must still
    // give the path as one unchanged argument.
    for (const std::string path :
         {"/home/a b/Quorvel/quorvel", "/home/u/$HOME/`id`/quorvel", "/home/u/100%/quorvel", "/home/u/\"q\"\\x/quorvel",
          "/home/u/tab\there/quorvel", "/home/u/line\nbreak/quorvel", "/home/u/caf\u00E9 %U/quorvel"}) {
        const DesktopEntry entry = DesktopEntry::parse(LaunchAtLogin::entryContents(path));
        EXPECT_EQ(entry.execArguments(), std::vector<std::string>{path}) << path;
        // Escaping inside Exec must not spill into other keys, so Type still reads as Application.
        EXPECT_EQ(entry.value("Type"), "Application");
    }
}

class LaunchAtLoginFileTest : public ::testing::Test {
protected:
    std::string entryPath() const { return folder / "config/autostart/com.tessaloom.quorvel.mac.desktop"; }

    TemporaryFolder folder;
    DesktopServiceLog log;
    // This is declared after folder, and members are initialized in declaration order, so
    // entryPath() can already use the folder here.
    LaunchAtLogin launch{entryPath(), "/opt/quorvel/bin/quorvel"};
};

TEST_F(LaunchAtLoginFileTest, SwitchingOnWritesTheEntryAndOffRemovesIt) {
    // A missing file reads as notRegistered, not as an error.
    EXPECT_EQ(launch.status(), LaunchAtLogin::Status::notRegistered);

    ASSERT_TRUE(launch.set(true));
    EXPECT_EQ(launch.status(), LaunchAtLogin::Status::enabled);
    EXPECT_EQ(files::readFile(entryPath()).value(), LaunchAtLogin::entryContents("/opt/quorvel/bin/quorvel"));
    // The written entry gets mode 0644: the owner reads and writes, everyone else only reads.
    EXPECT_EQ(modeOf(entryPath()), 0644u);
    // Switching on a second time also succeeds, and it logs again, as the two enabled lines below
    // show.
    ASSERT_TRUE(launch.set(true));

    ASSERT_TRUE(launch.set(false));
    EXPECT_EQ(launch.status(), LaunchAtLogin::Status::notRegistered);
    // Once the switch is off the file is gone, so readFile yields no value.
    EXPECT_FALSE(files::readFile(entryPath()));
    // Removing an entry that is already missing still succeeds.
    ASSERT_TRUE(launch.set(false));

    // Every set call logs one line with the status afterwards, even when nothing changed.
    EXPECT_EQ(log.lines("LaunchAtLogin"), (std::vector<std::string>{
                                              "info Launch at login now: enabled",
                                              "info Launch at login now: enabled",
                                              "info Launch at login now: notRegistered",
                                              "info Launch at login now: notRegistered",
                                          }));
}

TEST_F(LaunchAtLoginFileTest, AnEntryTheUserSwitchedOffIsNotRegistered) {
    const std::string contents = LaunchAtLogin::entryContents("/opt/quorvel/bin/quorvel");
    // A file that exists still counts as switched off when it has Hidden=true or has the autostart
    // key set to false.
    const std::string switchedOff[] = {
        contents + "Hidden=true\n",
        contents.substr(0, contents.find("X-GNOME-Autostart-enabled")) + "X-GNOME-Autostart-enabled=false\n",
    };
    for (const std::string& entry : switchedOff) {
        ASSERT_TRUE(launch.set(true));
        // The entry is overwritten behind launch's back, the way a user's edit would arrive.
        std::ofstream(entryPath()) << entry;
        EXPECT_EQ(launch.status(), LaunchAtLogin::Status::notRegistered) << entry;
    }
    // set(true) writes the whole entry again, which drops the user's switch-off keys.
    ASSERT_TRUE(launch.set(true));
    EXPECT_EQ(launch.status(), LaunchAtLogin::Status::enabled);
}

TEST_F(LaunchAtLoginFileTest, AnEntryStartingAnotherCopyIsPointedAtThisOneAndNoneIsMade) {
    // With no entry present, the call succeeds and creates nothing.
    ASSERT_TRUE(launch.followRunningCopy());
    EXPECT_FALSE(files::readFile(entryPath())) << "launch at login was off: no entry is made";

    // On, for a copy that ran from elsewhere; the user's own key and the other group stay.
    const std::string old = LaunchAtLogin::entryContents("/home/u/old build/bin/quorvel");
    ASSERT_TRUE(files::createDirectories(folder / "config/autostart"));
    // The old entry gains a user key and a second group, and both must survive the rewrite.
    std::ofstream(entryPath()) << old << "X-GNOME-Autostart-Delay=5\n[Desktop Action x]\nExec=/home/u/old/x\n";
    ASSERT_TRUE(launch.followRunningCopy());
    // Only the Exec line changes: the expected file is the fresh entry followed by the user's
    // extra lines, unchanged.
    const std::string followed = LaunchAtLogin::entryContents("/opt/quorvel/bin/quorvel") +
                                 "X-GNOME-Autostart-Delay=5\n[Desktop Action x]\nExec=/home/u/old/x\n";
    EXPECT_EQ(files::readFile(entryPath()).value(), followed);
    EXPECT_EQ(launch.status(), LaunchAtLogin::Status::enabled);
    // A second call finds Exec already pointing here and logs nothing more, so exactly one line is
    // expected.
    ASSERT_TRUE(launch.followRunningCopy());
    EXPECT_EQ(log.lines("LaunchAtLogin"),
              (std::vector<std::string>{"info Launch at login now starts /opt/quorvel/bin/quorvel instead of "
                                        "/home/u/old build/bin/quorvel"}));

    // Switched off by the user, or a program looked up in PATH: the user's choice stays.
    for (const std::string& kept : {old + "Hidden=true\n", LaunchAtLogin::entryContents("quorvel")}) {
        std::ofstream(entryPath()) << kept;
        ASSERT_TRUE(launch.followRunningCopy());
        EXPECT_EQ(files::readFile(entryPath()).value(), kept);
    }
}

TEST_F(LaunchAtLoginFileTest, FailuresAreReturnedNotLogged) {
    // A plain file stands where the config folder belongs, so the autostart folder can't be
    // created.
    std::ofstream(folder / "config") << "a file where the folder should be";
    const auto result = launch.set(true);
    ASSERT_FALSE(result);
    // A failure comes back as an error with a non-empty message.
    EXPECT_FALSE(result.error().message.empty());

    // An empty executable path also makes switching on fail.
    LaunchAtLogin nowhere(entryPath(), "");
    EXPECT_FALSE(nowhere.set(true));
    // Neither failure reaches the log; only the returned error reports it.
    EXPECT_TRUE(log.lines("LaunchAtLogin").empty());
}

TEST(LaunchAtLoginUserTest, TheUsersEntryLivesInTheConfigFolder) {
    TemporaryFolder folder;
    // An absolute XDG_CONFIG_HOME is used directly as the config folder.
    const testing::ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", folder.path());
    const LaunchAtLogin launch = LaunchAtLogin::forCurrentUser();
    EXPECT_EQ(launch.entryPath(), folder / "autostart/com.tessaloom.quorvel.mac.desktop");

    // A relative value is ignored, and the path falls back to .config under the home directory.
    configHome.set("relative/is/ignored");
    EXPECT_EQ(LaunchAtLogin::forCurrentUser().entryPath(),
              files::joinPath(files::homeDirectory(), ".config/autostart/com.tessaloom.quorvel.mac.desktop"));
}

}  // namespace
}  // namespace quorvel
