// The helper reads its payload as a stream and keeps only what the event uses: whatever it
// skips or cuts while reading, the event must be the one the whole payload makes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "hook/HookInput.hpp"
#include "kit/engine/HookEvent.hpp"
#include "platform/text/UnicodeText.hpp"
#include "tests/hook/TempFolder.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// One fixed instant shared by both paths, so any difference between a sieved and a whole event
// comes from the payload and never from the clock.
const Instant fixedNow = Instant::fromUnixSeconds(1796714910.123);
// Likewise one environment for every event built here, handed to fromPayload unchanged on both
// sides.
const HookEvent::Environment environment{{"TERM_PROGRAM", "kitty"}};

// Writes the input to a file in a temporary folder and reads it back through readHookInput, so a
// regular file exercises the same streaming reader the helper uses; a file reaches its end at
// once, so the 30-second budget is never the limit, and cap defaults to hookInputCap.
HookInput readThroughFile(const std::string& input, std::size_t cap = hookInputCap) {
    TempFolder folder;
    const std::string path = folder / "stdin";
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before it is opened for reading.
    std::ofstream(path, std::ios::binary) << input;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    HookInput read = readHookInput(fd, 30s, cap);
    ::close(fd);
    return read;
}

// The reference event: the whole input, with bad UTF-8 repaired by text::repairedUtf8, parsed in
// one piece and turned into an event with no sieving at all.
std::optional<HookEvent> wholeEvent(const std::string& input) {
    const json::Json payload = json::parse(text::repairedUtf8(input));
    return HookEvent::fromPayload(payload, fixedNow, environment);
}

// The event under test: the same input through the streaming reader. An input the reader refuses
// yields nullopt, which matches only when fromPayload also gives no event for the whole payload.
std::optional<HookEvent> sievedEvent(const std::string& input) {
    const HookInput read = readThroughFile(input);
    if (!read.payload) return std::nullopt;
    return HookEvent::fromPayload(*read.payload, fixedNow, environment);
}

// Built through the JSON library so the prompt is escaped correctly whatever bytes or control
// characters it holds.
std::string withPrompt(const std::string& prompt) {
    return json::dump(json::Json{{"hook_event_name", "UserPromptSubmit"}, {"session_id", "s"}, {"prompt", prompt}});
}

// The same for a StopFailure payload carrying an error text.
std::string withError(const std::string& error) {
    return json::dump(json::Json{{"hook_event_name", "StopFailure"}, {"session_id", "s"}, {"error", error}});
}

