// A key import never stores a key that can't send, and never waits on what isn't a key file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/delivery/APNsKeyStore.hpp"
#include "tests/app/model/AppModelTestbed.hpp"
#include "tests/support/P256KeyFile.hpp"

namespace quorvel {
namespace {

using testing::AppModelTestbed;
using testing::settle;

bool keyStored(AppModelTestbed& bed) {
    auto loaded = APNsKeyStore::load(bed.keychain->items());
    // Both the load and the value it returns must be true for a key to count as stored.
    return loaded && *loaded;
}

TEST(AppModelKeyImportTests, AnEmptyTeamIDIsRefusedBeforeAnythingIsStored) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    const std::string file = bed.home / "AuthKey_ABC123.p8";
    ASSERT_TRUE(files::writeFileAtomically(file, testing::makeP256Pem()));
    bed.recorded.chosenFile = file;
    // An empty or whitespace-only team ID gets one alert and stores nothing.
    for (const char* team : {"", " \t "}) {
        bed.recorded.errorAlerts.clear();
        model.phone().importAPNsKey("ABC123", team);
        settle();
        EXPECT_EQ(bed.recorded.errorAlerts.size(), 1u) << '"' << team << '"';
        EXPECT_FALSE(keyStored(bed));
        EXPECT_FALSE(model.phone().apnsKeyID());
    }
    // The team ID is checked before the file is chosen, so no open panel is shown.
    EXPECT_TRUE(bed.recorded.openPanels.empty()) << "no file is asked for";
}

TEST(AppModelKeyImportTests, OnlyASmallRegularFileIsRead) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    // Storing the OLD key first lets each refused import prove that it left the earlier key in
    // place.
    ASSERT_TRUE(APNsKeyStore::save(bed.keychain->items(), {"OLD", "TEAM", testing::makeP256Pem()}));
    model.phone().refreshKeys();
    settle();

    const std::string fifo = bed.home / "AuthKey_FIFO.p8";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = bed.home / "AuthKey_BIG.p8";
    // One byte over the 64 KiB limit.
    ASSERT_TRUE(files::writeFileAtomically(large, std::string(64 * 1024 + 1, 'k')));
    const std::string folder = bed.home / "AuthKey_DIR.p8";
    ASSERT_TRUE(files::createDirectories(folder));
    // Opening a FIFO for reading would wait for a writer forever; the import must not.
    for (const std::string& path : {fifo, large, folder, std::string("/dev/zero")}) {
        bed.recorded.errorAlerts.clear();
        bed.recorded.chosenFile = path;
        // An empty key ID leaves the ID to be taken from the file name, as the link test below
        // shows with LINKED1.
        model.phone().importAPNsKey("", "TEAM");
        settle();
        EXPECT_EQ(bed.recorded.errorAlerts.size(), 1u) << path;
        EXPECT_EQ(model.phone().apnsKeyID(), std::optional<std::string>("OLD")) << path;
    }
    bed.recorded.errorAlerts.clear();
    // The FIFO and the large file are imported again to check the exact wording of their alerts.
    for (const std::string& path : {fifo, large}) {
        bed.recorded.chosenFile = path;
        model.phone().importAPNsKey("", "TEAM");
        settle();
    }
    EXPECT_EQ(bed.recorded.errorAlerts, (std::vector<std::string>{"Not a key file (not a regular file): " + fifo,
                                                                  "Too large for a key file (over 64 KiB): " + large}));

    // A key file of exactly the limit is still read (and refused only for not being a key).
    const std::string limit = bed.home / "AuthKey_LIMIT.p8";
    ASSERT_TRUE(files::writeFileAtomically(limit, std::string(64 * 1024, 'k')));
    bed.recorded.errorAlerts.clear();
    bed.recorded.chosenFile = limit;
    model.phone().importAPNsKey("", "TEAM");
    settle();
    ASSERT_EQ(bed.recorded.errorAlerts.size(), 1u);
    // The single alert must not mention the size, so exactly 64 KiB passes the size check and
    // fails only as a key.
    EXPECT_EQ(bed.recorded.errorAlerts[0].find("64 KiB"), std::string::npos) << bed.recorded.errorAlerts[0];
}

TEST(AppModelKeyImportTests, AKeyFilePickedThroughALinkIsReadButALinkToAFIFOIsNot) {
    AppModelTestbed bed;
    AppModel& model = bed.make();
    const std::string real = bed.home / "keys/real.p8";
    ASSERT_TRUE(files::createDirectories(bed.home / "keys"));
    ASSERT_TRUE(files::writeFileAtomically(real, testing::makeP256Pem()));
    const std::string linked = bed.home / "AuthKey_LINKED1.p8";
    ASSERT_EQ(::symlink(real.c_str(), linked.c_str()), 0);
    bed.recorded.chosenFile = linked;
    model.phone().importAPNsKey("", "TEAM");
    settle();
    EXPECT_TRUE(bed.recorded.errorAlerts.empty());
    // The key ID comes from the link's own name, AuthKey_LINKED1.p8, not from real.p8.
    EXPECT_EQ(model.phone().apnsKeyID(), std::optional<std::string>("LINKED1"));

    const std::string fifo = bed.home / "keys/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string piped = bed.home / "AuthKey_PIPED.p8";
    ASSERT_EQ(::symlink(fifo.c_str(), piped.c_str()), 0);
    bed.recorded.chosenFile = piped;
    model.phone().importAPNsKey("", "TEAM");
    settle();
    // The alert names the link the user picked, though the check is made on the FIFO it points to.
    EXPECT_EQ(bed.recorded.errorAlerts, std::vector<std::string>{"Not a key file (not a regular file): " + piped});
    // The refused link leaves the key stored from the first import.
    EXPECT_EQ(model.phone().apnsKeyID(), std::optional<std::string>("LINKED1"));
}

}  // namespace
}  // namespace quorvel
