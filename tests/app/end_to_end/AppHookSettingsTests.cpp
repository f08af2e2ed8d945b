// The built app turning the agent's hooks on (`quorvel --hooks-on`) where the entries would
// name a helper that can't be run: its copy couldn't be put in place, or the home's path
// isn't UTF-8 and so can't be named in the agent's UTF-8 settings file. Either way the app
// says why, in the log, and the settings file stays as it was (none where there was none).
// Throw-away homes on a private session bus (see the CTest entry).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files/Files.hpp"
#include "tests/support/AppProcess.hpp"
#include "tests/support/FileText.hpp"
#include "tests/support/RuntimeFolder.hpp"
#include "tests/support/TemporaryFolder.hpp"
#include "tests/support/WaitFor.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::AppProcess;

/// Starts the app in `home` with "--hooks-on" and waits for the failed hook change; the log.
std::string hooksOnThatFails(const std::string& home) {
    testing::RuntimeFolder runtime;
    AppProcess app(QUORVEL_APP, home, runtime.path());
    if (!app.start({"--hooks-on"})) return "(not started)";
    testing::waitFor([&] { return app.logText().find("Hook change failed: ") != std::string::npos; },
                     std::chrono::seconds(30));
    app.stop();
    return app.logText();
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(AppHookSettingsTest, AHelperThatCantBePutInPlaceLeavesTheSettingsFileAsItWas) {
    struct Case {
        const char* name;
        const char* existing;  ///< the settings file's text; null: no file
        void (*block)(const QuorvelPaths&);
    };
    const Case cases[] = {
        {"a folder where the helper goes, no settings file", nullptr,
         [](const QuorvelPaths& paths) { fs::create_directories(paths.helper()); }},
        {"a file where its folder goes, a settings file", "{\n  \"model\": \"opus\"\n}\n",
         [](const QuorvelPaths& paths) {
             fs::create_directories(fs::path(paths.helper()).parent_path().parent_path());
             ASSERT_TRUE(files::writeFileAtomically(fs::path(paths.helper()).parent_path(), "not a folder"));
         }},
    };
    for (const Case& test : cases) {
        testing::TemporaryFolder home;
        const QuorvelPaths paths(home.path());
        test.block(paths);
        fs::create_directories(home / ".claude");
        if (test.existing) {
            ASSERT_TRUE(files::writeFileAtomically(paths.claudeSettings(), test.existing));
        }

        const std::string log = hooksOnThatFails(home.path());
        EXPECT_TRUE(has(log, "Helper install failed: ")) << test.name << "\n" << log;
        EXPECT_TRUE(has(log,
                        "Hook change failed: Quorvel didn't turn on the hooks: the hook helper they run couldn't be "
                        "put in place. "))
            << test.name << "\n"
            << log;
        EXPECT_FALSE(has(log, "Installed hooks")) << test.name;
        if (test.existing) {
            EXPECT_EQ(testing::fileText(paths.claudeSettings()), test.existing) << test.name;
        } else {
            EXPECT_FALSE(fs::exists(paths.claudeSettings())) << test.name;
        }
    }
}

TEST(AppHookSettingsTest, AHomeWhosePathIsNotUtf8IsRefusedByNameAndGetsNoFile) {
    testing::TemporaryFolder parent;
    const std::string home = parent / "caf\xE9";  // é in Latin-1
    ASSERT_TRUE(files::createDirectories(home + "/.claude", 0700));

    const std::string log = hooksOnThatFails(home);
    EXPECT_TRUE(has(log, "Hook change failed: The hook helper's path ")) << log;
    EXPECT_TRUE(has(log, "caf\\xE9/Library/Quorvel/bin/quorvel-hook isn't valid UTF-8")) << log;
    EXPECT_FALSE(has(log, "backup")) << log;
    EXPECT_FALSE(has(log, "Installed hooks")) << log;
    EXPECT_FALSE(fs::exists(home + "/.claude/settings.json"));
    std::error_code ignored;
    EXPECT_EQ(std::distance(fs::directory_iterator(home + "/.claude", ignored), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace quorvel
