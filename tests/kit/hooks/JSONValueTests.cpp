/*
 * Tests the JSON reader and writer: parse errors with their line and column, the nesting limit,
 * the fixed indented output layout, and how escapes, number text, duplicate keys and escaped keys
 * are kept so that a file already in that layout comes back byte for byte. JSONValue::parse
 * returns a result holding either a JSONValue or a JSONParseError, and formatted(indent) writes a
 * value back using the given indent string. The helpers parsed and rewritten wrap parse so each
 * test can compare trees or written text directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/hooks/JSONValue.hpp"

namespace quorvel {
namespace {

// Parses the text and records a failure with the error description if parsing fails, but does not
// stop the test. It returns null instead, so later expectations compare against null.
JSONValue parsed(std::string_view text) {
    auto result = JSONValue::parse(text);
    // The conditional keeps error() from being called on a successful result. The streamed text
    // only appears when the expectation fails.
    EXPECT_TRUE(result.hasValue()) << text << ": " << (result ? "" : result.error().description());
    return result ? *result : JSONValue::null();
}

// Parses and writes back with a two-space indent, the indent every layout test here uses.
std::string rewritten(std::string_view text) { return parsed(text).formatted("  "); }

// One bad input and the full description it must produce: the message, then the line and column.
struct ErrorCase {
    std::string input;
    std::string description;
};

class JSONParseErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(JSONParseErrorTest, ReportsMessageAndPosition) {
    const auto result = JSONValue::parse(GetParam().input);
    // ASSERT ends the case here, so error() is never read from a result that holds a value.
    ASSERT_FALSE(result.hasValue()) << GetParam().input;
    EXPECT_EQ(result.error().description(), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, JSONParseErrorTest,
    ::testing::Values(
        ErrorCase{"", "Unexpected end of file (line 1, column 1)"},
        ErrorCase{" \n\t", "Unexpected end of file (line 2, column 2)"},
        ErrorCase{"\xEF\xBB\xBF", "Unexpected end of file (line 1, column 1)"},
        ErrorCase{"\xEF\xBB\xBF x", "Unexpected character (line 1, column 2)"},
        ErrorCase{"[1,]", "Trailing comma before ] (line 1, column 4)"},
        ErrorCase{"{\"a\": 1,\n  }", "Trailing comma before } (line 2, column 3)"},
        ErrorCase{"// note\n{}", "Comments aren't allowed in JSON (line 1, column 1)"},
        ErrorCase{"[1 /* x */]", "Comments aren't allowed in JSON (line 1, column 4)"},
        ErrorCase{"{\"a\": 1 // x\n}", "Comments aren't allowed in JSON (line 1, column 9)"},
        ErrorCase{"{/* x */}", "Comments aren't allowed in JSON (line 1, column 2)"},
        ErrorCase{"tru", "Expected \"true\" (line 1, column 4)"},
        ErrorCase{"nul!", "Expected \"null\" (line 1, column 4)"},
        ErrorCase{"fals", "Expected \"false\" (line 1, column 5)"},
        ErrorCase{"truex", "Unexpected text after the end of the JSON (line 1, column 5)"},
        ErrorCase{"01", "Unexpected text after the end of the JSON (line 1, column 2)"},
        ErrorCase{"-", "Invalid number (line 1, column 2)"}, ErrorCase{"-a", "Invalid number (line 1, column 2)"},
        ErrorCase{"1.", "Invalid number (line 1, column 3)"}, ErrorCase{"1e", "Invalid number (line 1, column 3)"},
        ErrorCase{"1e+", "Invalid number (line 1, column 4)"},
        ErrorCase{"+1", "Unexpected character (line 1, column 1)"},
        ErrorCase{".5", "Unexpected character (line 1, column 1)"},
        ErrorCase{"\"a\nb\"", "Control character in string (line 2, column 1)"},
        ErrorCase{"\"abc", "Unterminated string (line 1, column 5)"},
        ErrorCase{"\"abc\\", "Unterminated string (line 1, column 6)"},
        ErrorCase{"\"\\x\"", "Invalid escape in string (line 1, column 4)"},
        ErrorCase{"\"\\u12\"", "Invalid \\u escape (line 1, column 4)"},
        ErrorCase{"\"\\u12xy\"", "Invalid \\u escape (line 1, column 6)"},
        ErrorCase{"\"\\u12", "Invalid \\u escape (line 1, column 4)"},
        ErrorCase{"\"\\udc00\"", "Unpaired surrogate in string (line 1, column 8)"},
        ErrorCase{"\"\\ud800\"", "Unpaired surrogate in string (line 1, column 8)"},
        ErrorCase{"\"\\ud800", "Unpaired surrogate in string (line 1, column 8)"},
        ErrorCase{"\"\\ud800\\u0041\"", "Unpaired surrogate in string (line 1, column 14)"},
        ErrorCase{"\"\\ud800\\u00\"", "Invalid \\u escape (line 1, column 10)"},
        ErrorCase{"[1 2]", "Expected , or ] (line 1, column 4)"}, ErrorCase{"[1", "Expected , or ] (line 1, column 3)"},
        ErrorCase{"[1,", "Unexpected end of file (line 1, column 4)"},
        ErrorCase{"{", "Expected a quoted key (line 1, column 2)"},
        ErrorCase{"{a:1}", "Expected a quoted key (line 1, column 2)"},
        ErrorCase{"{\"a\" 1}", "Expected \":\" (line 1, column 6)"},
        ErrorCase{"{\"a\"", "Expected \":\" (line 1, column 5)"},
        ErrorCase{"{\"a\":1 \"b\":2}", "Expected , or } (line 1, column 8)"},
        ErrorCase{"{\"a\":1", "Expected , or } (line 1, column 7)"},
        ErrorCase{"{\"a\":1,", "Expected a quoted key (line 1, column 8)"},
        ErrorCase{"[]]", "Unexpected text after the end of the JSON (line 1, column 3)"},
        ErrorCase{"\r\n\xC3\xA9", "Unexpected character (line 2, column 1)"},
        ErrorCase{"\"\xC3\xA9\" x", "Unexpected text after the end of the JSON (line 1, column 6)"}));