// Each payload is read both ways and the two events must compare equal. The list aims at every
// place the sieve trims or cuts: leading and trailing whitespace, a task-notification opening,
// lines longer than the text bounds, multi-byte sequences straddling a bound, members of the wrong
// type, duplicate keys, invalid UTF-8 and a multi-megabyte member the event never reads.
TEST(PayloadSieve, TheKeptMembersMakeTheSameEventAsTheWholePayload) {
    // A long multi-byte sequence, placed below so a length bound can fall inside it: after 199 'p'
    // bytes in a prompt, and after 498 'b' bytes in a message.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    // Several payloads repeat a key (session_id, cwd, tool_input, prompt and more); the sieve must
    // settle each duplicate the way the whole parse does, whichever occurrence that turns out to
    // be.
    const std::vector<std::string> payloads = {
        withPrompt("fix the build   \nand then the tests"),
        withPrompt("trailing\t \u3000\r\nnext"),
        withPrompt("\n\n  <task-notification> done"),
        withPrompt(" <task-notification"),
        withPrompt("  \n\r\n "),
        withPrompt(""),
        withPrompt("\n\nfirst line\nsecond line"),
        withPrompt(std::string(250, 'p') + "\nrest"),
        withPrompt(std::string(199, 'p') + family + family + "   \nrest"),
        withPrompt(std::string(100'000, ' ') + "late start   " + std::string(100'000, ' ')),
        withError("Exit code 1\nmore\nlines"),
        withError(""),
        withError("\n\r\n\n"),
        withError(std::string(300, '\n')),
        withError("\n\n  indented first line  \nsecond"),
        withError(std::string(500, 'e')),
        R"({"hook_event_name":"Stop","session_id":"s","background_tasks":[]})",
        R"({"hook_event_name":"Stop","session_id":"s","background_tasks":[[1,2],{"a":[3]},null,"x"]})",
        R"({"hook_event_name":"Stop","session_id":"s","background_tasks":{"a":1}})",
        R"({"hook_event_name":"Stop","session_id":"s","background_tasks":3})",
        R"({"hook_event_name":"Stop","session_id":"s","duration_ms":4187.9,"is_interrupt":true})",
        R"({"hook_event_name":"Stop","session_id":"s","duration_ms":"4187","is_interrupt":1})",
        R"({"hook_event_name":"Stop","session_id":"s","duration_ms":18446744073709551615})",
        R"({"hook_event_name":"Stop","session_id":"s","duration_ms":-12})",
        R"({"hook_event_name":"PostToolUse","session_id":"s","tool_name":"Bash",)"
        R"("tool_input":{"command":"make","run_in_background":true,"nested":{"command":"no"}}})",
        R"({"hook_event_name":"PostToolUse","session_id":"s","tool_input":"make"})",
        R"({"hook_event_name":"PostToolUse","session_id":"s","tool_input":{"command":["make"]}})",
        R"({"hook_event_name":"PostToolUse","session_id":"s","tool_input":{"command":"a"},"tool_input":{"x":1}})",
        R"({"hook_event_name":"Stop","session_id":"first","session_id":"second","cwd":"/a","cwd":5})",
        R"({"hook_event_name":"Stop","session_id":"s","background_tasks":[1],"background_tasks":"many"})",
        R"({"hook_event_name":"Stop","session_id":"s","tool_input":{"run_in_background":true,"run_in_background":"y"}})",
        R"({"hook_event_name":"Stop","session_id":"s","is_interrupt":true,"is_interrupt":"no","duration_ms":1,"duration_ms":[]})",
        R"({"hook_event_name":"Stop","session_id":"s","prompt":"one","prompt":{"text":"two"}})",
        R"({"session_id":"s","nested":{"hook_event_name":"Stop"}})",
        R"({"hook_event_name":"Stop","session_id":""})",
        R"({"hook_event_name":"","session_id":"s","reason":"clear","source":"resume",)"
        R"("notification_type":"idle_prompt","message":"waiting"})",
        "{\"hook_event_name\":\"Stop\",\"session_id\":\"s\",\"cwd\":\"/tmp/\xff\xfe\",\"message\":\"\xe2\x82\"}",
        json::dump(json::Json{{"hook_event_name", "Stop"},
                              {"session_id", "s"},
                              {"last_assistant_message", std::string(600, 'a') + family},
                              {"message", std::string(498, 'b') + family + family + family}}),
        json::dump(json::Json{{"hook_event_name", "PostToolUse"},
                              {"session_id", "s"},
                              {"tool_input", {{"command", std::string(300, 'c')}}},
                              {"tool_response", {{"stdout", std::string(3'000'000, 'o')}}}}),
    };
    // Every case runs through both paths, so one failing payload does not hide the others.
    for (const std::string& payload : payloads) {
        // The trace shows only the first 160 bytes: enough to tell the cases apart without
        // printing the 3,000,000-byte stdout member.
        SCOPED_TRACE(payload.substr(0, 160));
        // Comparing optionals, two nullopts are equal, so a payload fromPayload rejects (the one
        // whose hook_event_name is only nested, say) passes only if the sieve also yields no
        // event.
        EXPECT_EQ(sievedEvent(payload), wholeEvent(payload));
    }
}

