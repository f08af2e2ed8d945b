/*
 * Checks that HookStatusCache reads the settings file again only when it may have changed. One
 * test walks through steps that create, replace, rewrite, chmod, relink and remove the file. After
 * each step it asks for the status five times and compares the running total of reads. The cache
 * uses a FixedClock that the steps move, because a file written in the current clock tick has to
 * be read on every ask.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "app/install/HookStatusCache.hpp"
#include "kit/hooks/HookSettingsEditor.hpp"
#include "platform/files/Files.hpp"
#include "tests/app/install/InstallTestSupport.hpp"
#include "tests/support/FixedClock.hpp"

namespace quorvel {
namespace {

using namespace quorvel::testing;
using Status = HookInstaller::Status;

TEST(HookStatusCacheTest, TheFileIsReadAgainOnlyWhenItIsAnotherFileOrHasChanged) {
    TemporaryFolder home;
    const HookInstaller installer{QuorvelPaths(home.path())};
    const std::string settings = installer.paths.claudeSettings();
    const std::string withHooks =
        HookSettingsEditor::install(JSONValue::object(), installer.paths.helper(), {})->formatted("  ") + "\n";
    // Long after every change below, unless a step says otherwise.
    auto clock = std::make_shared<FixedClock>(Instant::now().adding(3600));
    HookStatusCache cache(clock);

    // Each step, then the status asked for five times: how many reads that took in all.
    struct Step {
        const char* change;
        std::function<void()> make;
        Status status;
        std::size_t reads;
    };
    const std::string other = home / "elsewhere.json";
    // The same-size replacement by rename is caught through the file's identity, since its size is
    // unchanged. A chmod alone also counts as a change, taking the reads from 4 to 5.
    const Step steps[] = {
        {"no file yet", [] {}, Status::notInstalled(), 1},
        {"the file appears", [&] { writeText(settings, withHooks); }, Status::installed(false), 2},
        {"nothing changes", [] {}, Status::installed(false), 2},
        {"replaced by rename, same size",
         [&] { ASSERT_TRUE(files::writeFileAtomically(settings, std::string(withHooks.size() - 1, ' ') + "\n")); },
         Status::problem(""), 3},
        {"written in place", [&] { writeText(settings, "{}\n"); }, Status::notInstalled(), 4},
        {"only its mode changes", [&] { ::chmod(settings.c_str(), 0640); }, Status::notInstalled(), 5},
        {"a link to another file takes its place",
         [&] {
             writeText(other, withHooks);
             fs::remove(settings);
             // The settings path becomes a link to another file that has the hooks, and that
             // counts as a change.
             fs::create_symlink(other, settings);
         },
         Status::installed(false), 6},
        {"written just now: read every time, for a write in the same clock tick leaves the times",
         [&] {
             // With the clock at now, the file's times fall in the same tick, so each of the five
             // asks reads it: 6 + 5 = 11.
             clock->current = Instant::now();
             writeText(other, withHooks);
         },
         Status::installed(false), 11},
        {"removed",
         [&] {
             // Back to an hour ahead, so the removal costs one read: 11 + 1 = 12.
             clock->current = Instant::now().adding(3600);
             fs::remove(settings);
         },
         Status::notInstalled(), 12},
    };
    for (const Step& step : steps) {
        step.make();
        for (int ask = 0; ask < 5; ++ask) {
            const Status status = cache.status(installer);
            // For a problem only the kind is checked, not its message.
            if (step.status.kind == Status::Kind::problem) {
                EXPECT_EQ(status.kind, Status::Kind::problem) << step.change;
            } else {
                EXPECT_EQ(status, step.status) << step.change;
            }
        }
        EXPECT_EQ(cache.reads(), step.reads) << step.change;
    }
}

}  // namespace
}  // namespace quorvel