// Depth counts values, not brackets. 511 arrays around a number make 512 values, as do 512 empty
// arrays, and both parse. One more value fails, and 512 arrays around 1 report column 513, where
// the number sits.
TEST(JSONValueTest, DepthLimitCountsValuesNotBrackets) {
    const auto nested = [](int arrays, std::string_view inner) {
        return std::string(static_cast<std::size_t>(arrays), '[') + std::string(inner) +
               std::string(static_cast<std::size_t>(arrays), ']');
    };
    EXPECT_TRUE(JSONValue::parse(nested(511, "1")).hasValue());
    EXPECT_TRUE(JSONValue::parse(nested(512, "")).hasValue());

    const auto tooDeep = JSONValue::parse(nested(512, "1"));
    ASSERT_FALSE(tooDeep.hasValue());
    // The whole error is compared here, so message, line and column must all match.
    EXPECT_EQ(tooDeep.error(), (JSONParseError{"JSON is nested too deeply", 1, 513}));
    const auto tooDeepEmpty = JSONValue::parse(nested(513, ""));
    ASSERT_FALSE(tooDeepEmpty.hasValue());
    EXPECT_EQ(tooDeepEmpty.error().message, "JSON is nested too deeply");
    // The depth check comes before the end-of-input check.
    const auto unfinished = JSONValue::parse(std::string(600, '['));
    ASSERT_FALSE(unfinished.hasValue());
    EXPECT_EQ(unfinished.error().message, "JSON is nested too deeply");
}