// Every declared member, in a payload of each event that brings it with a value of its form (a
// text longer than any bound): the sieve keeps what makes the same event, and the event
// carries the member. A member declared but not read, or read but not kept, fails here.
TEST(PayloadSieve, EveryDeclaredMemberOfEveryEventThatBringsItIsKeptAndRead) {
    // Leading whitespace, a blank opening and 3,000 trailing 't's make this longer than any bound,
    // so a member that gets trimmed or cut still shows whether it was read.
    const std::string text = "  \n first line  \nsecond " + std::string(3'000, 't');
    // Gives each declared form a value of that form; identifiers never reach here, since the
    // payload below already carries session_id and hook_event_name.
    const auto valueOf = [&](PayloadForm form) -> json::Json {
        switch (form) {
            case PayloadForm::flag: return true;
            case PayloadForm::milliseconds: return 4187.9;
            // A mixed list: a number, an empty object and a string.
            case PayloadForm::list: return json::Json::array({1, json::Json::object(), "x"});
            // An object holds only an unread member, so nothing inside it can reach the event.
            case PayloadForm::object: return {{"unread", text}};
            // Text and every other form get the long text.
            default: return text;
        }
    };
    // Each named kind gets a fresh payload: its name, a session and an extra unread member the
    // sieve should drop.
    for (HookEventKind kind : namedHookEventKinds) {
        json::Json payload = {{"hook_event_name", agentNameOf(kind)}, {"session_id", "s"}, {"unread", text}};
        std::vector<const PayloadMember*> brought;
        for (const PayloadMember& member : hookPayloadMembers) {
            // Members not declared for this kind are left out, and so are identifiers.
            if (!member.events.contains(kind) || member.form == PayloadForm::identifier) continue;
            // A member declared within another is placed inside that object, reached by name on
            // the payload, so several members can share one enclosing object.
            json::Json& object = member.within.empty() ? payload : payload[std::string(member.within)];
            object[std::string(member.name)] = valueOf(member.form);
            // Kept so that each placed member can be checked against the parsed event below.
            brought.push_back(&member);
        }
        const std::string input = json::dump(payload);
        SCOPED_TRACE(std::string(agentNameOf(kind)));
        const std::optional<HookEvent> sieved = sievedEvent(input);
        // ASSERT returns from the whole test body, so a kind the sieve refuses ends the test here
        // rather than just this iteration.
        ASSERT_TRUE(sieved);
        EXPECT_EQ(sieved, wholeEvent(input));
        for (const PayloadMember* member : brought) {
            // The first of the member's text, flag and number pointers-to-member that is set picks
            // the HookEvent field that must hold a value; a member with none of them counts as
            // read only if its form is object, since the event carries nothing from inside it.
            const bool read = member->text     ? ((*sieved).*member->text).has_value()
                              : member->flag   ? ((*sieved).*member->flag).has_value()
                              : member->number ? ((*sieved).*member->number).has_value()
                                               : member->form == PayloadForm::object;
            // The failure message names the member that was brought but not carried.
            EXPECT_TRUE(read) << member->name;
        }
    }
}

TEST(PayloadSieve, TextSplitAcrossReadsIsRepairedAsAWhole) {
    // A four-byte character, a cut one and a stray byte placed over each position around the
    // boundary of the 64 KiB reads.
    for (const std::string& piece : {std::string("\xF0\x9F\x91\xA8"), std::string("\xF0\x9F\x91"),
                                     std::string("\xE2\x82"
                                                 "a"),
                                     std::string("\xFF")}) {
        // With the piece starting at byte `before`, positions 65530 to 65537 run from a piece
        // wholly before the 65536-byte boundary to one starting a byte past it, so every split
        // inside a four-byte sequence is tried.
        for (std::size_t before = 65530; before <= 65537; ++before) {
            // The cwd value is padded with 'd' so that the prefix and the padding together are
            // exactly `before` bytes.
            const std::string prefix = R"({"hook_event_name":"Stop","session_id":"s","cwd":")";
            // The piece appears twice: at the boundary inside cwd, and again after "m" in message,
            // past the boundary, so the repair must also leave later text intact.
            const std::string payload =
                prefix + std::string(before - prefix.size(), 'd') + piece + R"(","message":"m)" + piece + R"("})";
            SCOPED_TRACE(before);
            const auto sieved = sievedEvent(payload);
            ASSERT_TRUE(sieved);
            // Equal to the event from the whole payload, whose repair sees every sequence uncut.
            EXPECT_EQ(sieved, wholeEvent(payload));
        }
    }
}

