/*
 * Covers the endpoint file, which names a local port and a token: making tokens, writing the file
 * with private permissions, reading it back and refusing it. EndpointFile gives each test a
 * temporary home folder, and fileWith writes raw contents there so read can be fed hand-made JSON.
 * Reading tells file errors, which carry an errno code, apart from malformed contents. readStored
 * also reports the file's permission bits and whether only the owner can reach it. The
 * parameterised suite at the end plants each kind of odd file system entry where the file should
 * be.
 */
#include "kit/engine/Endpoint.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <gtest/gtest.h>

#include "kit/engine/QuorvelPaths.hpp"
#include "platform/files/Files.hpp"
#include "platform/json/JsonCoding.hpp"
#include "tests/support/FileMode.hpp"
#include "tests/support/OddFiles.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

using testing::modeOf;

class EndpointFile : public ::testing::Test {
protected:
    // Writes the contents atomically to endpoint.json directly in the temporary home, replacing
    // any earlier file, and returns the path.
    std::string fileWith(const std::string& contents) {
        const std::string path = home_ + "/endpoint.json";
        EXPECT_TRUE(files::writeFileAtomically(path, contents));
        return path;
    }
    testing::TemporaryFolder folder_;
    // This must come after folder_ because members are built in declaration order; swapping the
    // two lines would read a folder not yet built.
    const std::string home_ = folder_.path();
};

// A hand-written token of exactly 43 characters drawn from letters, digits, '-' and '_', the shape
// read accepts.
const std::string goodToken = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123-_9";

TEST_F(EndpointFile, TokensAre43UrlSafeCharactersAndDiffer) {
    const auto first = Endpoint::makeToken();
    const auto second = Endpoint::makeToken();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 43u);
    // No standard base64 symbols or padding may appear, since the token must be URL-safe.
    EXPECT_EQ(first->find_first_of("+/="), std::string::npos);
    EXPECT_TRUE(Endpoint::isWellFormedToken(*first));
    EXPECT_NE(*first, *second);
    EXPECT_EQ(goodToken.size(), 43u);
}

TEST_F(EndpointFile, WriteCreatesPrivateFolderAndFileAndRoundTrips) {
    // A zero umask makes the modes checked below come from the write itself, not from the test
    // runner's mask; the mask is restored before any assertion can return early.
    const mode_t previous = ::umask(0);
    const QuorvelPaths paths(home_);
    const Endpoint endpoint{49152, *Endpoint::makeToken()};
    const auto written = endpoint.write(paths.endpoint());
    ::umask(previous);
    ASSERT_TRUE(written) << written.error().message;
    // Missing folders on the way are created owner-only, including Library/Application Support
    // under the home.
    EXPECT_EQ(modeOf(paths.appSupport()), 0700u);
    EXPECT_EQ(modeOf(home_ + "/Library/Application Support"), 0700u);
    EXPECT_EQ(modeOf(paths.endpoint()), 0600u);
    EXPECT_EQ(*files::readFile(paths.endpoint()), R"({"port":49152,"token":")" + endpoint.token + "\"}");
    EXPECT_EQ(*Endpoint::read(paths.endpoint()), endpoint);

    const Endpoint replacement{8080, goodToken};
    ASSERT_TRUE(replacement.write(paths.endpoint()));
    EXPECT_EQ(*Endpoint::read(paths.endpoint()), replacement);
    // After the file is replaced, only endpoint.json remains, so a successful atomic write leaves
    // no temporary file behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(paths.appSupport()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"endpoint.json"});
}

TEST_F(EndpointFile, ExistingFolderIsKeptAsItIs) {
    const QuorvelPaths paths(home_);
    ASSERT_TRUE(files::createDirectories(paths.appSupport(), 0755));
    ASSERT_TRUE((Endpoint{1, goodToken}.write(paths.endpoint())));
    // write does not tighten the mode of a folder that already exists.
    EXPECT_EQ(modeOf(paths.appSupport()), 0755u);
}

TEST_F(EndpointFile, WriteOverAFolderFailsAndLeavesNoTemporary) {
    const std::string target = home_ + "/endpoint.json";
    // A non-empty folder with the target's name makes the final replace step fail.
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_TRUE(files::writeFileAtomically(target + "/x", "x"));
    const auto written = Endpoint{1, goodToken}.write(target);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, EndpointError::Kind::file);
    // File errors carry the errno of the failing call; a zero code would mean the cause was lost.
    EXPECT_NE(written.error().code, 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home_)) names.push_back(entry.path().filename());
    // Only the blocking folder remains, so the temporary written first is removed on failure too.
    EXPECT_EQ(names, std::vector<std::string>{"endpoint.json"});
}

TEST_F(EndpointFile, ReadsEitherOrderAndIgnoresUnknownKeys) {
    // Port 0 is accepted, so the valid range is 0 to 65535 inclusive. Key order, extra keys and
    // whitespace do not matter.
    EXPECT_EQ(*Endpoint::read(fileWith(R"({"token":")" + goodToken + R"(","port":0})")), (Endpoint{0, goodToken}));
    EXPECT_EQ(*Endpoint::read(fileWith(R"({"port":65535,"token":")" + goodToken + R"(","pid":12,"v":[1]})")),
              (Endpoint{65535, goodToken}));
    EXPECT_EQ(*Endpoint::read(fileWith(" {\n \"port\" : 7 , \"token\" : \"" + goodToken + "\" }\n")),
              (Endpoint{7, goodToken}));
}

