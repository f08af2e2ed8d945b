/*
 * Checks the base64 encoders and decoders against the standard's test vectors, the difference
 * between the standard and URL-safe alphabets, and rejection of malformed input. It also checks
 * that the secure random source returns exactly the number of bytes asked for and that
 * makeUuidString gives upper-case version-4 UUIDs.
 */
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "platform/SecureRandom.hpp"
#include "platform/text/Base64.hpp"

namespace quorvel {
namespace {

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(base64::encode(plain), encoded);
        EXPECT_EQ(base64::decode(encoded), plain);
        // The URL-safe form is the standard encoding with every '=' removed, since these vectors
        // use only letters and digits.
        std::string unpadded = encoded;
        std::erase(unpadded, '=');
        EXPECT_EQ(base64::encodeUrlUnpadded(plain), unpadded);
        EXPECT_EQ(base64::decodeUrl(unpadded), plain);
        // decodeUrl also accepts full padding.
        EXPECT_EQ(base64::decodeUrl(encoded), plain);
    }
}

TEST(Base64, AlphabetsDiffer) {
    // Bytes whose standard encoding uses both '+' and '/', so the two alphabets give different
    // text.
    const std::string bytes("\xFB\xFF\xBF", 3);
    EXPECT_EQ(base64::encode(bytes), "+/+/");
    EXPECT_EQ(base64::encodeUrlUnpadded(bytes), "-_-_");
    EXPECT_EQ(base64::decode("+/+/"), bytes);
    EXPECT_EQ(base64::decodeUrl("-_-_"), bytes);
    // Each decoder rejects the other alphabet's characters rather than mapping them.
    EXPECT_EQ(base64::decode("-_-_"), std::nullopt);
    EXPECT_EQ(base64::decodeUrl("+/+/"), std::nullopt);
}

TEST(Base64, RefusesMalformedText) {
    // Each entry has a fault: a missing or extra '=', a character outside the alphabet, a space, a
    // lone character, leading padding, or data after padding.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!", "Zm 9v", "Z", "=Zg=", "Zg==Zg=="}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(base64::decode(bad), std::nullopt);
    }
    EXPECT_EQ(base64::decodeUrl("Z"), std::nullopt);
    // Partial padding is refused even though decodeUrl accepts padding that is complete.
    EXPECT_EQ(base64::decodeUrl("Zg="), std::nullopt);
    EXPECT_TRUE(base64::isUrlAlphabet("abcXYZ019-_"));
    EXPECT_FALSE(base64::isUrlAlphabet("ab+"));
    // '=' is not part of the URL alphabet.
    EXPECT_FALSE(base64::isUrlAlphabet("ab="));
    EXPECT_FALSE(base64::isUrlAlphabet("ab c"));
}

TEST(SecureRandom, GivesTheCountAskedForAndDiffers) {
    const auto first = random::secureRandomBytes(32);
    const auto second = random::secureRandomBytes(32);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 32u);
    EXPECT_NE(*first, *second);
    // A request for zero bytes gives an empty value, not a failure, and 100000 bytes come back in
    // full.
    EXPECT_EQ(random::secureRandomBytes(0)->size(), 0u);
    EXPECT_EQ(random::secureRandomBytes(100000)->size(), 100000u);
}

TEST(SecureRandom, UuidsAreUpperCaseVersion4) {
    // The version digit is 4, and the variant digit is 8, 9, A or B.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = random::makeUuidString();
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    // All 200 must be different.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace quorvel
