// Another program writing the agent's settings file while the app edits it: a real process of
// the test's own strikes at a chosen step of the edit, replacing the file by rename (as the
// agent saves it) or writing it in place, many times at every step. Its change must survive
// every time, and the edit must say it changed nothing.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/install/HookInstaller.hpp"
#include "kit/hooks/HookSettingsEditor.hpp"
#include "tests/app/install/InstallTestSupport.hpp"
#include "tests/support/ProgramRun.hpp"

namespace quorvel {
namespace {

using namespace quorvel::testing;
using Step = HookInstaller::EditStep;

constexpr const char* changedMeanwhile =
    "settings.json changed while Quorvel was editing it, so nothing was changed. Try again.";

enum class Writer { byRename, inPlace };

/// A settings file of about `size` bytes (without hooks) marked with `mark`; marks of one
/// width give files of one size, so that only the bytes tell them apart.
std::string settingsText(const std::string& mark, std::size_t size) {
    return "{\n  \"model\": \"" + mark + "\",\n  \"pad\": \"" + std::string(size, 'x') + "\"\n}\n";
}

/// Writes `text` to `path` from another process, as `writer` saves files. The text goes
/// through a file of its own: a large one is more than a program's argument may hold.
void writeFromAnotherProcess(Writer writer, const std::string& path, const std::string& text) {
    const std::string staged = fs::path(path).parent_path().parent_path() / "their-next-settings";
    writeText(staged, text);
    const std::string script =
        writer == Writer::byRename ? "cat \"$1\" > \"$2.theirs\" && mv -f \"$2.theirs\" \"$2\"" : "cat \"$1\" > \"$2\"";
    ASSERT_EQ(runToEnd("/bin/sh", {"-c", script, "writer", staged, path}, {}), 0);
}

class SettingsRaceTest : public ::testing::Test {
protected:
    SettingsRaceTest() : installer(QuorvelPaths(home.path())) {
        writeText(installer.paths.helper(), "#!/bin/sh\nexit 0\n");
        fs::permissions(installer.paths.helper(), static_cast<fs::perms>(0755));
    }
    std::string settings() const { return home / ".claude/settings.json"; }

    TemporaryFolder home;
    HookInstaller installer;
};

TEST_F(SettingsRaceTest, AnotherWritersChangeSurvivesAStrikeAtEveryStep) {
    constexpr int runsPerStep = 12;
    const Step steps[] = {Step::read, Step::backedUp, Step::temporaryWritten, Step::checked, Step::replaced};
    for (const Writer writer : {Writer::byRename, Writer::inPlace}) {
        for (const Step step : steps) {
            int lost = 0;
            int claimedSuccess = 0;
            for (int run = 0; run < runsPerStep; ++run) {
                // Small files and a large one: the size must not open a window.
                const std::size_t size = run % 4 == 3 ? 2'000'000 : 3'000;
                char mark[32];
                std::snprintf(mark, sizeof mark, "%04d", run);
                // Hooks go on in even runs and off in odd ones, so that every edit writes.
                std::string mine = settingsText(std::string("mine-") + mark, size);
                if (run % 2 == 1) {
                    mine = HookSettingsEditor::install(*JSONValue::parse(mine), installer.paths.helper(), {})
                               ->formatted("  ") +
                           "\n";
                }
                writeText(settings(), mine);
                const std::string theirs = settingsText(std::string("they-") + mark, size);
                installer.onStep = [&](Step reached) {
                    if (reached == step) writeFromAnotherProcess(writer, settings(), theirs);
                };
                const auto result = run % 2 == 0 ? installer.installHooks(run % 4 == 0) : installer.removeHooks();
                if (readText(settings()) != theirs) ++lost;
                if (result || result.error().message() != changedMeanwhile) ++claimedSuccess;
            }
            const std::string where = std::string(writer == Writer::byRename ? "by rename" : "in place") + " at step " +
                                      std::to_string(static_cast<int>(step));
            EXPECT_EQ(lost, 0) << where;
            EXPECT_EQ(claimedSuccess, 0) << where;
            EXPECT_TRUE(namesStartingWith(home / ".claude", ".settings.json.quorvel-").empty()) << where;
        }
    }
}

TEST_F(SettingsRaceTest, ANewFileSomeoneElseCreatesMeanwhileIsKept) {
    fs::create_directories(home / ".claude");
    for (const Step step : {Step::temporaryWritten, Step::checked, Step::replaced}) {
        fs::remove(settings());
        const std::string theirs = settingsText("they", 100);
        installer.onStep = [&](Step reached) {
            if (reached == step) writeFromAnotherProcess(Writer::byRename, settings(), theirs);
        };
        const auto result = installer.installHooks(false);
        EXPECT_EQ(result ? "(success)" : result.error().message(), changedMeanwhile) << static_cast<int>(step);
        EXPECT_EQ(readText(settings()), theirs) << static_cast<int>(step);
    }
}

}  // namespace
}  // namespace quorvel
