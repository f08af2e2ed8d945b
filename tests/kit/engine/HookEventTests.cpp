/*
 * Tests the two ways a HookEvent is made. fromPayload maps the agent's hook payload, its arrival
 * time and the environment into an event, and decode reads the app's own JSON form back.
 * fromPayload refuses payloads without usable identity, leaves wrongly typed fields absent, trims
 * and cuts prompt and error lines, and bounds every text. decode is strict about the types of
 * fields it keeps, but it still bounds texts and keeps event and boot identities only when they
 * are UUIDs. mapped and repeated are shortcuts for building payloads and long strings.
 */
#include "kit/engine/HookEvent.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quorvel {
namespace {

// Fractional seconds check that receivedAt keeps the arrival time exactly.
const Instant arrival = Instant::fromUnixSeconds(1700000000.25);

// Starts from a minimal valid Stop payload for session s1 and lets fields overwrite or add keys,
// so each test names only what it changes.
std::optional<HookEvent> mapped(const json::Json& fields, const HookEvent::Environment& environment = {}) {
    json::Json payload = {{"hook_event_name", "Stop"}, {"session_id", "s1"}};
    payload.update(fields);
    return HookEvent::fromPayload(payload, arrival, environment);
}

// Concatenates piece count times; used to build inputs whose cut length is then checked.
std::string repeated(std::string_view piece, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) result += piece;
    return result;
}

TEST(HookEventPayload, RefusesPayloadsWithoutUsableIdentity) {
    // Missing or non-string session_id or hook_event_name, an empty session_id, or a payload that
    // is not an object all give no event.
    const std::vector<std::string> refused = {
        R"({"hook_event_name":"Stop"})",
        R"({"hook_event_name":"Stop","session_id":42})",
        R"({"hook_event_name":"Stop","session_id":""})",
        R"({"session_id":"s1"})",
        R"({"hook_event_name":7,"session_id":"s1"})",
        R"(["hook_event_name","session_id"])",
    };
    for (const auto& text : refused) {
        EXPECT_FALSE(HookEvent::fromPayload(json::parse(text), arrival, {})) << text;
    }
}

TEST(HookEventPayload, TakesRequiredFieldsTimeAndEnvironmentUnchanged) {
    // An empty hook_event_name is accepted, unlike an empty session_id, and environment values
    // keep their spaces.
    auto event = HookEvent::fromPayload(json::parse(R"({"hook_event_name":"","session_id":"s1","cwd":"/w"})"), arrival,
                                        {{"TERM_PROGRAM", " iTerm.app "}, {"CLAUDE_PROJECT_DIR", "/p"}});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->event, "");
    EXPECT_EQ(event->sessionID, "s1");
    // receivedAt is taken from the arrival instant, not from the payload.
    EXPECT_EQ(event->receivedAt, 1700000000.25);
    EXPECT_EQ(event->termProgram, " iTerm.app ");
    EXPECT_EQ(event->projectDir, "/p");
    EXPECT_EQ(event->cwd, "/w");
    // Without a prompt, both prompt fields stay absent rather than empty or false.
    EXPECT_FALSE(event->promptFirstLine);
    EXPECT_FALSE(event->isTaskNotification);
}

// One prompt with its expected isTaskNotification and first line; nullopt means the field must be
// absent.
struct PromptCase {
    std::string prompt;
    std::optional<bool> isTaskNotification;
    std::optional<std::string> firstLine;
};

TEST(HookEventPayload, PromptFirstLineAndTaskNotification) {
    const std::string longLine = repeated("x", 250);
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character, five code points
    // Leading blank lines and Unicode spaces are skipped. NEL and line separator end a line just
    // as newline and CRLF do, trailing spaces are kept, and the line is cut at 200 characters. A
    // whitespace-only prompt gives an empty line, and a prompt that starts with a
    // task-notification tag gives no line at all.
    const std::vector<PromptCase> cases = {
        {"   \n\r\n  ", false, ""},
        {"\n\n  <task-notification>done</task-notification>", true, std::nullopt},
        {"\n\nfirst line\nsecond line", false, "first line"},
        {"first\r\nsecond", false, "first"},
        {"\u00A0\u3000hello\u0085world", false, "hello"},
        {"one\u2028two", false, "one"},
        {"  spaced  \nnext", false, "spaced  "},
        {longLine, false, repeated("x", 200)},
        {repeated(family, 201), false, repeated(family, 200)},
    };
    // The family case shows that the cut counts whole characters: 201 of them, at five code points
    // each, keep 200 intact.
    for (const auto& testCase : cases) {
        auto event = mapped({{"prompt", testCase.prompt}});
        ASSERT_TRUE(event);
        EXPECT_EQ(event->isTaskNotification, testCase.isTaskNotification) << testCase.prompt;
        EXPECT_EQ(event->promptFirstLine, testCase.firstLine) << testCase.prompt;
    }
    // A non-string prompt leaves isTaskNotification absent.
    EXPECT_FALSE(mapped({{"prompt", 5}})->isTaskNotification);
}

