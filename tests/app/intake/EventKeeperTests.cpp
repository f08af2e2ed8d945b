// The events the server keeps on disk before its answer: what the drain reads back from them,
// their move into the spool at the next start, and a server that answers 202 only once an
// event is kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/intake/EventKeeper.hpp"
#include "app/intake/HTTPRequest.hpp"
#include "app/intake/SpoolDrain.hpp"
#include "tests/app/intake/EventServerTestbed.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::size_t entries(const std::string& folder) {
    std::error_code error;
    return std::distance(fs::directory_iterator(folder, error), fs::directory_iterator());
}

TEST(EventKeeper, KeptEventsReadBackAsTheSpoolsAndMoveIntoItOnce) {
    testing::TemporaryFolder root;
    const std::string kept = root / "accepted";
    const std::string spool = root / "spool";
    std::string withIdentity;
    std::string given;
    {
        EventKeeper keeper(kept);
        HookEvent prompt = HookEvent::make("UserPromptSubmit", "s1", 100);
        prompt.eventID = "0E1A7C52-9D2B-4F31-8A6E-1B2C3D4E5F60";
        HookEvent stop = HookEvent::make("Stop", "s1", 101);
        ASSERT_TRUE(keeper.keep(prompt));
        const auto stopName = keeper.keep(stop);
        ASSERT_TRUE(stopName);
        // An event without an identity is given one, so its file is applied once too.
        ASSERT_TRUE(stop.eventID);
        given = *stop.eventID;
        EXPECT_TRUE(stopName->starts_with("101000-"));
        struct stat info {};
        ASSERT_EQ(::stat((kept + "/" + *stopName).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_all);
    // A write a death cut short, and a stray that isn't an event.
    std::ofstream(kept + "/.102000-cut.json") << "{\"hook";
    std::ofstream(kept + "/notes.txt") << "x";

    EXPECT_EQ(moveKeptEventsIntoSpool(kept, spool), 2u);
    EXPECT_EQ(entries(kept), 1u);
    const std::vector<SpooledEvent> read = readSpool(spool);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].event.kind(), HookEventKind::userPromptSubmit);
    EXPECT_EQ(read[0].event.eventID, std::optional<std::string>("0E1A7C52-9D2B-4F31-8A6E-1B2C3D4E5F60"));
    EXPECT_EQ(read[1].event.eventID, std::optional<std::string>(given));
    EXPECT_EQ(moveKeptEventsIntoSpool(kept, spool), 0u);
    EXPECT_EQ(moveKeptEventsIntoSpool(root / "missing", spool), 0u);
}

TEST(EventKeeper, AFolderThatCantBeWrittenRefusesTheEventAndOneRemovedIsMadeAgain) {
    testing::TemporaryFolder root;
    const std::string kept = root / "accepted";
    EventKeeper keeper(kept);
    HookEvent event = HookEvent::make("Stop", "s1", 100);
    fs::remove_all(kept);
    EXPECT_TRUE(keeper.keep(event)) << "a removed folder is made again";
    EXPECT_EQ(entries(kept), 1u);
    fs::remove_all(kept);
    // A link in its place is never written through.
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", kept);
    EXPECT_FALSE(keeper.keep(event));
    EXPECT_EQ(entries(root / "elsewhere"), 0u);
}

