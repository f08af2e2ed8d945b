// A disk that refuses the app's writes, injected by the fault-injection library where a test
// can't fill or break a disk: saves of the sessions file failing (ENOSPC, EIO, a folder it may
// not write) while the finished list's work, or both failing, then SIGKILL, then saves working
// again and SIGKILL once more. (A full disk under the app and the helper is swept in the
// saved-sessions tests.)
#include "tests/app/end_to_end/AppFaultTestbed.hpp"

namespace quorvel {

class AppDiskFaultTests : public AppFaultTestbed {
protected:
    /// Waits until no banner has come for a second and a half (at most 20 s).
    void waitForBannersToSettle() const {
        std::size_t size = bannerLogSize();
        for (int still = 0, rounds = 0; still < 15 && rounds < 200; ++rounds) {
            std::this_thread::sleep_for(100ms);
            const std::size_t now = bannerLogSize();
            still = now == size ? still + 1 : 0;
            size = now;
        }
    }
};

TEST_F(AppDiskFaultTests, SavesRefusedThenAKillLoseNoRowAndRepeatAnAlertOnlyWhileEverySaveIsRefused) {
    struct Refusal {
        const char* error;
        const char* calls;
        const char* files;
        bool everySave;  ///< the finished list's saves refused too: a kill may tell once more
    };
    // A full disk refuses the new file, a failing one its flush, a folder the app may not
    // write both the new file and the rename.
    for (const Refusal& refusal :
         {Refusal{"ENOSPC", "open,fsync,rename", "sessions.json", false},
          Refusal{"EIO", "fsync", "sessions.json", false}, Refusal{"EACCES", "open,rename", "sessions.json", false},
          Refusal{"ENOSPC", "open,fsync,rename", "sessions.json,finished.json", true}}) {
        const std::string name = std::string(refusal.error) + (refusal.everySave ? " on every save" : "");
        SCOPED_TRACE(name);
        freshHome("refused-" + std::to_string(refusal.everySave) + refusal.error);
        const std::string refusing = home + "-refusing";
        std::ofstream(refusing).put('\n');
        const Faults faults{{"QUORVEL_FAULT_FAIL", refusal.calls},
                            {"QUORVEL_FAULT_FAIL_PATHS", refusal.files},
                            {"QUORVEL_FAULT_ERRNO", refusal.error},
                            {"QUORVEL_FAULT_FAIL_WHILE", refusing}};
        ASSERT_TRUE(startApp(faults)) << logs();
        const std::size_t from = bannerLogSize();
        // More runs than the finished list keeps, all while no save of the sessions lands.
        constexpr int runs = 60;
        const auto title = [&](int index) { return name + " run " + std::to_string(index); };
        for (int index = 0; index < runs; ++index) {
            hook(hookPayload("UserPromptSubmit", "refused-" + std::to_string(index % 3), title(index)));
            hook(hookPayload("Stop", "refused-" + std::to_string(index % 3)));
        }
        ASSERT_TRUE(waitFor([&] { return given(bannersSince(from), title(runs - 1)) == 1; }, 20s)) << logs();
        waitForBannersToSettle();
        killApp();

        // Saves still refused: the next start tells nothing again while the finished list
        // can be saved, and each run at most once more while nothing can.
        ASSERT_TRUE(startApp(faults)) << logs();
        waitForBannersToSettle();
        const auto countsSince = [&](std::size_t offset) {
            const auto banners = bannersSince(offset);
            std::vector<int> counts;
            for (int index = 0; index < runs; ++index) counts.push_back(given(banners, title(index)));
            return counts;
        };
        // The newest 50 rows are the last 50 runs, each once (the list may hold more while
        // the marks of its rows' events can't be saved).
        const auto checkRows = [&](const char* when) {
            const auto rows = app->finished();
            ASSERT_GE(rows.size(), 50u) << when;
            for (std::size_t row = 0; row < 50; ++row) {
                EXPECT_EQ(rows[row].title, title(runs - 1 - int(row))) << when << ": row " << row;
            }
        };
        int never = 0;
        int twice = 0;
        int more = 0;
        for (const int count : countsSince(from)) {
            never += count == 0;
            twice += count == 2;
            more += count > 2;
        }
        EXPECT_EQ(never, 0) << "runs never told";
        EXPECT_EQ(more, 0) << "runs told more than twice";
        if (!refusal.everySave) {
            EXPECT_EQ(twice, 0) << "runs told again after a kill while only the sessions' saves were refused";
            checkRows("after a kill while saves of the sessions were refused");
        }

        // The disk works again: once the sessions file marks every event, a kill repeats nothing.
        fs::remove(refusing);
        ASSERT_TRUE(waitFor([&] { return eventFilesLeft() == 0; }, 20s)) << "the handled events' files stay\n"
                                                                         << logs();
        killApp();
        const std::size_t afterSaves = bannerLogSize();
        ASSERT_TRUE(startApp(faults)) << logs();
        waitForBannersToSettle();
        const auto again = countsSince(afterSaves);
        const int repeated = int(std::count_if(again.begin(), again.end(), [](int count) { return count > 0; }));
        EXPECT_EQ(repeated, 0) << "runs told again after saves worked";
        checkRows("after a kill once saves worked");
        EXPECT_EQ(app->terminate(), std::optional<int>(0));
        std::printf(
            "figure: saves refused with %s, %d runs, a kill: %d told twice, %d never, %d more than twice; "
            "saves working again, a kill: %d told again\n",
            name.c_str(), runs, twice, never, more, repeated);
    }
}

}  // namespace quorvel
