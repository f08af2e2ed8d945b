/*
 * Exercises FinishedStore, which keeps a list of FinishedRun rows as a JSON array in finished.json
 * inside the folder it is given, through real load and save calls. Load reads finished.json,
 * falling back to the legacy setlist.json only when the current file is absent. A damaged current
 * file loads as empty, or without its bad rows, and logs one line; it stays in place until the
 * next save, which moves it to a numbered finished.json.bad-N and keeps only the newest few such
 * copies. The legacy file is never moved or rewritten. Saves drop the oldest rows to fit
 * maxFileBytes, refuse linked folders and odd files, and log their failures.
 */
#include "app/stores/FinishedStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/files/Files.hpp"
#include "tests/support/DesktopServiceLog.hpp"
#include "tests/support/OddFiles.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

using testing::DesktopServiceLog;
using testing::TemporaryFolder;

// Only the title and finishedAt vary between rows. Callers pass larger finishedAt values first, so
// each list here runs newest to oldest.
FinishedRun run(std::string title, double finishedAt) {
    FinishedRun made;
    made.title = std::move(title);
    made.duration = 42;
    made.project = "site";
    made.sessionID = "s1";
    made.finishedAt = Instant::fromReferenceSeconds(finishedAt);
    return made;
}

// The exact bytes a save is expected to write: each row's encode() in order, inside one array.
// Used both to plant files and to compare them.
std::string encoded(const std::vector<FinishedRun>& runs) {
    json::Json array = json::Json::array();
    for (const FinishedRun& each : runs) array.push_back(each.encode());
    return json::dump(array);
}

void write(const std::string& path, const std::string& bytes) { ASSERT_TRUE(files::writeFileAtomically(path, bytes)); }

class FinishedStoreTests : public ::testing::Test {
protected:
    TemporaryFolder home;
    // The store is pointed at this folder under the temporary home; the store's log lines are read
    // back from log under "Finished".
    std::string folder = home / "Library/Application Support/Quorvel";
    DesktopServiceLog log;

    void SetUp() override { ASSERT_TRUE(files::createDirectories(folder)); }
    std::string file(const char* name) const { return files::joinPath(folder, name); }
};

// A missing file is the ordinary first-run case, not an error, so nothing is logged.
TEST_F(FinishedStoreTests, NoFileGivesAnEmptyListWithoutALogLine) {
    FinishedStore store(folder);
    EXPECT_TRUE(store.load().empty());
    EXPECT_TRUE(log.lines("Finished").empty());
}

TEST_F(FinishedStoreTests, SavedRunsLoadBackInOrder) {
    const std::vector<FinishedRun> runs{run("newest", 300), run("older", 200), run("oldest", 100)};
    FinishedStore(folder).save(runs);
    EXPECT_EQ(FinishedStore(folder).load(), runs);
    // The file holds exactly the encoded array, with no wrapper or extra fields.
    EXPECT_EQ(*files::readFile(file("finished.json")), encoded(runs));
}

TEST_F(FinishedStoreTests, LegacyFileIsReadWhenThereIsNoCurrentOneAndLeftInPlace) {
    const std::vector<FinishedRun> legacy{run("from the old name", 100)};
    write(file("setlist.json"), encoded(legacy));

    FinishedStore store(folder);
    std::vector<FinishedRun> runs = store.load();
    EXPECT_EQ(runs, legacy);
    runs.insert(runs.begin(), run("new", 200));
    store.save(runs);

    EXPECT_EQ(FinishedStore(folder).load(), runs);
    // The save went to finished.json, and the legacy file keeps its old bytes; a later load
    // prefers finished.json over setlist.json.
    EXPECT_EQ(*files::readFile(file("setlist.json")), encoded(legacy));
}

TEST_F(FinishedStoreTests, BadCurrentFileGivesEmptyListEvenBesideAValidLegacyOne) {
    write(file("finished.json"), "{not json");
    write(file("setlist.json"), encoded({run("legacy", 1)}));

    EXPECT_TRUE(FinishedStore(folder).load().empty());
    const auto lines = log.lines("Finished");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("error Couldn't read the finished list: ", 0), 0u) << lines[0];
}