// In the layout, each member or element sits on its own line, indented one step per level, with a
// space after each colon. Empty containers stay on one line as [] or {}. The indent string is used
// as given, so a tab works too.
TEST(JSONValueTest, WritesTheFixedLayout) {
    const auto tree = JSONValue::object({
        {"a", JSONValue::number("1")},
        {"b", JSONValue::array({JSONValue::boolean(true), JSONValue::object()})},
    });
    EXPECT_EQ(tree.formatted("  "), "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    {}\n  ]\n}");
    EXPECT_EQ(JSONValue::array().formatted("  "), "[]");
    EXPECT_EQ(JSONValue::null().formatted("\t"), "null");
    EXPECT_EQ(JSONValue::array({JSONValue::null()}).formatted("\t"), "[\n\tnull\n]");
}

TEST(JSONValueTest, FileInTheLayoutComesBackByteForByte) {
    const std::string file =
        "{\n  \"env\": {\n    \"A\": \"x\\/y\"\n  },\n  \"n\": [\n    1.50,\n    -0,\n    1E+3,\n"
        "    null,\n    false\n  ],\n  \"\\u0041\": \"\\u00e9\",\n  \"e\": {},\n  \"l\": []\n}";
    EXPECT_EQ(rewritten(file), file);
}

// Compact input is re-indented, but member order, the repeated key z, the number text 1.0 and 1E5,
// and the escape \/ all come through unchanged.
TEST(JSONValueTest, OtherLayoutsKeepOrderNumbersAndUnusualForms) {
    EXPECT_EQ(rewritten("{\"z\":1.0,\"a\":[-0,1E5],\"z\":\"\\/\"}"),
              "{\n  \"z\": 1.0,\n  \"a\": [\n    -0,\n    1E5\n  ],\n  \"z\": \"\\/\"\n}");
}