TEST(PayloadSieve, ALoneSurrogateOrANumberTooLargeCostsOnlyItsValue) {
    struct Case {
        std::string input;
        // The same payload as the reader takes it: the escape as U+FFFD, the number as absent.
        std::string meaning;
    };
    // The common start of each case, left open for one more member.
    const std::string stop = R"({"hook_event_name":"Stop","session_id":"s",)";
    // Ten thousand sevens, far beyond the largest finite double (about 1.8e308).
    const std::string huge = std::string(10'000, '7');
    const std::vector<Case> cases = {
        {stop + R"("last_assistant_message":"Done \ud83d"})", stop + R"("last_assistant_message":"Done \ufffd"})"},
        {stop + R"("message":"\ud83d\ud83d\ude00\ud83d\n\udc00x"})",
         stop + R"("message":"\ufffd\ud83d\ude00\ufffd\n\ufffdx"})"},
        {stop + R"("prompt":"fix \udbff"})", stop + R"("prompt":"fix \ufffd"})"},
        {stop + R"("tool_response":{"stdout":"\ud83d","\udc00":1},"\ud800":2})", stop + R"("a":3})"},
        {stop + R"("last_assistant_message":"\ud83d\u0041\ud83d\")" + "\"}",
         stop + R"("last_assistant_message":"\ufffdA\ufffd\")" + "\"}"},
        {stop + R"("duration_ms":1e400})", stop + R"("x":0})"},
        {stop + R"("duration_ms":-)" + huge + "}", stop + R"("x":0})"},
        {stop + R"("duration_ms":)" + huge + ".5e-9990}", stop + R"("duration_ms":7777777777})"},
        {stop + R"("duration_ms":1e-400})", stop + R"("duration_ms":0})"},
        {stop + R"("background_tasks":[1e400,)" + huge + R"(,{"n":-1E+999}]})",
         stop + R"("background_tasks":[0,0,0]})"},
        {stop + R"("usage":{"tokens":)" + huge + R"(},"cost":[1e400]})", stop + R"("usage":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 160));
        const auto sieved = sievedEvent(c.input);
        ASSERT_TRUE(sieved);
        EXPECT_EQ(sieved, wholeEvent(c.meaning));
        // parseHookInput on the whole text must give the same event, so the whole-text parser and
        // the streaming reader treat these values alike.
        const auto whole = parseHookInput(c.input);
        ASSERT_TRUE(whole);
        EXPECT_EQ(HookEvent::fromPayload(*whole, fixedNow, environment), sieved);
    }
    // Whatever the reader refused for another reason it still refuses.
    for (const std::string& input : {stop + R"("m":"\ud83"})", stop + R"("m":"\ud83d\u12"})", stop + R"("n":01})",
                                     stop + R"("n":1.})", stop + R"("n":-})", stop + R"("n":1e400)"}) {
        // Each of these fails for a reason of its own: an escape with too few hex digits, a
        // leading zero, a point with no digits after it, a bare minus, and an object left unclosed
        // after 1e400.
        EXPECT_FALSE(readThroughFile(input).payload) << input;
        EXPECT_FALSE(parseHookInput(input)) << input;
    }
}

// The same boundary sweep for escapes: a 12-byte surrogate pair, a lone high surrogate and a plain
// 6-byte escape, with an out-of-range number after the boundary.
TEST(PayloadSieve, AnEscapeOrNumberSplitAcrossReadsIsRepairedAsAWhole) {
    for (const std::string& piece :
         {std::string(R"(\ud83d\ude00)"), std::string(R"(\ud83d)"), std::string(R"(\u00e9)")}) {
        // From 65528 the split falls inside either half of the 12-byte pair, up to a piece
        // starting a byte past 65536.
        for (std::size_t before = 65528; before <= 65537; ++before) {
            const std::string prefix = R"({"hook_event_name":"Stop","session_id":"s","message":")";
            const std::string payload = prefix + std::string(before - prefix.size(), 'd') + piece + R"(","x":1e400})";
            SCOPED_TRACE(before);
            const auto sieved = sievedEvent(payload);
            ASSERT_TRUE(sieved);
            // Compared with parseHookInput on the whole text rather than wholeEvent, so both sides
            // apply one rule to the trailing 1e400; parseHookInput is dereferenced unchecked, so
            // every payload here has to parse.
            EXPECT_EQ(sieved, HookEvent::fromPayload(*parseHookInput(payload), fixedNow, environment));
        }
    }
}