TEST(HookEventPayload, ErrorIsFirstNonEmptyLineUntrimmed) {
    // Leading empty lines are skipped but the chosen line is not trimmed. An empty error stays
    // empty, one made only of line breaks is kept whole, and the cut is at 200 characters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Exit code 1\nline two\nline three", "Exit code 1"},
        {"", ""},
        {"\n\r\n", "\n\r\n"},
        {"\n  indented \nnext", "  indented "},
        {repeated("e", 300), repeated("e", 200)},
    };
    for (const auto& [error, expected] : cases) {
        EXPECT_EQ(mapped({{"error", error}})->error, expected) << error;
    }
}

TEST(HookEventPayload, LongTextsKeepFiveHundredCharacters) {
    // Assistant and notification messages keep 500 characters, more than the 200 of single-line
    // fields.
    auto event = mapped({{"last_assistant_message", repeated("a", 600)}, {"message", repeated("m", 501)}});
    EXPECT_EQ(event->lastAssistantMessage, repeated("a", 500));
    EXPECT_EQ(event->message, repeated("m", 500));
}

TEST(HookEventPayload, BackgroundTaskCountNeedsAnArray) {
    // Any array gives its element count whatever the element types; a number or an object leaves
    // the count absent.
    EXPECT_EQ(mapped({{"background_tasks", json::Json::array()}})->backgroundTaskCount, 0);
    EXPECT_EQ(mapped({{"background_tasks", {1, "two", nullptr}}})->backgroundTaskCount, 3);
    EXPECT_FALSE(mapped({{"background_tasks", 3}})->backgroundTaskCount);
    // The doubled braces build a JSON object, not an array of pairs.
    EXPECT_FALSE(mapped({{"background_tasks", {{"a", 1}}}})->backgroundTaskCount);
}

TEST(HookEventPayload, DurationIsWholeMillisecondsOrAbsent) {
    // Whole milliseconds are taken by truncating toward zero. Strings and booleans give no
    // duration, and neither does any value outside the signed 64-bit range, whether an unsigned
    // integer or a double such as 9.3e18; the exact range ends are kept.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"4187.9", 4187},
        {"-4187.9", -4187},
        {"\"4187\"", std::nullopt},
        {"true", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"18446744073709551615", std::nullopt},
        {"9.3e18", std::nullopt},
        {"-9.3e18", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        auto payload = json::parse(R"({"hook_event_name":"PostToolUse","session_id":"s","duration_ms":)" + text + "}");
        EXPECT_EQ(HookEvent::fromPayload(payload, arrival, {})->durationMs, expected) << text;
    }
    // Numbers that JSON text cannot carry may still reach the mapping from code.
    json::Json payload = {{"hook_event_name", "x"}, {"session_id", "s"}};
    payload["duration_ms"] = std::numeric_limits<double>::quiet_NaN();
    // Both non-finite doubles leave the duration absent, just as out-of-range numbers do.
    EXPECT_FALSE(HookEvent::fromPayload(payload, arrival, {})->durationMs);
    payload["duration_ms"] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(HookEvent::fromPayload(payload, arrival, {})->durationMs);
}

TEST(HookEventPayload, ToolInputMustBeAnObject) {
    // A string tool_input leaves command and runInBackground absent, while tool_name is still
    // taken.
    auto fromString = mapped({{"tool_input", "ls -la"}, {"tool_name", "Bash"}});
    EXPECT_EQ(fromString->toolName, "Bash");
    EXPECT_FALSE(fromString->command);
    EXPECT_FALSE(fromString->runInBackground);

    // Read from an object, command is cut at 200 characters like the other single-line texts.
    auto fromObject = mapped({{"tool_input", {{"command", repeated("c", 250)}, {"run_in_background", true}}}});
    EXPECT_EQ(fromObject->command, repeated("c", 200));
    EXPECT_EQ(fromObject->runInBackground, true);
}