TEST(EventKeeper, AnEventTheDiskWontTakeIsAnswered503AndStillHandledWhenItsSpooledCopyCanBeKnown) {
    testing::LogCapture log;
    testing::TemporaryFolder root;
    const std::string kept = root / "accepted";
    std::mutex mutex;
    std::vector<std::pair<HookEvent, std::string>> handed;
    auto started = EventServer::startKeeping(
        std::nullopt, testing::token, std::make_shared<EventKeeper>(kept),
        [&](HookEvent event, std::string keptAs) {
            std::lock_guard lock(mutex);
            handed.emplace_back(std::move(event), std::move(keptAs));
        },
        nullptr);
    ASSERT_TRUE(started);
    const std::unique_ptr<EventServer> server = std::move(*started);
    // The folder taken away and a link put in its place, which is never written through: as
    // a full disk, every event fails to be kept until the folder can be made again.
    const auto diskTakes = [&](bool takes) {
        fs::remove_all(kept);
        if (!takes) fs::create_directory_symlink(root.path(), kept);
    };

    struct Case {
        bool diskTakes;
        bool identified;  // by the helper
        int status;
        bool handled;
    };
    const std::vector<Case> cases = {{true, true, 202, true},  {false, true, 503, true}, {false, false, 503, false},
                                     {false, true, 503, true}, {true, false, 202, true}, {false, true, 503, true}};
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& each = cases[index];
        SCOPED_TRACE(index);
        diskTakes(each.diskTakes);
        HookEvent event = HookEvent::make("Stop", "s" + std::to_string(index), 100 + double(index));
        if (each.identified) event.eventID = "0E1A7C52-9D2B-4F31-8A6E-1B2C3D4E5F6" + std::to_string(index);
        testing::LoopbackClient client(server->port());
        client.send(
            testing::request("POST /v1/events HTTP/1.1", "Bearer " + testing::token, json::dump(event.encode())));
        EXPECT_EQ(client.readUntilClosed().bytes, HTTPRequest::responseText(each.status));
        std::lock_guard lock(mutex);
        const auto found = std::find_if(handed.begin(), handed.end(),
                                        [&](const auto& one) { return one.first.sessionID == event.sessionID; });
        ASSERT_EQ(found != handed.end(), each.handled);
        if (!each.handled) continue;
        // Handled from memory with the helper's own identity, by which its spooled copy is known.
        EXPECT_EQ(found->second.empty(), !each.diskTakes);
        if (each.identified) {
            EXPECT_EQ(found->first.eventID, event.eventID);
        }
    }
    server->stop();
    // Once per time the disk refused, not once per event.
    std::size_t refusals = 0;
    std::size_t recoveries = 0;
    for (const std::string& line : log.lines()) {
        refusals += line.find("Couldn't keep accepted events on disk") != std::string::npos;
        recoveries += line.find("Keeping accepted events on disk again") != std::string::npos;
    }
    EXPECT_EQ(refusals, 2u) << log.text();
    EXPECT_EQ(recoveries, 1u) << log.text();
}

TEST(EventKeeper, AFlushCoversTheFilesKeptSinceTheLastOneAndNoMore) {
    testing::TemporaryFolder root;
    const std::string kept = root / "accepted";
    // No flush of the keeper's own thread in the test's time: each round is the test's.
    EventKeeper keeper(kept, 3600);
    std::vector<std::string> names;
    for (int index = 0; index < 3; ++index) {
        HookEvent prompt = HookEvent::make("UserPromptSubmit", "s1", 100 + index);
        const auto name = keeper.keep(prompt);
        ASSERT_TRUE(name);
        names.push_back(*name);
    }
    // A file already moved or removed needs no flush and is no failure.
    fs::remove(fs::path(kept) / names[1]);
    const EventKeeper::Flush first = keeper.flushKept();
    EXPECT_EQ(first.files, names);
    EXPECT_EQ(first.failure, std::nullopt);

    HookEvent stop = HookEvent::make("Stop", "s1", 110);
    const auto stopName = keeper.keep(stop);
    ASSERT_TRUE(stopName);
    EXPECT_EQ(keeper.flushKept().files, std::vector<std::string>{*stopName});
    EXPECT_TRUE(keeper.flushKept().files.empty());

    // A folder gone since is a flush that failed.
    HookEvent late = HookEvent::make("Stop", "s2", 120);
    ASSERT_TRUE(keeper.keep(late));
    fs::remove_all(kept);
    EXPECT_TRUE(keeper.flushKept().failure.has_value());
}

}  // namespace
}  // namespace quorvel