TEST_F(EndpointFile, RefusesMalformedFiles) {
    const std::string token = "\"" + goodToken + "\"";
    // Each case breaks one rule: a port out of range, negative, a string, fractional, null or
    // missing; a token missing, null or not a string; not an object; empty; truncated JSON. Every
    // one reports kind malformed with a message.
    const std::string cases[] = {
        R"({"port":70000,"token":)" + token + "}",
        R"({"port":-1,"token":)" + token + "}",
        R"({"port":"8080","token":)" + token + "}",
        R"({"port":80.5,"token":)" + token + "}",
        R"({"port":null,"token":)" + token + "}",
        R"({"token":)" + token + "}",
        R"({"port":8080})",
        R"({"port":8080,"token":null})",
        R"({"port":8080,"token":42})",
        "[8080]",
        "",
        R"({"port":8080,"token":)" + token,
    };
    for (const std::string& contents : cases) {
        SCOPED_TRACE(contents);
        const auto read = Endpoint::read(fileWith(contents));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, EndpointError::Kind::malformed);
        EXPECT_FALSE(read.error().message.empty());
    }
}

// A token every request would fail on must not be reused: the app makes a new one instead.
TEST_F(EndpointFile, RefusesTokensNotOf43UrlSafeCharacters) {
    // The cases are a length off by one either way, whitespace, a line break, '=', '+' or '/' in
    // the last place, and a leading space, which is not trimmed. Each makes the same read fail.
    const std::string tokens[] = {
        "",
        "   ",
        goodToken.substr(0, 42),
        goodToken + "A",
        goodToken.substr(0, 42) + " ",
        goodToken.substr(0, 42) + "\n",
        goodToken.substr(0, 42) + "=",
        goodToken.substr(0, 42) + "+",
        goodToken.substr(0, 42) + "/",
        " " + goodToken.substr(1),
    };
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        // The file is built as a JSON object so each token is escaped properly and only the token
        // can be at fault.
        json::Json object = json::Json::object();
        object["port"] = 8080;
        object["token"] = token;
        EXPECT_FALSE(Endpoint::read(fileWith(json::dump(object))));
    }
}

TEST_F(EndpointFile, MissingFileIsAFileError) {
    // A missing file is a file error carrying ENOENT, not a malformed one.
    const auto read = Endpoint::read(home_ + "/none.json");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, EndpointError::Kind::file);
    EXPECT_EQ(read.error().code, ENOENT);
}

TEST_F(EndpointFile, TellsWhetherTheFileKeptTheTokenPrivate) {
    const std::string path = fileWith(R"({"port":5000,"token":")" + goodToken + R"("})");
    auto stored = Endpoint::readStored(path);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isPrivate);
    EXPECT_EQ(stored->permissions, 0600u);
    EXPECT_EQ(stored->endpoint, (Endpoint{5000, goodToken}));

    // Any permission bit for group or others, read or write, makes the copy not private.
    for (mode_t open : {0644, 0660, 0602}) {
        ASSERT_EQ(::chmod(path.c_str(), open), 0);
        stored = Endpoint::readStored(path);
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->isPrivate) << std::oct << open;
    }
    // Owner read-only still counts as private: only bits outside the owner's matter, and
    // permissions reports the mode as found.
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    stored = Endpoint::readStored(path);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isPrivate);
    EXPECT_EQ(stored->permissions, 0400u);
}

TEST_F(EndpointFile, IsOnlyFollowedWhenNoOneElseCouldHaveWrittenIt) {
    const std::string path = fileWith(R"({"port":5000,"token":")" + goodToken + R"("})");
    // Readable by others, the token is spent, but the port still leads to this user's app.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(Endpoint::read(path));
    // Write access for group or others is refused with EACCES and a message naming the path.
    // readStored still returns the contents so the app can replace the file.
    for (mode_t open : {0620, 0602, 0666}) {
        ASSERT_EQ(::chmod(path.c_str(), open), 0);
        const auto read = Endpoint::read(path);
        ASSERT_FALSE(read) << std::oct << open;
        EXPECT_EQ(read.error().code, EACCES);
        EXPECT_NE(read.error().message.find(path), std::string::npos);
        EXPECT_TRUE(Endpoint::readStored(path)) << "the app still reads it, to replace it";
    }
    // Only root can hand the file to another owner; a file owned by someone else is refused even
    // at 0600.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(Endpoint::read(path));
    }
}

// Parameterised over every odd file kind that allOddFiles lists.
class OddEndpointFile : public ::testing::TestWithParam<testing::OddFile> {};

TEST_P(OddEndpointFile, IsUnreadableAtOnce) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "endpoint.json";
    // The second path goes to plantOddFile for kinds that need another location. The planted
    // contents would be valid if read normally.
    ASSERT_TRUE(testing::plantOddFile(GetParam(), path, folder / "elsewhere.json",
                                      R"({"port":5000,"token":")" + goodToken + R"("})"));
    const auto read = Endpoint::read(path);
    ASSERT_FALSE(read);
    // Whatever the kind, the read fails as a file error instead of parsing the contents.
    EXPECT_EQ(read.error().kind, EndpointError::Kind::file);
}

// Each instance is named by nameOf, so a failure shows which kind broke.
INSTANTIATE_TEST_SUITE_P(EachKind, OddEndpointFile, ::testing::ValuesIn(testing::allOddFiles()),
                         [](const auto& info) { return std::string(testing::nameOf(info.param)); });

}  // namespace
}  // namespace quorvel