TEST(HookEventPayload, WrongTypesLeaveFieldsAbsent) {
    auto event = mapped({{"cwd", 5},
                         {"is_interrupt", "true"},
                         {"notification_type", false},
                         {"reason", {1}},
                         {"source", nullptr},
                         {"tool_input", {{"command", 1}, {"run_in_background", "yes"}}}});
    // Every wrongly typed field is dropped, leaving an event equal to the bare Stop event at the
    // arrival time.
    EXPECT_EQ(*event, HookEvent::make("Stop", "s1", arrival.unixSeconds()));
}

TEST(HookEventPayload, IdentifiersTooLongToBeRealRefuseTheEventAndTextsAreBounded) {
    // identifierByteLimit bytes are still accepted; one byte more, 257 in the refusal text,
    // refuses the whole event.
    const std::string longest(HookEvent::identifierByteLimit, 's');
    EXPECT_TRUE(mapped({{"session_id", longest}, {"hook_event_name", longest}}));
    for (const char* key : {"session_id", "hook_event_name"}) {
        json::Json payload = {{"hook_event_name", "Stop"}, {"session_id", "s1"}};
        payload[key] = longest + "s";
        EXPECT_FALSE(HookEvent::fromPayload(payload, arrival, {})) << key;
        // payloadRefusal gives the reason fromPayload returned nothing, naming the offending key
        // and its size.
        EXPECT_EQ(HookEvent::payloadRefusal(payload),
                  "payload's " + std::string(key) + " was too long to be real (257 bytes)");
    }
    EXPECT_EQ(HookEvent::payloadRefusal(json::parse(R"({"session_id":"s1"})")),
              "payload had no session_id or hook_event_name");

    // A path of exactly pathByteLimit bytes. One byte more makes a path field absent instead of
    // cut, as the project directory here and the cwd at the end show.
    const std::string path = "/" + std::string(HookEvent::pathByteLimit - 1, 'p');
    // Three mebibytes, far past every bound, for the short text fields and TERM_PROGRAM.
    const std::string huge(3 * 1024 * 1024, 'x');
    // A letter under a hundred thousand combining marks is one character of 200,001 bytes.
    const std::string heavy = "a" + repeated("\xCC\x81", 100'000);
    auto event = mapped({{"cwd", path},
                         {"reason", huge},
                         {"source", huge},
                         {"tool_name", huge},
                         {"notification_type", huge},
                         {"message", heavy + "b"},
                         {"last_assistant_message", repeated("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 600)}},
                        {{"TERM_PROGRAM", huge}, {"CLAUDE_PROJECT_DIR", path + "p"}});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->cwd, path);
    EXPECT_FALSE(event->projectDir);
    const std::string cut(HookEvent::shortTextLimit, 'x');
    // The short fields, TERM_PROGRAM from the environment among them, are cut to shortTextLimit
    // bytes of plain ASCII.
    for (const auto* text :
         {&event->reason, &event->source, &event->toolName, &event->notificationType, &event->termProgram}) {
        EXPECT_EQ(*text, cut);
    }
    // Whole characters while they fit; of one too large for the bound, whole code points.
    EXPECT_LE(event->message->size(), HookEvent::longTextLimit * HookEvent::bytesPerCharacter);
    EXPECT_TRUE(event->message->starts_with("a\xCC\x81"));
    // The message holds the a followed by whole two-byte marks. An odd size means no mark was
    // split and the b after the heavy character is left out.
    EXPECT_EQ(event->message->size() % 2, 1u);
    // Each repeated 11-byte unit counts as one character, so 500 whole units are kept out of 600.
    EXPECT_EQ(event->lastAssistantMessage, repeated("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 500));
    // An over-long cwd on its own also leaves cwd absent while the event still maps.
    EXPECT_FALSE(mapped({{"cwd", path + "p"}})->cwd);
}

TEST(HookEventJson, RequiredOnlyEventHasThreeMembersAndRoundTrips) {
    const HookEvent event = HookEvent::make("Stop", "s1", 1700000000.5);
    const json::Json encoded = event.encode();
    // Only the three required members appear; absent optionals are left out, not written as null.
    EXPECT_EQ(json::dump(encoded), R"({"event":"Stop","sessionID":"s1","receivedAt":1700000000.5})");
    EXPECT_EQ(HookEvent::decode(encoded), event);
}

TEST(HookEventJson, FullEventKeepsFieldOrderAndRoundTrips) {
    HookEvent event = HookEvent::make("PostToolUseFailure", "s1", 12.5);
    event.termProgram = "Apple_Terminal";
    event.projectDir = "/p";
    event.cwd = "/w";
    event.promptFirstLine = "";
    event.isTaskNotification = false;
    event.backgroundTaskCount = 2;
    event.lastAssistantMessage = "last";
    event.notificationType = "permission_prompt";
    event.message = "msg";
    event.error = "Exit code 1";
    event.isInterrupt = false;
    event.durationMs = -3;
    event.toolName = "Bash";
    event.command = "make";
    event.runInBackground = true;
    event.reason = "r";
    event.source = "clear";
    event.eventID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    event.bootSeconds = 3605.25;
    event.bootID = "0f9e4cf4-54b6-4c4a-9d39-1b4b8a3c0e11";
    const json::Json encoded = event.encode();
    std::vector<std::string> keys;
    for (auto member = encoded.begin(); member != encoded.end(); ++member) keys.push_back(member.key());
    // Encoding keeps one fixed member order, and the dump below pins it byte for byte.
    const std::vector<std::string> expected = {"event",
                                               "sessionID",
                                               "receivedAt",
                                               "termProgram",
                                               "projectDir",
                                               "cwd",
                                               "promptFirstLine",
                                               "isTaskNotification",
                                               "backgroundTaskCount",
                                               "lastAssistantMessage",
                                               "notificationType",
                                               "message",
                                               "error",
                                               "isInterrupt",
                                               "durationMs",
                                               "toolName",
                                               "command",
                                               "runInBackground",
                                               "reason",
                                               "source",
                                               "eventID",
                                               "bootSeconds",
                                               "bootID"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(
        json::dump(encoded),
        R"({"event":"PostToolUseFailure","sessionID":"s1","receivedAt":12.5,"termProgram":"Apple_Terminal",)"
        R"("projectDir":"/p","cwd":"/w","promptFirstLine":"","isTaskNotification":false,"backgroundTaskCount":2,)"
        R"("lastAssistantMessage":"last","notificationType":"permission_prompt","message":"msg",)"
        R"("error":"Exit code 1","isInterrupt":false,"durationMs":-3,"toolName":"Bash","command":"make",)"
        R"("runInBackground":true,"reason":"r","source":"clear","eventID":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
        R"("bootSeconds":3605.25,"bootID":"0f9e4cf4-54b6-4c4a-9d39-1b4b8a3c0e11"})");
    EXPECT_EQ(HookEvent::decode(json::parse(json::dump(encoded))), event);
}

TEST(HookEventJson, DecodingIsStrictAboutTypesButIgnoresUnknownKeys) {
    // receivedAt is required, and present fields of the wrong type, such as a string duration or a
    // fractional count, throw instead of being dropped.
    EXPECT_THROW(HookEvent::decode(json::parse(R"({"event":"Stop","sessionID":"s"})")), json::JsonDecodeError);
    EXPECT_THROW(HookEvent::decode(json::parse(R"({"event":"Stop","sessionID":"s","receivedAt":1,"durationMs":"5"})")),
                 json::JsonDecodeError);
    EXPECT_THROW(
        HookEvent::decode(json::parse(R"({"event":"Stop","sessionID":"s","receivedAt":1,"backgroundTaskCount":1.5})")),
        json::JsonDecodeError);
    // Decoding, unlike payload mapping, accepts an empty sessionID, treats null as absent and
    // skips unknown keys.
    const auto lenient =
        HookEvent::decode(json::parse(R"({"event":"Stop","sessionID":"","receivedAt":1,"extra":[1],"cwd":null})"));
    EXPECT_EQ(lenient, HookEvent::make("Stop", "", 1));
}

TEST(HookEventJson, DecodingKeepsOnlyWhatIsBoundedAndIdentitiesThatAreUUIDs) {
    const auto decoded = [](json::Json fields) {
        json::Json object = {{"event", "Stop"}, {"sessionID", "s"}, {"receivedAt", 1}};
        object.update(fields);
        return HookEvent::decode(object);
    };
    // An over-long event or sessionID throws with a message giving the byte count, 3145728 for
    // three mebibytes.
    for (const char* key : {"event", "sessionID"}) {
        try {
            decoded({{key, std::string(3 * 1024 * 1024, 'x')}});
            ADD_FAILURE() << key;
        } catch (const json::JsonDecodeError& error) {
            EXPECT_EQ(std::string(error.what()), std::string(key) + " is too long to be real (3145728 bytes)");
        }
    }
    // The identities are empty, far too long, not UUID-shaped, one character too long, using a
    // wrong separator, or holding a non-hex digit. Each leaves eventID absent rather than failing
    // the decode.
    for (const std::string& identity :
         {std::string(), std::string(60 * 1024, '7'), std::string("not-a-uuid"),
          std::string("6F9619FF-8B86-D011-B42D-00C04FC964FFX"), std::string("6F9619FF+8B86-D011-B42D-00C04FC964FF"),
          std::string("6F9619FF-8B86-D011-B42D-00C04FC964FG")}) {
        EXPECT_FALSE(decoded({{"eventID", identity}}).eventID) << identity.substr(0, 40);
    }
    // Lower-case hex is accepted and kept as written, not re-cased.
    EXPECT_EQ(decoded({{"eventID", "6f9619ff-8b86-d011-b42d-00c04fc964ff"}}).eventID,
              "6f9619ff-8b86-d011-b42d-00c04fc964ff");

    // Decoding bounds texts as mapping does: reason is cut, an over-long cwd is dropped, and the
    // long message keeps longTextLimit characters.
    const HookEvent cut = decoded({{"reason", std::string(3 * 1024 * 1024, 'r')},
                                   {"cwd", std::string(HookEvent::pathByteLimit + 1, '/')},
                                   {"lastAssistantMessage", std::string(600, 'm')}});
    EXPECT_EQ(cut.reason, std::string(HookEvent::shortTextLimit, 'r'));
    EXPECT_FALSE(cut.cwd);
    EXPECT_EQ(cut.lastAssistantMessage, std::string(HookEvent::longTextLimit, 'm'));
    // The cut event round-trips, so the bounds applied on decode give the same result on a second
    // pass.
    EXPECT_EQ(HookEvent::decode(cut.encode()), cut);
}

TEST(HookEventJson, ABootStampIsKeptOnlyWholeWithSecondsNotNegativeAndAUUIDForItsBoot) {
    const auto decoded = [](json::Json fields) {
        json::Json object = {{"event", "Stop"}, {"sessionID", "s"}, {"receivedAt", 1}};
        object.update(fields);
        return HookEvent::decode(object);
    };
    const std::string boot = "0f9e4cf4-54b6-4c4a-9d39-1b4b8a3c0e11";
    // Zero seconds is allowed: the rule is "not negative", not "positive".
    const HookEvent kept = decoded({{"bootSeconds", 0}, {"bootID", boot}});
    EXPECT_EQ(kept.bootSeconds, std::optional<double>(0));
    EXPECT_EQ(kept.bootID, boot);
    // A stamp needs both parts. Seconds alone, the ID alone, negative seconds, or an ID that is
    // not a UUID each drop both fields together, while the rest of the event still decodes.
    for (const json::Json& fields :
         {json::Json{{"bootSeconds", 12.5}}, json::Json{{"bootID", boot}},
          json::Json{{"bootSeconds", -1}, {"bootID", boot}}, json::Json{{"bootSeconds", 12.5}, {"bootID", "boot one"}},
          json::Json{{"bootSeconds", 12.5}, {"bootID", std::string(60 * 1024, '7')}}}) {
        const HookEvent dropped = decoded(fields);
        EXPECT_FALSE(dropped.bootSeconds || dropped.bootID) << json::dump(fields).substr(0, 80);
    }
    // An older app's spool file, and an older helper's post, read as before.
    EXPECT_EQ(decoded(json::Json::object()), HookEvent::make("Stop", "s", 1));
}

}  // namespace
}  // namespace quorvel
