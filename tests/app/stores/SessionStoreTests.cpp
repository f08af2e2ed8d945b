/*
 * Tests that SessionStore loads and saves its file in a temporary folder. A load drops only the
 * entries that are out of range or malformed. A file too old for its sessions still gives back its
 * event identities and banners. Sessions come back bounded, most recently active first, and a save
 * leaves out the least recently active ones to stay under the byte limit. A repeated save failure
 * is logged once until a save works. Several tests write raw JSON straight to the store's file, so
 * a load meets input that a save would never produce.
 */
#include "app/stores/SessionStore.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/files/Files.hpp"
#include "platform/json/JsonCoding.hpp"
#include "tests/support/DesktopServiceLog.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

using testing::TemporaryFolder;

// Fixed reference instant, so each test's times are offsets from one clock; the loads pass it, or
// a shifted copy, as the current time.
const Instant now = Instant::fromUnixSeconds(1'750'000'000);

// The run starts 10 s before the last event: secondsAgo 60 puts lastEventAt 60 s and the run start
// 70 s before now. A larger secondsAgo means a less recently active session.
Session session(const std::string& id, std::int64_t number, double secondsAgo) {
    Session made;
    made.id = id;
    made.number = number;
    made.run = Run{now.adding(-secondsAgo - 10), "run " + id};
    made.state = SessionState::running(*made.run);
    made.lastEventAt = now.adding(-secondsAgo);
    return made;
}

// Keeps the sessions' order, so a test that ignores order sorts the result itself.
std::vector<std::string> idsOf(const std::vector<Session>& sessions) {
    std::vector<std::string> ids;
    for (const Session& each : sessions) ids.push_back(each.id);
    return ids;
}

class SessionStoreTests : public ::testing::Test {
protected:
    // A failed ASSERT here returns only from this helper, not from the calling test.
    void write(const json::Json& document) {
        ASSERT_TRUE(files::writeFileAtomically(folder / SessionStore::fileName, json::dump(document), 0600));
    }

    testing::DesktopServiceLog log;
    TemporaryFolder folder;
    // Members are built in declaration order, so the folder exists before the store is given its
    // path.
    SessionStore store{folder.path()};
};

TEST_F(SessionStoreTests, OutOfRangeOrDamagedPartsCostOnlyThemselves) {
    json::Json sessions = json::Json::array();
    sessions.push_back(session("good", 7, 60).encode());
    // Number zero, the largest int64 and an object with only an id must each be dropped alone,
    // leaving "good".
    sessions.push_back(session("zero", 0, 60).encode());
    sessions.push_back(session("huge", std::numeric_limits<std::int64_t>::max(), 60).encode());
    sessions.push_back(json::Json{{"id", "broken"}});
    // savedAt is 30 s old, well inside the 1800 s age the load allows, so staleness plays no part
    // here.
    write({{"savedAt", json::referenceDate(now.adding(-30))},
           {"nextNumber", std::numeric_limits<std::int64_t>::max()},
           {"sessions", sessions},
           {"handledEventIDs", {"6f1c2b0e-8d4a-4c1e-9b7f-2a5d3e4f6a7b", 42, "", std::string(65, 'x')}},
           {"needsYouBanners",
            {{"good", {{"server", ":1.42"}, {"number", 4294967295u}}},
             {"zero", {{"server", ":1.42"}, {"number", 0}}},
             {"wide", {{"server", ":1.42"}, {"number", 4294967296u}}},
             {"negative", {{"server", ":1.42"}, {"number", -3}}},
             {"fraction", {{"server", ":1.42"}, {"number", 1.5}}},
             {"nameless", {{"server", ""}, {"number", 3}}},
             {"long", {{"server", std::string(256, 'x')}, {"number", 3}}},
             {"flat", 3}}}});

    // As these tests use it, the second argument is the age in seconds past which sessions are
    // dropped and the third bounds how many sessions come back.
    const auto loaded = store.load(now, 1800, 10'000);
    ASSERT_TRUE(loaded);
    // The file's largest-int64 nextNumber is not kept; the load gives 1.
    EXPECT_EQ(loaded->nextNumber, 1);
    EXPECT_EQ(idsOf(loaded->sessions), std::vector<std::string>{"good"});
    // Of the ids, the number 42, the empty string and the 65-character string are dropped; only
    // the UUID-shaped one stays.
    EXPECT_EQ(loaded->handledEventIDs, std::vector<std::string>{"6f1c2b0e-8d4a-4c1e-9b7f-2a5d3e4f6a7b"});
    // Only 4294967295 (2^32 - 1) survives. Zero, 2^32, a negative, a fraction, an empty or
    // 256-character server and a bare number are each refused.
    EXPECT_EQ(loaded->needsYouBanners, (SessionStore::NeedsYouBanners{{"good", {":1.42", 4294967295u}}}));
}

TEST_F(SessionStoreTests, IdentitiesComeBackEvenFromAStaleFileAndAnOlderFileHasNone) {
    StateMachine machine;
    machine.adopt({session("s1", 1, 60)});
    RecentEventIDs handled;
    for (const char* id : {"first", "second"}) handled.insert(id);
    const SessionStore::NeedsYouBanners banners{{"s1", {":1.42", 7}}};
    ASSERT_TRUE(store.save(machine, handled, now, banners));

    // 60 s after saving is inside the 1800 s age, so everything comes back.
    const auto fresh = store.load(now.adding(60), 1800, 10'000);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(idsOf(fresh->sessions), std::vector<std::string>{"s1"});
    EXPECT_EQ(fresh->handledEventIDs, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(fresh->needsYouBanners, banners);

    // Too old for its sessions, not for its identities: their spool files may still wait.
    const auto stale = store.load(now.adding(7200), 1800, 10'000);
    // At 7200 s the file is past the 1800 s age, yet the load still succeeds.
    ASSERT_TRUE(stale);
    EXPECT_TRUE(stale->sessions.empty());
    // With no sessions kept, numbering starts again at 1.
    EXPECT_EQ(stale->nextNumber, 1);
    EXPECT_EQ(stale->handledEventIDs, (std::vector<std::string>{"first", "second"}));
    // Its banners too: their sessions are gone, so they are taken back.
    EXPECT_EQ(stale->needsYouBanners, banners);

    // A file without the handledEventIDs and needsYouBanners keys still loads, with both empty.
    write({{"savedAt", json::referenceDate(now)}, {"nextNumber", 2}, {"sessions", json::Json::array()}});
    const auto older = store.load(now, 1800, 10'000);
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->handledEventIDs.empty());
    EXPECT_TRUE(older->needsYouBanners.empty());
}

TEST_F(SessionStoreTests, ACrowdedFileGivesBackTheMostRecentlyActiveUpToTheBound) {
    json::Json sessions = json::Json::array();
    for (int index = 0; index < 6; ++index) {
        // secondsAgo runs 600, 540, … 300, so s5 is the most recently active and s4 the next.
        sessions.push_back(session("s" + std::to_string(index), index + 1, 600 - index * 60).encode());
    }
    write({{"savedAt", json::referenceDate(now)}, {"nextNumber", 7}, {"sessions", sessions}});
    // A bound of 2 keeps s4 and s5; the test sorts because the order is not asserted. nextNumber 7
    // stays.
    const auto loaded = store.load(now, 1800, 2);
    ASSERT_TRUE(loaded);
    std::vector<std::string> ids = idsOf(loaded->sessions);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"s4", "s5"}));
    EXPECT_EQ(loaded->nextNumber, 7);
}

TEST_F(SessionStoreTests, WhatIsSavedAlwaysReadsBackTheLeastRecentlyActiveLeftOutFirst) {
    // Sessions whose folders are as long as anything handed to the app can make them: ten of
    // them would not fit in what a load reads, seven do.
    std::vector<Session> sessions;
    for (int index = 0; index < 10; ++index) {
        Session made = session("s" + std::to_string(index), index + 1, 600 - index * 60);
        // 4 MiB each, so ten sessions hold about 40 MiB of folder text.
        made.cwd = std::string(4 * 1024 * 1024, static_cast<char>('a' + index));
        sessions.push_back(std::move(made));
    }
    StateMachine machine;
    machine.adopt(sessions);
    ASSERT_TRUE(store.save(machine, RecentEventIDs(), now));

    // The saved file must itself stay within maxFileBytes, not just read back within it.
    EXPECT_LE(files::readFile(folder / SessionStore::fileName)->size(), SessionStore::maxFileBytes);
    const auto loaded = store.load(now, 1800, 10'000);
    ASSERT_TRUE(loaded);
    std::vector<std::string> ids = idsOf(loaded->sessions);
    std::sort(ids.begin(), ids.end());
    // The three least recently active, s0 to s2, are the ones left out.
    EXPECT_EQ(ids, (std::vector<std::string>{"s3", "s4", "s5", "s6", "s7", "s8", "s9"}));
    // Leaving sessions out writes exactly one line under "Sessions".
    EXPECT_EQ(log.lines("Sessions").size(), 1u);
}

TEST_F(SessionStoreTests, AFailureTriedAgainIsLoggedOnceUntilASaveWorks) {
    // Through a folder that is a link a save never writes, however often it is tried.
    TemporaryFolder elsewhere;
    const std::string linked = folder / "linked";
    const auto link = [&] { return ::symlink(elsewhere.path().c_str(), linked.c_str()) == 0; };
    ASSERT_TRUE(link());
    SessionStore throughLink(linked);
    StateMachine machine;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each retry is 5 s later; five failures still make one log line.
        EXPECT_FALSE(throughLink.save(machine, RecentEventIDs(), now.adding(attempt * 5)));
    }
    EXPECT_EQ(log.lines("Sessions").size(), 1u);

    ASSERT_EQ(::unlink(linked.c_str()), 0);
    // With the link gone the same store saves again, which resets the failure logging.
    EXPECT_TRUE(throughLink.save(machine, RecentEventIDs(), now.adding(30)));
    // After a save that worked, the same failure is news again.
    std::filesystem::remove_all(linked);
    // remove_all clears whatever the successful save left at that path, so the link can be made
    // again.
    ASSERT_TRUE(link());
    EXPECT_FALSE(throughLink.save(machine, RecentEventIDs(), now.adding(35)));
    // The failure after a success is logged again, for two lines in all.
    EXPECT_EQ(log.lines("Sessions").size(), 2u);
}

}  // namespace
}  // namespace quorvel