TEST(JSONValueTest, StringCasesFollowTheWrittenForm) {
    struct Case {
        std::string source;
        JSONValue::Kind kind;
        std::string decoded;
    };
    const Case cases[] = {
        {"\"\\u00e9\"", JSONValue::Kind::verbatimString, "\xC3\xA9"},
        {"\"\xC3\xA9\"", JSONValue::Kind::string, "\xC3\xA9"},
        {"\"a\\/b\"", JSONValue::Kind::verbatimString, "a/b"},
        {"\"\\u001F\"", JSONValue::Kind::verbatimString, "\x1F"},
        {"\"\\u001f\"", JSONValue::Kind::string, "\x1F"},
        {"\"\\n\\t\\\"\\\\\"", JSONValue::Kind::string, "\n\t\"\\"},
        {"\"\\u000a\"", JSONValue::Kind::verbatimString, "\n"},
        {"\"\\ud83d\\ude00\"", JSONValue::Kind::verbatimString, "\xF0\x9F\x98\x80"},
        {"\"\\u0000\"", JSONValue::Kind::string, std::string(1, '\0')},
        {"\"\x7F/\"", JSONValue::Kind::string, "\x7F/"},
        {"\"a\xFF"
         "b\"",
         JSONValue::Kind::string,
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& testCase : cases) {
        const JSONValue value = parsed(testCase.source);
        EXPECT_EQ(value.kind(), testCase.kind) << testCase.source;
        EXPECT_EQ(value.stringValue(), testCase.decoded) << testCase.source;
        // Decoding replaces the invalid byte, so this is the one case whose output differs from
        // its source. Every other case writes back its own text.
        const std::string expectedOutput = testCase.source ==
                                                   "\"a\xFF"
                                                   "b\""
                                               ? "\"a\xEF\xBF\xBD"
                                                 "b\""
                                               : testCase.source;
        EXPECT_EQ(value.formatted("  "), expectedOutput) << testCase.source;
    }
}

// Strings compare by their decoded text, so an escaped é and a raw é are equal. Numbers compare by
// their text, so 1.0 differs from 1, and the string "1" differs from the number 1.
TEST(JSONValueTest, EqualityComparesDecodedTextsAndNumberTexts) {
    EXPECT_EQ(parsed("\"\\u00e9\""), parsed("\"\xC3\xA9\""));
    EXPECT_NE(parsed("1.0"), parsed("1"));
    EXPECT_NE(parsed("[1]"), parsed("[1, 1]"));
    EXPECT_NE(parsed("{\"a\": 1}"), parsed("{\"b\": 1}"));
    EXPECT_NE(parsed("null"), parsed("false"));
    EXPECT_NE(parsed("\"1\""), parsed("1"));
    EXPECT_EQ(parsed("{\"\\u0061\": [true]}"), parsed("{\"a\":[true]}"));
}

// Objects keep every member in order, duplicates included. member(key) returns the first match,
// and returns null for a missing key or when the value is not an object.
TEST(JSONValueTest, DuplicateKeysSurviveAndLookupTakesTheFirst) {
    const JSONValue value = parsed("{\"a\": 1, \"a\": 2}");
    EXPECT_EQ(value.formatted("  "), "{\n  \"a\": 1,\n  \"a\": 2\n}");
    ASSERT_NE(value.member("a"), nullptr);
    EXPECT_EQ(*value.member("a"), JSONValue::number("1"));
    EXPECT_EQ(value.member("b"), nullptr);
    EXPECT_EQ(parsed("[1]").member("a"), nullptr);
}

// A key written with an escape keeps its source text, quotes included, in rawKey and is written
// back that way, while lookup uses the decoded text. A plainly written key has no rawKey.
TEST(JSONValueTest, EscapedKeyKeepsItsFormAndIsFoundByItsText) {
    const JSONValue value = parsed("{\"\\u0068ooks\": true}");
    ASSERT_NE(value.member("hooks"), nullptr);
    EXPECT_EQ(value.members()->front().rawKey, "\"\\u0068ooks\"");
    EXPECT_EQ(value.formatted("  "), "{\n  \"\\u0068ooks\": true\n}");
    EXPECT_FALSE(parsed("{\"hooks\": 1}").members()->front().rawKey.has_value());
}

TEST(JSONValueTest, WritingAndParsingAgainGivesAnEqualTree) {
    // The second input ends in an incomplete multi-byte sequence that the first parse replaces.
    // That is why the test compares the reparsed tree with the first tree, not with the input
    // text.
    const char* inputs[] = {
        "{\"a\":[1,2,{\"b\":null}],\"c\":\"\\u00e9\\/\",\"d\":-1.5e-3,\"\\t\":{}}",
        "[\"\\u0001\", \"\\u0000\", \"\\b\\f\", \"\xF0\x9F\x98\x80\", \"\xE2\x82\"]",
        "  \"top\"  ",
    };
    for (const char* input : inputs) {
        const JSONValue first = parsed(input);
        const std::string written = first.formatted("  ");
        const JSONValue second = parsed(written);
        // A second write that equals the first shows the layout is stable once text has passed
        // through the writer.
        EXPECT_EQ(second, first) << input;
        EXPECT_EQ(second.formatted("  "), written) << input;
    }
}

TEST(JSONValueTest, CanonicalFormEscapesOnlyWhatJSONRequires) {
    // The explicit length 7 keeps the embedded zero byte, which would otherwise end a C string
    // early.
    EXPECT_EQ(canonicalJSONString(std::string("\x1B\x00\x7F/\"\\\r", 7)), "\"\\u001b\\u0000\x7F/\\\"\\\\\\r\"");
    EXPECT_EQ(canonicalJSONString("\xC0"), "\"\xEF\xBF\xBD\"");
}

// description appends the line and column in parentheses to the message.
TEST(JSONValueTest, ParseErrorDescription) {
    EXPECT_EQ((JSONParseError{"Trailing comma before }", 12, 3}).description(),
              "Trailing comma before } (line 12, column 3)");
}

}  // namespace
}  // namespace quorvel