TEST(PayloadSieve, ALongPayloadKeepsItsHeadAndOnlyWhatTheEventUses) {
    const std::string payload =
        json::dump(json::Json{{"hook_event_name", "Stop"},
                              {"session_id", "s"},
                              {"last_assistant_message", std::string(3'000'000, 'a')},
                              {"transcript", json::Json::array({std::string(500'000, 't'), 1, 2})}});
    const HookInput read = readThroughFile(payload);
    ASSERT_TRUE(read.payload);
    // The head holds exactly the first hookInputCap bytes although reading went on to the end.
    EXPECT_EQ(read.head, payload.substr(0, hookInputCap));
    // bytesRead counts every byte read, not only those kept in the head.
    EXPECT_EQ(read.bytesRead, payload.size());
    EXPECT_FALSE(read.stillOpen);
    // The kept payload stays under 1000 bytes although the message alone is 3,000,000, so long
    // texts are cut while being read.
    EXPECT_LT(json::dump(*read.payload).size(), 1000u);
    // The transcript member is not one the event uses, so it is dropped whole.
    EXPECT_FALSE(read.payload->contains("transcript"));
}

TEST(PayloadSieve, InputThatIsntOneObjectHasNoPayloadAndIsReadUpToTheCap) {
    // Empty input, values that are not objects, an unfinished object, trailing data, two objects
    // and a trailing comma.
    for (const std::string input : {"", "[1]", "\"text\"", "12", "null", "{\"a\":", "{}x", "{} {}", "{\"a\":1,}"}) {
        const HookInput read = readThroughFile(input);
        EXPECT_FALSE(read.payload) << input;
        // Each input is shorter than the cap, so the head is the whole input.
        EXPECT_EQ(read.head, input);
    }
    // Whitespace after the one object is accepted.
    EXPECT_TRUE(readThroughFile("{} \n\t").payload);
    // Refused at the first byte, but counted as far as the cap.
    const HookInput long_ = readThroughFile(std::string(100, 'x'), 40);
    EXPECT_FALSE(long_.payload);
    EXPECT_EQ(long_.head.size(), 40u);
}

TEST(PayloadSieve, AnInputLeftOpenEndsAtTheDeadline) {
    // The write end stays open, so only the 200 ms deadline can end the read.
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    // Five bytes of an unfinished object.
    ASSERT_EQ(::write(pipeEnds[1], "{\"a\":", 5), 5);
    const auto start = std::chrono::steady_clock::now();
    const HookInput read = readHookInput(pipeEnds[0], 200ms);
    // The reader waited out the full deadline before giving up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_TRUE(read.stillOpen);
    EXPECT_FALSE(read.payload);
    // The bytes that arrived are still counted and kept in the head, though no payload is made.
    EXPECT_EQ(read.bytesRead, 5u);
    EXPECT_EQ(read.head, "{\"a\":");
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(PayloadSieve, AnInputThatEndedInTimeIsReadWholeHoweverLateTheHelperLooks) {
    const std::string payload = R"({"session_id":"s1","hook_event_name":"Stop"})";
    // A steady_clock time point one second in the past, so the deadline has already passed when
    // reading starts.
    const auto late = std::chrono::steady_clock::now() - 1s;
    // Runs once with the write end closed before the read and once with it left open.
    for (const bool closed : {true, false}) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        ASSERT_EQ(::write(pipeEnds[1], payload.data(), payload.size()), static_cast<ssize_t>(payload.size()));
        // Closing before the read puts the end of input in the pipe already, behind the whole
        // payload.
        if (closed) ::close(pipeEnds[1]);
        const HookInput read = readHookInput(pipeEnds[0], late, hookInputCap);
        // Written but still open at the deadline, it is given up as before.
        EXPECT_EQ(read.stillOpen, !closed);
        EXPECT_EQ(read.payload.has_value(), closed);
        // When the write end stays open, the head is empty even though the bytes are waiting in
        // the pipe.
        EXPECT_EQ(read.head, closed ? payload : "");
        ::close(pipeEnds[0]);
        if (!closed) ::close(pipeEnds[1]);
    }
}

}  // namespace
}  // namespace quorvel