// An existing finished.json.bad is never overwritten; the damaged file gets the numbered name
// bad-1 instead.
TEST_F(FinishedStoreTests, BadCurrentFileIsMovedAsideBeforeTheFirstSaveNeverOverAnOlderOne) {
    write(file("finished.json.bad"), "an older bad file");
    const std::string damaged = R"([{"chip":"claude","title":"cut off")";
    write(file("finished.json"), damaged);

    FinishedStore store(folder);
    ASSERT_TRUE(store.load().empty());
    // Loading alone moves nothing: the file stays where it was until something is saved.
    EXPECT_EQ(*files::readFile(file("finished.json")), damaged);

    const std::vector<FinishedRun> runs{run("after the damage", 10)};
    store.save(runs);
    EXPECT_EQ(*files::readFile(file("finished.json.bad-1")), damaged);
    EXPECT_EQ(*files::readFile(file("finished.json.bad")), "an older bad file");
    EXPECT_EQ(FinishedStore(folder).load(), runs);

    // Only once: the second save keeps the set-aside copy as it is.
    store.save({run("later", 20)});
    EXPECT_EQ(*files::readFile(file("finished.json.bad-1")), damaged);
    EXPECT_FALSE(std::filesystem::exists(file("finished.json.bad-2")));
}

// Each round plants fresh damage and uses a new store, and its copy is named after the round
// number. After five rounds bad-1 and bad-2 are gone while bad-3 remains, and each of the five
// moves logged one line.
TEST_F(FinishedStoreTests, EachDamagedFileInTurnGetsItsOwnNameAndOnlyTheNewestFewAreKept) {
    for (int damage = 1; damage <= 5; ++damage) {
        const std::string damaged = "damage " + std::to_string(damage);
        write(file("finished.json"), damaged);
        FinishedStore store(folder);
        ASSERT_TRUE(store.load().empty());
        ASSERT_TRUE(store.save({run("after", damage)}));
        EXPECT_EQ(*files::readFile(file(("finished.json.bad-" + std::to_string(damage)).c_str())), damaged);
    }
    EXPECT_FALSE(std::filesystem::exists(file("finished.json.bad-1")));
    EXPECT_FALSE(std::filesystem::exists(file("finished.json.bad-2")));
    EXPECT_TRUE(std::filesystem::exists(file("finished.json.bad-3")));
    const auto lines = log.lines("Finished");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Moved the damaged finished list aside to ") != std::string::npos;
                            }),
              5);
}

// Row 17's duration as a string makes only that row fail, so 49 of the 50 rows load and one line
// reports 1 of 50. The file still counts as damaged, so the first save moves it to bad-1 before
// writing the 49 rows.
TEST_F(FinishedStoreTests, OneBadRowCostsThatRowOnlyAndTheFileIsKeptAside) {
    std::vector<FinishedRun> runs;
    for (int index = 0; index < 50; ++index) runs.push_back(run("run " + std::to_string(index), 1000 - index));
    json::Json document = json::parse(encoded(runs));
    document[17]["duration"] = "forty-two";
    const std::string damaged = json::dump(document);
    write(file("finished.json"), damaged);

    FinishedStore store(folder);
    std::vector<FinishedRun> loaded = store.load();
    std::vector<FinishedRun> expected = runs;
    expected.erase(expected.begin() + 17);
    EXPECT_EQ(loaded, expected);
    const auto lines = log.lines("Finished");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("error Couldn't read 1 of 50 rows of the finished list; kept the others: ", 0), 0u)
        << lines[0];

    ASSERT_TRUE(store.save(loaded));
    EXPECT_EQ(*files::readFile(file("finished.json.bad-1")), damaged);
    EXPECT_EQ(FinishedStore(folder).load(), expected);
}

// The legacy file is left as it is even when unreadable: no bad copy under either name, and the
// save writes only finished.json.
TEST_F(FinishedStoreTests, ABadLegacyFileIsNeverMoved) {
    write(file("setlist.json"), "garbage");
    FinishedStore store(folder);
    ASSERT_TRUE(store.load().empty());
    store.save({run("new", 1)});
    EXPECT_EQ(*files::readFile(file("setlist.json")), "garbage");
    EXPECT_FALSE(std::filesystem::exists(file("finished.json.bad-1")));
    EXPECT_FALSE(std::filesystem::exists(file("setlist.json.bad-1")));
}

// Save creates any missing parent folders; here none of the nested path exists beforehand.
TEST_F(FinishedStoreTests, SavingIntoAMissingFolderCreatesIt) {
    const std::string nested = home / "fresh/Library/Application Support/Quorvel";
    FinishedStore(nested).save({run("first", 1)});
    EXPECT_EQ(FinishedStore(nested).load().size(), 1u);
}

