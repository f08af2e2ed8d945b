/*
 * Exercises HookInstaller, which edits the agent's settings.json under a home folder to add or
 * remove entries that run the Quorvel hook helper, and SettingsBackup, which names backups and
 * temporaries and restores a backup. The fixture makes a temporary home, builds the installer with
 * a SteppingClock given a fixed instant, and writes an executable helper. The tests drive
 * installHooks, removeHooks, status and editSettingsFile through fresh files, links, bad JSON,
 * wrong shapes, unwritable folders and concurrent writes. They check the resulting text byte for
 * byte, file and folder modes, backup and temporary names, log lines and the exact failure
 * messages.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <regex>

#include "app/install/HookInstaller.hpp"
#include "app/install/SettingsBackup.hpp"
#include "tests/app/install/InstallTestSupport.hpp"

namespace quorvel {
namespace {

using namespace quorvel::testing;

// Fixture shared by the installer tests. It gives each test its own home and the paths and name
// filters those tests compare against.
class HookInstallerTest : public ::testing::Test {
protected:
    HookInstallerTest()
        : installer(QuorvelPaths(home.path()),
                    std::make_shared<SteppingClock>(Instant::fromUnixSeconds(1700000000.25))) {
        // Hooks go on only for a helper that is there to run.
        writeText(installer.paths.helper(), "#!/bin/sh\nexit 0\n");
        fs::permissions(installer.paths.helper(), static_cast<fs::perms>(0755));
    }

    std::string settings() const { return home / ".claude/settings.json"; }
    std::string claudeFolder() const { return home / ".claude"; }
    /// The editor's layout for a fresh install (pinned byte for byte by the editor's tests),
    /// with the final line feed of a new file.
    std::string fresh() const {
        // Built from an empty object, so the expected text follows the editor's own output with
        // two-space indentation. Tests compare whole files against it.
        return HookSettingsEditor::install(JSONValue::object(), installer.paths.helper(), {})->formatted("  ") + "\n";
    }
    std::vector<std::string> backups(const std::string& folder) const {
        // Backups sit beside the edited file and carry this prefix followed by a timestamp.
        return namesStartingWith(folder, "settings.json.quorvel-backup-");
    }
    std::vector<std::string> temporaries(const std::string& folder) const {
        // Temporary files start with a dot and this prefix. Tests check that none are left after
        // an edit, whether it succeeded or failed.
        return namesStartingWith(folder, ".settings.json.quorvel-");
    }

    template <typename Value>
    static std::string messageOf(const Expected<Value, HookInstaller::Failure>& result) {
        // Collapses a result to one string, so a success and each failure can be compared with a
        // single EXPECT_EQ.
        return result ? "(success)" : result.error().message();
    }

    // Declared before installer, so the home exists when installer's paths are built from it and
    // is removed only after installer is gone.
    TemporaryFolder home;
    HookInstaller installer;
};

TEST_F(HookInstallerTest, NewFileGetsTheHooksPrivateModeAndFinalLineFeed) {
    fs::create_directories(claudeFolder());
    ScopedUmask umask(0777);  // the file's mode must not depend on it
    ASSERT_TRUE(installer.installHooks(false));
    EXPECT_EQ(readText(settings()), fresh());
    // The helper lives under the home's Library/Quorvel/bin, so the command written into the
    // settings is an absolute path.
    EXPECT_NE(fresh().find("\"command\": \"" + home.path() + "/Library/Quorvel/bin/quorvel-hook\""), std::string::npos);
    // A umask of 0777 would leave a plain create with no permission bits, so 0600 here shows the
    // mode does not come from the umask.
    EXPECT_EQ(modeOf(settings()), 0600u);
    EXPECT_TRUE(backups(claudeFolder()).empty());
    EXPECT_TRUE(temporaries(claudeFolder()).empty());
    // installHooks takes the recording mode as its argument, and status reads that mode back from
    // the written file.
    EXPECT_EQ(installer.status(), HookInstaller::Status::installed(false));
}

TEST_F(HookInstallerTest, RemovingWithoutAFileWritesAnEmptyObject) {
    fs::create_directories(claudeFolder());
    EXPECT_EQ(installer.status(), HookInstaller::Status::notInstalled());
    ASSERT_TRUE(installer.removeHooks());
    // Removing with no file still writes one: an empty object with a final line feed. No backup is
    // made because there was nothing to copy.
    EXPECT_EQ(readText(settings()), "{}\n");
    EXPECT_TRUE(backups(claudeFolder()).empty());
}

TEST_F(HookInstallerTest, HooksOnBeforeTheAgentEverRanMakesItsFolderPrivate) {
    ScopedUmask umask(0277);  // neither mode may depend on it
    LogCapture log;
    ASSERT_TRUE(installer.installHooks(false));
    // Umask 0277 would strip owner write from a plain create, yet the new folder is 0700 and the
    // new file 0600.
    EXPECT_EQ(modeOf(claudeFolder()), 0700u);
    EXPECT_EQ(modeOf(settings()), 0600u);
    EXPECT_EQ(readText(settings()), fresh());
    const auto tree = JSONValue::parse(readText(settings()));
    ASSERT_TRUE(tree);
    const JSONValue* hooks = tree->member("hooks");
    ASSERT_NE(hooks, nullptr);
    ASSERT_NE(hooks->members(), nullptr);
    // A fresh install gives eight event names an entry each.
    EXPECT_EQ(hooks->members()->size(), 8u);
    EXPECT_EQ(installer.status(), HookInstaller::Status::installed(false));
    // Only a folder the installer creates is logged.
    EXPECT_NE(log.text().find("[HookInstaller] Created " + claudeFolder() + "\n"), std::string::npos) << log.text();
    EXPECT_TRUE(backups(claudeFolder()).empty());
    EXPECT_TRUE(temporaries(claudeFolder()).empty());
}

TEST_F(HookInstallerTest, AFolderThatIsThereKeepsItsMode) {
    fs::create_directories(claudeFolder());
    fs::permissions(claudeFolder(), static_cast<fs::perms>(0750));
    ASSERT_TRUE(installer.removeHooks());
    // Only a folder the installer creates is set to 0700. One that already exists keeps its 0750.
    EXPECT_EQ(modeOf(claudeFolder()), 0750u);
    EXPECT_EQ(readText(settings()), "{}\n");
}

TEST_F(HookInstallerTest, AFolderThatCantBeMadeStopsTheEdit) {
    // The home itself is missing: only the settings file's own folder is ever made.
    const HookInstaller homeless(QuorvelPaths(home / "gone"));
    // The folder error carries the system's reason in parentheses. Nothing is created on the way
    // to the home.
    EXPECT_EQ(messageOf(homeless.removeHooks()), "Couldn't create the folder " + home / "gone/.claude" +
                                                     " (No such file or directory), so nothing was "
                                                     "changed.");
    EXPECT_FALSE(fs::exists(home / "gone"));
}

TEST_F(HookInstallerTest, ParentThatIsAFileStopsTheEditAndStaysAsItWas) {
    writeText(claudeFolder(), "not a folder");
    // With .claude a plain file, the failure is reported at the temporary-file step, and the file
    // named .claude keeps its text.
    EXPECT_EQ(messageOf(installer.installHooks(true)),
              "Couldn't write a temporary file next to settings.json, so nothing was changed.");
    EXPECT_EQ(readText(claudeFolder()), "not a folder");
}

TEST_F(HookInstallerTest, UnwritableFolderLeavesTheFileAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    writeText(settings(), "{}\n");
    // Read and search only: the existing file can be read, but nothing new can be created beside
    // it. Making the backup fails, and the edit stops before any write.
    fs::permissions(claudeFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(messageOf(installer.installHooks(false)),
              "Couldn't back up settings.json, so nothing was changed. Permission denied");
    EXPECT_EQ(readText(settings()), "{}\n");
}

// The app turns the hooks on again at each start for the agent it finds: an install that
// changes nothing neither writes nor backs up nor says it installed anything.
TEST_F(HookInstallerTest, AnInstallThatChangesNothingWritesNothingAndSaysNothing) {
    writeText(settings(), "{\"model\": \"opus\"}\n");
    // The first install for 2.1.346 adds an Interrupt entry. Since a file already existed, it
    // makes exactly one backup.
    ASSERT_TRUE(installer.installHooks(true, AgentVersion(2, 1, 346)));
    ASSERT_NE(readText(settings()).find("\"Interrupt\""), std::string::npos);
    // A rewrite replaces the file with a new one, so an unchanged inode below means no write
    // happened.
    const ino_t inode = inodeOf(settings());
    const auto backupsAfterFirst = backups(claudeFolder());
    ASSERT_EQ(backupsAfterFirst.size(), 1u);

    // The same agent, or one not known (none on the app's search path): the entries written
    // for the agent found before stay.
    for (const std::optional<AgentVersion>& agent :
         {std::optional(AgentVersion(2, 1, 346)), std::optional<AgentVersion>()}) {
        // Labels failures with the agent version or with no agent.
        SCOPED_TRACE(agent ? agent->text() : "no agent");
        LogCapture log;
        ASSERT_TRUE(installer.installHooks(true, agent));
        EXPECT_EQ(inodeOf(settings()), inode);
        EXPECT_EQ(backups(claudeFolder()), backupsAfterFirst);
        // An install that changes nothing logs nothing at all, not even the installed line.
        EXPECT_EQ(log.text(), "");
        EXPECT_EQ(installer.status(), HookInstaller::Status::installed(true));
    }

    // An agent without the newer event: its entry goes, and the write is said.
    LogCapture log;
    ASSERT_TRUE(installer.installHooks(true, AgentVersion(2, 1, 332)));
    // With 2.1.332 the Interrupt entry is gone, and the write is logged with its recording mode.
    EXPECT_EQ(readText(settings()).find("\"Interrupt\""), std::string::npos);
    EXPECT_NE(log.text().find("[HookInstaller] Installed hooks (recording: true)\n"), std::string::npos);
    // Switching the mode is a real change: the entries are replaced, not doubled.
    ASSERT_TRUE(installer.installHooks(false));
    // fresh() starts with an opening brace and a line feed. Dropping those two characters leaves
    // the fresh hooks layout after the kept model line, so the hooks were replaced rather than
    // added to.
    EXPECT_EQ(readText(settings()), "{\n  \"model\": \"opus\",\n" + fresh().substr(2));
}

TEST_F(HookInstallerTest, EditKeepsModeFinalLineBreakRuleAndBacksUpFirst) {
    const std::string original = "{\"model\":\"opus\"}";  // no final line break
    writeText(settings(), original);
    fs::permissions(settings(), static_cast<fs::perms>(0644));
    ScopedUmask umask(0077);
    LogCapture log;
    // The original has no final line break and mode 0644, while the umask would strip group and
    // other bits.
    ASSERT_TRUE(installer.installHooks(false));

    const std::string written = readText(settings());
    ASSERT_FALSE(written.empty());
    // The missing final line break of the original is kept.
    EXPECT_NE(written.back(), '\n');
    // The mode comes from the old file, not from the umask.
    EXPECT_EQ(modeOf(settings()), 0644u);

    const auto names = backups(claudeFolder());
    ASSERT_EQ(names.size(), 1u);
    // The suffix is local date, time and milliseconds. The clock's .25 seconds gives 250.
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(settings\.json\.quorvel-backup-\d{8}-\d{6}-250)")));
    const std::string backup = claudeFolder() + "/" + names[0];
    EXPECT_EQ(readText(backup), original);
    // The backup carries the original's 0644 as well.
    EXPECT_EQ(modeOf(backup), 0644u);
    EXPECT_NE(log.text().find("info com.tessaloom.quorvel.mac [HookInstaller] Backed up settings to " + backup + "\n"),
              std::string::npos);
    EXPECT_TRUE(temporaries(claudeFolder()).empty());
}

TEST_F(HookInstallerTest, PrivateFileStaysPrivateInItsBackup) {
    writeText(settings(), "{}\n");
    fs::permissions(settings(), static_cast<fs::perms>(0600));
    ScopedUmask umask(0);
    ASSERT_TRUE(installer.installHooks(false));
    const auto names = backups(claudeFolder());
    ASSERT_EQ(names.size(), 1u);
    // Umask 0 hides nothing, so the backup's 0600 comes from the file it copies.
    EXPECT_EQ(modeOf(claudeFolder() + "/" + names[0]), 0600u);
    EXPECT_EQ(modeOf(settings()), 0600u);
}

TEST_F(HookInstallerTest, LinkedSettingsFileIsEditedAtItsTarget) {
    const std::string dotfiles = home / "dotfiles";
    const std::string target = dotfiles + "/claude-settings.json";
    writeText(target, "{}\n");
    fs::create_directories(claudeFolder());
    // A relative link, resolved from .claude, points at the real file in dotfiles.
    fs::create_symlink("../dotfiles/claude-settings.json", settings());

    ASSERT_TRUE(installer.installHooks(false));
    // The link stays a link. The target is rewritten instead, and its backup sits in dotfiles
    // under the target's own name, with none in .claude.
    EXPECT_TRUE(fs::is_symlink(settings()));
    EXPECT_EQ(readText(target), fresh());
    EXPECT_EQ(namesStartingWith(dotfiles, "claude-settings.json.quorvel-backup-").size(), 1u);
    EXPECT_TRUE(namesStartingWith(dotfiles, ".claude-settings.json.quorvel-").empty());
    EXPECT_TRUE(backups(claudeFolder()).empty());
    EXPECT_EQ(installer.status(), HookInstaller::Status::installed(false));
}

TEST_F(HookInstallerTest, LinkToAMissingFileCreatesTheTarget) {
    fs::create_directories(claudeFolder());
    fs::create_directories(home / "dotfiles");
    fs::create_symlink(home / "dotfiles/new.json", settings());
    // A link whose target does not exist yet leads to the target being created, here with an empty
    // object.
    ASSERT_TRUE(installer.removeHooks());
    EXPECT_TRUE(fs::is_symlink(settings()));
    EXPECT_EQ(readText(home / "dotfiles/new.json"), "{}\n");
}

TEST_F(HookInstallerTest, InvalidFileIsRefusedWithThePositionedMessage) {
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"// my settings\n{}\n",
         "Claude Code's settings file isn't valid JSON, so Quorvel won't change it. Comments aren't allowed in JSON "
         "(line 1, column 1)"},
        {"{\n  \"model\": \"opus\",\n  }\n",
         "Claude Code's settings file isn't valid JSON, so Quorvel won't change it. Trailing comma before } "
         "(line 3, column 3)"},
        {"",
         "Claude Code's settings file isn't valid JSON, so Quorvel won't change it. Unexpected end of file "
         "(line 1, column 1)"},
    };
    // Install and remove each fail with the same message. status reports that message as a
    // problem, and the file's text is left untouched.
    for (const auto& testCase : cases) {
        writeText(settings(), testCase.file);
        EXPECT_EQ(messageOf(installer.installHooks(false)), testCase.message);
        EXPECT_EQ(messageOf(installer.removeHooks()), testCase.message);
        EXPECT_EQ(installer.status(), HookInstaller::Status::problem(testCase.message));
        EXPECT_EQ(readText(settings()), testCase.file);
    }
    // Invalid JSON is refused before any backup or temporary file is made.
    EXPECT_TRUE(backups(claudeFolder()).empty());
    EXPECT_TRUE(temporaries(claudeFolder()).empty());
}

TEST_F(HookInstallerTest, UnreadableFileIsReportedWithItsPath) {
    // A folder at the settings path makes reading fail. The message names the path and the
    // system's reason.
    fs::create_directories(settings());  // a folder where the file should be
    const std::string message = "Couldn't read " + settings() + ": Is a directory";
    EXPECT_EQ(messageOf(installer.installHooks(false)), message);
    EXPECT_EQ(installer.status(), HookInstaller::Status::problem(message));
}

TEST_F(HookInstallerTest, WrongShapesAreRefusedWithTheEditorsMessage) {
    const std::string list = "{\"hooks\": [1]}\n";
    writeText(settings(), list);
    const auto result = installer.installHooks(false);
    ASSERT_FALSE(result);
    // The failure keeps the editor's typed error, kept apart from the installer's own errors. Its
    // message quotes the offending JSON member.
    EXPECT_EQ(result.error().error, (std::variant<HookInstaller::InstallError, HookSettingsEditor::EditError>(
                                        HookSettingsEditor::EditError::notAnObject("\"hooks\""))));
    EXPECT_EQ(result.error().message(), "\"hooks\" in settings.json isn't a JSON object, so Quorvel won't touch it.");
    EXPECT_EQ(readText(settings()), list);
    // A wrong shape leaves status at notInstalled, not at a problem.
    EXPECT_EQ(installer.status(), HookInstaller::Status::notInstalled());

    writeText(settings(), "[]");
    // A top-level array is refused for removal too, with no backup made.
    EXPECT_EQ(messageOf(installer.removeHooks()),
              "The top level in settings.json isn't a JSON object, so Quorvel won't touch it.");
    EXPECT_EQ(readText(settings()), "[]");
    EXPECT_TRUE(backups(claudeFolder()).empty());
}

TEST_F(HookInstallerTest, StatusFollowsTheFirstOwnEntrysArguments) {
    const std::string helper = installer.paths.helper();
    // status takes the recording mode from the helper's entry: --capture in its args means true,
    // and an empty args list means false.
    writeText(settings(),
              "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"command\": \"" + helper + "\", \"args\": [\"--capture\"]}]}]}}");
    EXPECT_EQ(installer.status(), HookInstaller::Status::installed(true));
    writeText(settings(), "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"command\": \"" + helper + "\", \"args\": []}]}]}}");
    EXPECT_EQ(installer.status(), HookInstaller::Status::installed(false));
}

TEST_F(HookInstallerTest, UninstallKeepsForeignEntriesAndOrder) {
    const std::string helper = installer.paths.helper();
    // One Stop entry is a foreign command and the other is this helper. The PreToolUse entry is a
    // different program whose name only looks similar.
    writeText(settings(),
              "{\n  \"hooks\": {\n    \"Stop\": [\n      {\n        \"hooks\": [\n          {\n"
              "            \"command\": \"say done\"\n          },\n          {\n"
              "            \"command\": \"" +
                  helper +
                  "\"\n          }\n        ]\n      }\n    ],\n"
                  "    \"PreToolUse\": [\n      {\n        \"hooks\": [\n          {\n"
                  "            \"command\": \"/u/bin/my-quorvel-hook\"\n          }\n        ]\n      }\n    ]\n"
                  "  },\n  \"model\": \"x\\/y\",\n  \"n\": 1.50\n}\n");
    ASSERT_TRUE(installer.removeHooks());
    // Only the helper's entry goes. The escaped slash in x\/y and the number 1.50 survive as
    // written, so untouched values keep their source text.
    EXPECT_EQ(readText(settings()),
              "{\n  \"hooks\": {\n    \"Stop\": [\n      {\n        \"hooks\": [\n          {\n"
              "            \"command\": \"say done\"\n          }\n        ]\n      }\n    ],\n"
              "    \"PreToolUse\": [\n      {\n        \"hooks\": [\n          {\n"
              "            \"command\": \"/u/bin/my-quorvel-hook\"\n          }\n        ]\n      }\n    ]\n"
              "  },\n  \"model\": \"x\\/y\",\n  \"n\": 1.50\n}\n");

    ASSERT_TRUE(installer.installHooks(false));
    ASSERT_TRUE(installer.removeHooks());
    EXPECT_EQ(installer.status(), HookInstaller::Status::notInstalled());
    // An install and remove cycle still leaves the look-alike foreign entry in place.
    EXPECT_NE(readText(settings()).find("my-quorvel-hook"), std::string::npos);
}

TEST_F(HookInstallerTest, ChangeDuringTheEditWinsOverOurs) {
    writeText(settings(), "{}\n");
    const std::string theirs = "{\"model\": \"theirs\"}\n";
    // editSettingsFile runs the given edit on the parsed tree. This edit overwrites the file
    // before returning, as another writer might.
    const auto result = installer.editSettingsFile([&](const JSONValue& tree) {
        writeText(settings(), theirs);  // the agent writes while we work
        return HookSettingsEditor::install(tree, "/h/quorvel-hook", {});
    });
    // The change is noticed before the result is put in place, so the other writer's text stays.
    // The backup made beforehand is left behind.
    EXPECT_EQ(messageOf(result),
              "settings.json changed while Quorvel was editing it, so nothing was changed. Try again.");
    EXPECT_EQ(readText(settings()), theirs);
    EXPECT_EQ(backups(claudeFolder()).size(), 1u);
    EXPECT_TRUE(temporaries(claudeFolder()).empty());
}

TEST_F(HookInstallerTest, FileThatDoesNotCheckOutIsRestoredFromTheBackup) {
    const std::string original = "{\"model\": \"opus\"}\n";
    writeText(settings(), original);
    fs::permissions(settings(), static_cast<fs::perms>(0640));
    LogCapture log;
    // A tree whose written form does not parse back fails the check after writing.
    const auto result =
        installer.editSettingsFile([](const JSONValue&) -> Expected<JSONValue, HookSettingsEditor::EditError> {
            // A number built from text that isn't a number formats into JSON that won't parse
            // back.
            return JSONValue::object({{"n", JSONValue::number("not a number")}});
        });
    EXPECT_EQ(messageOf(result), "The settings file didn't check out after writing, so Quorvel put the backup back.");
    // The original text and its 0640 mode both come back from the backup, which stays, and an
    // error line is logged.
    EXPECT_EQ(readText(settings()), original);
    EXPECT_EQ(modeOf(settings()), 0640u);
    EXPECT_EQ(backups(claudeFolder()).size(), 1u);
    EXPECT_TRUE(temporaries(claudeFolder()).empty());
    EXPECT_NE(log.text().find("error com.tessaloom.quorvel.mac [HookInstaller] Validation failed after writing "
                              "settings; restoring backup\n"),
              std::string::npos);
}

TEST_F(HookInstallerTest, NewFileThatDoesNotCheckOutIsRemovedWithoutTalkOfABackup) {
    fs::create_directories(claudeFolder());
    const auto result = installer.editSettingsFile(
        [](const JSONValue&) -> Expected<JSONValue, HookSettingsEditor::EditError> { return JSONValue::number("01"); });
    // There was no file and no backup: none is left, and no restore is claimed.
    EXPECT_EQ(messageOf(result), "The settings file didn't check out after writing, so Quorvel removed it again.");
    EXPECT_FALSE(fs::exists(settings()));
    EXPECT_TRUE(backups(claudeFolder()).empty());
    EXPECT_TRUE(temporaries(claudeFolder()).empty());
}

TEST_F(HookInstallerTest, BackupNameInUseStopsTheEdit) {
    // A clock that stands still names the same backup twice.
    struct StillClock final : Clock {
        Instant now() const override { return Instant::fromUnixSeconds(1700000000.5); }
    };
    HookInstaller still(QuorvelPaths(home.path()), std::make_shared<StillClock>());
    writeText(settings(), "{}\n");
    // The first install backs up under this instant's name. The remove then asks for the same
    // name, finds it taken and stops with the system's File exists.
    ASSERT_TRUE(still.installHooks(false));
    const std::string installed = readText(settings());
    EXPECT_EQ(messageOf(still.removeHooks()), "Couldn't back up settings.json, so nothing was changed. File exists");
    EXPECT_EQ(readText(settings()), installed);
    EXPECT_TRUE(temporaries(claudeFolder()).empty());
}

TEST(SettingsBackupTest, NameCarriesTheLocalTimeToTheMillisecond) {
    // Saves TZ so it can be put back, including when it was unset.
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 1700000000 seconds is 2023-11-14 22:13:20 in UTC, and the .25 fraction becomes the
    // millisecond field 250.
    EXPECT_EQ(SettingsBackup::fileName("settings.json", Instant::fromUnixSeconds(1700000000.25)),
              "settings.json.quorvel-backup-20231114-221320-250");
    EXPECT_EQ(SettingsBackup::fileName("s", Instant::fromUnixSeconds(0.999)), "s.quorvel-backup-19700101-000000-999");
    // A fraction of .251 gives 251, so no millisecond is lost to floating point.
    EXPECT_EQ(SettingsBackup::fileName("s", Instant::fromUnixSeconds(1700000000.251)),
              "s.quorvel-backup-20231114-221320-251");
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
    // Five and a half hours ahead, the same instant reads 03:43:20 on the next day.
    EXPECT_EQ(SettingsBackup::fileName("settings.json", Instant::fromUnixSeconds(1700000000.25)),
              "settings.json.quorvel-backup-20231115-034320-250");
    if (previous) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    // A temporary name is a leading dot, the file name, and an uppercase version 4 UUID whose
    // variant digit is 8, 9, A or B.
    EXPECT_TRUE(std::regex_match(
        SettingsBackup::temporaryFileName("settings.json"),
        std::regex(
            R"(\.settings\.json\.quorvel-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12})")));
}

TEST(SettingsBackupTest, RestoreReplacesInOneStepAndNeverLeavesTheTargetMissing) {
    TemporaryFolder folder;
    const std::string target = folder / "settings.json";
    const std::string backup = folder / "settings.json.quorvel-backup-20240101-000000-000";
    writeText(target, "broken");
    writeText(backup, "{}\n");
    fs::permissions(backup, static_cast<fs::perms>(0604));

    // A backup that can't be copied leaves the file in place, not deleted.
    EXPECT_FALSE(SettingsBackup::restore(folder / "missing-backup", target));
    // A backup that can't be read gives false and leaves the target as it was.
    EXPECT_EQ(readText(target), "broken");

    ASSERT_TRUE(SettingsBackup::restore(backup, target));
    EXPECT_EQ(readText(target), "{}\n");
    // The restore copies the backup's text and 0604 mode onto the target. It keeps the backup and
    // leaves no temporary file behind.
    EXPECT_EQ(modeOf(target), 0604u);
    EXPECT_EQ(readText(backup), "{}\n");
    EXPECT_TRUE(namesStartingWith(folder.path(), ".settings.json.quorvel-").empty());
}

}  // namespace
}  // namespace quorvel