// The row itself would decode, but holding maxFileValues extra objects pushes the file's total
// number of JSON values past the limit. The whole file is then unreadable and is moved aside by
// the first save.
TEST_F(FinishedStoreTests, AFileOfManyValuesIsUnreadableAtOnceAndKeptAside) {
    // A valid run with an extra key holding far more values than any list of ours.
    json::Json row = run("kept", 1).encode();
    row["extra"] = json::Json::array();
    for (std::size_t index = 0; index < FinishedStore::maxFileValues; ++index)
        row["extra"].push_back(json::Json::object());
    write(file("finished.json"), json::dump(json::Json::array({row})));
    FinishedStore store(folder);
    EXPECT_TRUE(store.load().empty());
    EXPECT_TRUE(store.save({run("new", 2)}));
    EXPECT_TRUE(std::filesystem::exists(file("finished.json.bad-1")));
    EXPECT_EQ(FinishedStore(folder).load().size(), 1u);
}

// Three 3 MiB titles with times 300, 299 and 298. The file must stay within maxFileBytes, so the
// save keeps the two newest rows and drops the last one. It logs one line and creates no bad copy,
// since nothing damaged was loaded.
TEST_F(FinishedStoreTests, WhatIsSavedAlwaysReadsBackTheOldestRowsLeftOutFirst) {
    // Rows as large as a list read back near its limit can make: three of them don't fit.
    std::vector<FinishedRun> runs;
    for (int index = 0; index < 3; ++index) {
        runs.push_back(run(std::string(3 * 1024 * 1024, static_cast<char>('c' - index)), 300 - index));
    }
    FinishedStore(folder).save(runs);
    EXPECT_LE(files::readFile(file("finished.json"))->size(), FinishedStore::maxFileBytes);
    EXPECT_EQ(FinishedStore(folder).load(), std::vector<FinishedRun>(runs.begin(), runs.begin() + 2));
    EXPECT_EQ(log.lines("Finished").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file("finished.json.bad-1")));
}

// The folder is replaced by a link to elsewhere: the save reports failure, writes nothing through
// the link and logs why.
TEST_F(FinishedStoreTests, NothingIsSavedThroughALinkedFolder) {
    const std::string elsewhere = home / "elsewhere";
    ASSERT_TRUE(files::createDirectories(elsewhere));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory_symlink(elsewhere, folder);
    EXPECT_FALSE(FinishedStore(folder).save({run("x", 1)}));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    ASSERT_FALSE(log.lines("Finished").empty());
}

TEST_F(FinishedStoreTests, ASaveThatCannotWriteIsLogged) {
    // A folder where the file should be: the rename over it fails.
    ASSERT_TRUE(files::createDirectories(file("finished.json")));
    EXPECT_FALSE(FinishedStore(folder).save({run("x", 1)}));
    const auto lines = log.lines("Finished");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("error Couldn't save the finished list: ", 0), 0u) << lines.back();
}

// Runs once for each kind in allOddFiles, each planted at finished.json; for the link kind, the
// link's target at elsewhere holds a valid list.
class FinishedStoreOddFiles : public FinishedStoreTests, public ::testing::WithParamInterface<testing::OddFile> {};

TEST_P(FinishedStoreOddFiles, AreUnreadableAtOnceAndKeptAsideByTheFirstSave) {
    const std::string elsewhere = home / "project-runs.json";
    const std::string saved = encoded({run("behind a link", 1)});
    ASSERT_TRUE(testing::plantOddFile(GetParam(), file("finished.json"), elsewhere, saved));

    FinishedStore store(folder);
    EXPECT_TRUE(store.load().empty());
    const auto lines = log.lines("Finished");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("error Couldn't read the finished list: ", 0), 0u) << lines[0];

    const std::vector<FinishedRun> runs{run("fresh", 2)};
    store.save(runs);
    // A new store reads the fresh runs, so the save replaced the odd file itself instead of
    // writing through it.
    EXPECT_EQ(FinishedStore(folder).load(), runs);
    // What a link pointed to is not ours: it is never written.
    if (GetParam() == testing::OddFile::linkToRegularFile) {
        EXPECT_EQ(*files::readFile(elsewhere), saved);
    }
}

// Test names come from nameOf, one for each kind.
INSTANTIATE_TEST_SUITE_P(EachKind, FinishedStoreOddFiles, ::testing::ValuesIn(testing::allOddFiles()),
                         [](const auto& info) { return std::string(testing::nameOf(info.param)); });

// A fifo at the legacy name must not be waited on: load returns an empty list at once and logs one
// line.
TEST_F(FinishedStoreTests, AnOddLegacyFileIsUnreadableToo) {
    ASSERT_TRUE(testing::plantOddFile(testing::OddFile::fifo, file("setlist.json")));
    EXPECT_TRUE(FinishedStore(folder).load().empty());
    EXPECT_EQ(log.lines("Finished").size(), 1u);
}

}  // namespace
}  // namespace quorvel
