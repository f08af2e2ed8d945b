/*
 * Tests how HookSettingsEditor adds the helper's hook entries to a settings JSON tree and takes
 * them out again. A fresh install must match a fixed text layout, and shapes it cannot edit are
 * refused with a message naming the part. Uninstall keeps foreign entries, groups and order, and
 * an entry counts as own by the last path component of its command. The status queries
 * isInstalled, installedArguments and installedFor read the installed tree. Events are chosen per
 * agent version. The helpers wrap parse, install and uninstall and return two-space formatted
 * text, so most checks compare exact strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/engine/HookEventKind.hpp"
#include "kit/hooks/HookSettingsEditor.hpp"

namespace quorvel {
namespace {

// Every installed entry's command is this path; only its final component matters to isOwnEntry, as
// the boundary cases below show.
const std::string helper = "/Users/a/Library/Quorvel/bin/quorvel-hook";

// A text that fails to parse records a failure and yields null, so the test goes on with a null
// tree and does not dereference an empty result.
JSONValue parsed(std::string_view text) {
    auto result = JSONValue::parse(text);
    EXPECT_TRUE(result.hasValue()) << text;
    return result ? *result : JSONValue::null();
}

// On an install error this records the message and returns an empty string, so the caller's
// comparison also fails and shows it.
std::string installed(std::string_view file, const std::vector<std::string>& arguments = {}) {
    auto result = HookSettingsEditor::install(parsed(file), helper, arguments);
    EXPECT_TRUE(result.hasValue()) << (result ? "" : result.error().message());
    return result ? result->formatted("  ") : "";
}

std::string uninstalled(std::string_view file) {
    auto result = HookSettingsEditor::uninstall(parsed(file));
    EXPECT_TRUE(result.hasValue()) << (result ? "" : result.error().message());
    return result ? result->formatted("  ") : "";
}

/// The events the installer registers, in the order it adds them.
std::vector<std::string> registeredEvents() {
    // Called with no agent version, this list has no Interrupt event, which the newer-agents test
    // relies on when it compares the other events against it.
    std::vector<std::string> names;
    for (const HookSpec& spec : HookSettingsEditor::hooks()) names.push_back(spec.event);
    return names;
}

// Builds the entry text as install writes it, with args spliced in raw so tests can put a
// non-array or mixed-type args there.
std::string ownEntry(std::string_view args = "[]") {
    return "{\"type\": \"command\", \"command\": \"" + helper + "\", \"args\": " + std::string(args) +
           ", \"async\": true}";
}

// The exact formatted result of installing into an empty object with no arguments: event order,
// matchers on three events and SessionEnd's timeout without async are all part of the text that is
// compared.
const char* freshInstall = R"({
  "hooks": {
    "SessionStart": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "/Users/a/Library/Quorvel/bin/quorvel-hook",
            "args": [],
            "async": true
          }
        ]
      }
    ],
    "UserPromptSubmit": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "/Users/a/Library/Quorvel/bin/quorvel-hook",
            "args": [],
            "async": true
          }
        ]
      }
    ],
    "Stop": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "/Users/a/Library/Quorvel/bin/quorvel-hook",
            "args": [],
            "async": true
          }
        ]
      }
    ],
    "StopFailure": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "/Users/a/Library/Quorvel/bin/quorvel-hook",
            "args": [],
            "async": true
          }
        ]
      }
    ],
    "Notification": [
      {
        "matcher": "permission_prompt|elicitation_dialog|elicitation_url_dialog|agent_needs_input|idle_prompt",
        "hooks": [
          {
            "type": "command",
            "command": "/Users/a/Library/Quorvel/bin/quorvel-hook",
            "args": [],
            "async": true
          }
        ]
      }
    ],
    "PostToolUse": [
      {
        "matcher": "*",
        "hooks": [
          {
            "type": "command",
            "command": "/Users/a/Library/Quorvel/bin/quorvel-hook",
            "args": [],
            "async": true
          }
        ]
      }
    ],
    "PostToolUseFailure": [
      {
        "matcher": "Bash",
        "hooks": [
          {
            "type": "command",
            "command": "/Users/a/Library/Quorvel/bin/quorvel-hook",
            "args": [],
            "async": true
          }
        ]
      }
    ],
    "SessionEnd": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "/Users/a/Library/Quorvel/bin/quorvel-hook",
            "args": [],
            "timeout": 2
          }
        ]
      }
    ]
  }
})";

TEST(HookSettingsEditorTest, FreshInstallIntoAnEmptyObjectHasTheFixedLayout) {
    // Uninstalling a fresh install leaves the emptied "hooks" member removed, giving back "{}",
    // and uninstalling "{}" changes nothing.
    EXPECT_EQ(installed("{}"), freshInstall);
    EXPECT_EQ(uninstalled(freshInstall), "{}");
    EXPECT_EQ(uninstalled("{}"), "{}");
}

TEST(HookSettingsEditorTest, RecordingPassesCaptureAndAReinstallReplacesTheEntries) {
    const std::string recording = installed("{}", {"--capture"});
    // The match includes the newlines and indentation of the args array, so it pins both the
    // argument and the nesting depth it is written at.
    EXPECT_NE(recording.find("\"args\": [\n              \"--capture\"\n            ],"), std::string::npos);
    EXPECT_EQ(HookSettingsEditor::installedArguments(parsed(recording)), std::vector<std::string>{"--capture"});
    // Back to normal mode: the recording entries go, fresh ones come, nothing doubles.
    EXPECT_EQ(installed(recording), freshInstall);
    EXPECT_EQ(installed(freshInstall), freshInstall);
}

TEST(HookSettingsEditorTest, RefusedShapesNameThePart) {
    struct Case {
        std::string file;
        bool installing;
        std::string message;
    };
    // Install and uninstall both refuse a root or "hooks" that is not an object, but only install
    // refuses an event that is not a list; uninstall leaves such an event in place, as the last
    // check shows.
    const Case cases[] = {
        {"[]", true, "The top level in settings.json isn't a JSON object, so Quorvel won't touch it."},
        {"[]", false, "The top level in settings.json isn't a JSON object, so Quorvel won't touch it."},
        {"\"x\"", false, "The top level in settings.json isn't a JSON object, so Quorvel won't touch it."},
        {"{\"hooks\": \"x\"}", true, "\"hooks\" in settings.json isn't a JSON object, so Quorvel won't touch it."},
        {"{\"hooks\": []}", false, "\"hooks\" in settings.json isn't a JSON object, so Quorvel won't touch it."},
        {"{\"hooks\": {\"Stop\": {}}}", true,
         "\"hooks.Stop\" in settings.json isn't a list, so Quorvel won't touch it."},
    };
    for (const auto& testCase : cases) {
        const JSONValue root = parsed(testCase.file);
        const auto result =
            testCase.installing ? HookSettingsEditor::install(root, helper, {}) : HookSettingsEditor::uninstall(root);
        ASSERT_FALSE(result.hasValue()) << testCase.file;
        EXPECT_EQ(result.error().message(), testCase.message) << testCase.file;
    }
    // The refusal compares equal to notAnArray built from the quoted dotted path, not just by
    // message text.
    EXPECT_EQ(HookSettingsEditor::install(parsed("{\"hooks\": {\"Stop\": 1}}"), helper, {}).error(),
              HookSettingsEditor::EditError::notAnArray("\"hooks.Stop\""));
    // Uninstalling leaves an event it does not own alone.
    EXPECT_EQ(uninstalled("{\"hooks\": {\"Stop\": {}}}"), "{\n  \"hooks\": {\n    \"Stop\": {}\n  }\n}");
}

TEST(HookSettingsEditorTest, UninstallKeepsForeignEntriesGroupsAndOrder) {
    // Stop's group keeps a foreign entry, so the group stays with its matcher and extra member.
    // PostToolUse's first group held only an own entry, so that whole group goes, matcher
    // included. The Odd items are malformed groups, left untouched.
    const std::string file =
        "{\"model\": \"x\", \"hooks\": {"
        "\"Stop\": [{\"matcher\": \"m\", \"hooks\": [" +
        ownEntry() +
        ", {\"type\": \"command\", \"command\": \"say done\"}], \"extra\": 1}],"
        "\"PostToolUse\": [{\"matcher\": \"Bash\", \"hooks\": [" +
        ownEntry() +
        "]},"
        " {\"hooks\": [{\"command\": \"lint\"}]}],"
        "\"Empty\": [],"
        "\"Odd\": [1, {\"hooks\": 2}, {\"x\": 3}, {\"hooks\": [\"quorvel-hook\"]}]"
        "}, \"after\": true}";
    EXPECT_EQ(uninstalled(file), R"({
  "model": "x",
  "hooks": {
    "Stop": [
      {
        "matcher": "m",
        "hooks": [
          {
            "type": "command",
            "command": "say done"
          }
        ],
        "extra": 1
      }
    ],
    "PostToolUse": [
      {
        "hooks": [
          {
            "command": "lint"
          }
        ]
      }
    ],
    "Empty": [],
    "Odd": [
      1,
      {
        "hooks": 2
      },
      {
        "x": 3
      },
      {
        "hooks": [
          "quorvel-hook"
        ]
      }
    ]
  },
  "after": true
})");
}

TEST(HookSettingsEditorTest, StripRemovesEmptiedGroupsEventsAndHooks) {
    // Removing the last own group empties Stop, and the emptied "hooks" member is then dropped,
    // leaving the other root members.
    EXPECT_EQ(uninstalled("{\"a\": 1, \"hooks\": {\"Stop\": [{\"hooks\": [" + ownEntry() + "]}]}}"),
              "{\n  \"a\": 1\n}");
    // A "hooks" object that was already empty, or a group whose hook list was already empty, is
    // not something this uninstall emptied, so both stay.
    EXPECT_EQ(uninstalled("{\"hooks\": {}}"), "{\n  \"hooks\": {}\n}");
    EXPECT_EQ(uninstalled("{\"hooks\": {\"Stop\": [{\"hooks\": []}]}}"),
              "{\n  \"hooks\": {\n    \"Stop\": [\n      {\n        \"hooks\": []\n      }\n    ]\n  }\n}");
}

TEST(HookSettingsEditorTest, InstallMovesOnlyWhatHeldNothingButOwnEntries) {
    // "hooks" held only our entries: it is stripped and comes back at the end.
    const std::string onlyOwn = "{\"hooks\": {\"Stop\": [{\"hooks\": [" + ownEntry() + "]}]}, \"model\": \"x\"}";
    const JSONValue moved = parsed(installed(onlyOwn));
    EXPECT_EQ(moved.members()->front().key, "model");
    EXPECT_EQ(moved.members()->back().key, "hooks");

    // "hooks" with a user event stays in place; the user's event keeps its place, our
    // event that held only our group goes to the end; a shared event keeps its place and
    // gets our group last.
    const std::string mixed = "{\"hooks\": {\"Stop\": [{\"hooks\": [" + ownEntry() +
                              "]}],"
                              " \"PreToolUse\": [{\"hooks\": [{\"command\": \"mine\"}]}],"
                              " \"SessionEnd\": [{\"hooks\": [{\"command\": \"bye\"}]}]}, \"model\": \"x\"}";
    // PreToolUse and the shared SessionEnd keep their places. Stop held only an own group, so it
    // is removed and comes back in registration order after them.
    const JSONValue result = parsed(installed(mixed));
    EXPECT_EQ(result.members()->front().key, "hooks");
    std::vector<std::string> events;
    for (const auto& member : *result.member("hooks")->members()) events.push_back(member.key);
    std::vector<std::string> expected = {"PreToolUse", "SessionEnd"};
    for (const std::string& name : registeredEvents()) {
        if (name != "SessionEnd") expected.push_back(name);
    }
    EXPECT_EQ(events, expected);
    const auto& sessionEnd = *result.member("hooks")->member("SessionEnd")->elements();
    // The shared SessionEnd keeps the user's group first and gets the own group appended after it.
    ASSERT_EQ(sessionEnd.size(), 2u);
    EXPECT_EQ(*sessionEnd[0].member("hooks")->elements()->front().member("command"), JSONValue::string("bye"));
    EXPECT_TRUE(HookSettingsEditor::isOwnEntry(sessionEnd[1].member("hooks")->elements()->front()));
}

TEST(HookSettingsEditorTest, OwnEntryMatchesTheHelperNameAtAPathBoundary) {
    struct Case {
        std::string command;
        bool own;
    };
    // Leading and trailing spaces, tabs and the non-breaking and em spaces are trimmed, while a
    // line break, a different case, a trailing slash, extra words or a longer final component all
    // stop the match.
    const Case cases[] = {
        {"/Users/a/Library/Quorvel/bin/quorvel-hook", true},
        {"  /opt/quorvel-hook\t", true},
        {"\xC2\xA0quorvel-hook\xE2\x80\x83", true},  // no-break space and em space are trimmed
        {"quorvel-hook", true},
        {"/Users/a/bin/my-quorvel-hook", false},
        {"my-quorvel-hook", false},
        {"/opt/quorvel-hook --capture", false},
        {"/opt/quorvel-hook\n", false},  // line breaks are not trimmed
        {"/opt/Quorvel-Hook", false},
        {"/opt/quorvel-hook/", false},
    };
    for (const auto& testCase : cases) {
        const JSONValue entry = JSONValue::object({{"command", JSONValue::string(testCase.command)}});
        EXPECT_EQ(HookSettingsEditor::isOwnEntry(entry), testCase.own) << testCase.command;
    }
    // Escaped slashes in the JSON text parse to plain ones, so the path boundary is still found.
    EXPECT_TRUE(HookSettingsEditor::isOwnEntry(parsed("{\"command\": \"\\/x\\/quorvel-hook\"}")));
    EXPECT_FALSE(HookSettingsEditor::isOwnEntry(parsed("{\"command\": 1}")));
    // With a duplicate "command" key, only the first member is read, and its value "x" is not the
    // helper.
    EXPECT_FALSE(HookSettingsEditor::isOwnEntry(parsed("{\"command\": \"x\", \"command\": \"/quorvel-hook\"}")));
    EXPECT_FALSE(HookSettingsEditor::isOwnEntry(parsed("[\"/quorvel-hook\"]")));

    // The user's own hook with a similar name survives an uninstall.
    const std::string file = "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"command\": \"/u/my-quorvel-hook\"}]}]}}";
    // The similarly named user hook is not own, so uninstall returns the input only reformatted.
    EXPECT_EQ(uninstalled(file), parsed(file).formatted("  "));
}

TEST(HookSettingsEditorTest, StatusReadsTheFirstOwnEntry) {
    // The non-array "A" and the bare number 3 are skipped. The first own entry comes after a
    // foreign entry with its own args in Stop, and a second own entry sits in SessionEnd.
    const auto tree = [](std::string_view firstArgs, std::string_view secondArgs) {
        return parsed(
            "{\"hooks\": {\"A\": 5, \"Stop\": [3, {\"hooks\": [{\"command\": \"other\", \"args\": [\"x\"]}, " +
            ownEntry(firstArgs) + "]}], \"SessionEnd\": [{\"hooks\": [" + ownEntry(secondArgs) + "]}]}}");
    };
    EXPECT_TRUE(HookSettingsEditor::isInstalled(tree("[]", "[]")));
    // Non-string items in args are dropped, so ["--capture", 7] yields just "--capture".
    EXPECT_EQ(HookSettingsEditor::installedArguments(tree("[\"--capture\", 7]", "[]")),
              std::vector<std::string>{"--capture"});
    // Only the first own entry is read: when its args are an object or empty, the second entry's
    // "--capture" is never reported.
    EXPECT_TRUE(HookSettingsEditor::installedArguments(tree("{}", "[\"--capture\"]")).empty());
    EXPECT_TRUE(HookSettingsEditor::installedArguments(tree("[]", "[\"--capture\"]")).empty());

    // None of these shapes holds an own entry, whether "hooks" is missing, the wrong type, holds a
    // non-list event or only a similar name.
    for (const char* file : {"{}", "[]", "{\"hooks\": []}", "{\"hooks\": {\"Stop\": {}}}",
                             "{\"hooks\": {\"Stop\": [{\"hooks\": [{\"command\": \"my-quorvel-hook\"}]}]}}"}) {
        EXPECT_FALSE(HookSettingsEditor::isInstalled(parsed(file))) << file;
        EXPECT_TRUE(HookSettingsEditor::installedArguments(parsed(file)).empty()) << file;
    }
}

TEST(HookSettingsEditorTest, OnlyTheFirstHooksMemberIsReadAndChanged) {
    // Two "hooks" members: the first is empty and the second holds an own entry.
    const std::string file = "{\"hooks\": {}, \"hooks\": {\"Stop\": [{\"hooks\": [" + ownEntry() + "]}]}}";
    // Status, uninstall and install all use the first "hooks" member only. Status therefore sees
    // nothing, uninstall changes nothing, and install fills the first member while the second
    // comes through unchanged.
    EXPECT_FALSE(HookSettingsEditor::isInstalled(parsed(file)));
    EXPECT_EQ(uninstalled(file), parsed(file).formatted("  "));
    const JSONValue result = parsed(installed(file));
    ASSERT_EQ(result.members()->size(), 2u);
    // The first member ends with exactly one event per registered spec.
    EXPECT_EQ(result.members()->at(0).value.members()->size(), HookSettingsEditor::hooks().size());
    EXPECT_EQ(result.members()->at(1).value, parsed(file).members()->at(1).value);
}

TEST(HookSettingsEditorTest, RegistrationTable) {
    // The agent's own names, in the order of the fixed layout: its settings file holds them.
    const JSONValue fresh = parsed(freshInstall);
    std::vector<std::string> inFreshInstall;
    for (const auto& member : *fresh.member("hooks")->members()) inFreshInstall.push_back(member.key);
    // The default registration order must equal the event order of the fixed fresh-install text.
    EXPECT_EQ(registeredEvents(), inFreshInstall);
    // The agent waits for SessionEnd alone, and only briefly.
    for (const HookSpec& spec : HookSettingsEditor::hooks(AgentVersion(999, 0, 0))) {
        if (spec.event == "SessionEnd") {
            EXPECT_EQ(spec, (HookSpec{"SessionEnd", std::nullopt, 2}));
            EXPECT_FALSE(spec.isAsync());
        } else {
            EXPECT_TRUE(spec.isAsync()) << spec.event;
        }
    }
}

// An agent shown an event it doesn't know warns the user at every start: such an entry is
// written only for an agent that knows it, and an install for an older one takes it out again.
TEST(HookSettingsEditorTest, AnEventOfNewerAgentsIsRegisteredOnlyForAnAgentThatKnowsIt) {
    // The cutoff sits at 2.1.337, and the four-argument form of that version counts as not knowing
    // Interrupt, so the three numbers alone do not decide it.
    const std::vector<std::pair<std::optional<AgentVersion>, bool>> agents{
        {std::nullopt, false},
        {AgentVersion(2, 1, 197), false},
        {AgentVersion(2, 1, 332), false},
        {AgentVersion(2, 1, 337, false), false},
        {AgentVersion(2, 1, 337), true},
        {AgentVersion(2, 1, 346), true},
        {AgentVersion(3, 0, 0), true},
    };
    // A user's own Interrupt entry, which must survive an install for any agent.
    const std::string usersOwn =
        R"({"hooks": {"Interrupt": [{"hooks": [{"type": "command", "command": "say stop"}]}]}})";
    for (const auto& [agent, knowsInterrupt] : agents) {
        SCOPED_TRACE(agent ? agent->text() : "no agent");
        std::vector<std::string> events;
        for (const HookSpec& spec : HookSettingsEditor::hooks(agent)) events.push_back(spec.event);
        const auto interrupt = std::find(events.begin(), events.end(), "Interrupt");
        EXPECT_EQ(interrupt != events.end(), knowsInterrupt);
        if (knowsInterrupt) {
            // When known, Interrupt is registered last, with no matcher and no timeout.
            EXPECT_EQ(HookSettingsEditor::hooks(agent).back(), (HookSpec{"Interrupt", std::nullopt, std::nullopt}));
        }
        // Every other event is registered for every agent, in the same order.
        events.erase(std::remove(events.begin(), events.end(), "Interrupt"), events.end());
        EXPECT_EQ(events, registeredEvents());

        // Installed over the newest agent's entries, and over a user's own entry for the event.
        for (const std::string& before : {std::string(installed("{}", {})), usersOwn}) {
            const auto newest = HookSettingsEditor::install(parsed(before), helper, {}, AgentVersion(2, 1, 346));
            ASSERT_TRUE(newest.hasValue());
            const auto result = HookSettingsEditor::install(*newest, helper, {}, agent);
            ASSERT_TRUE(result.hasValue());
            // What the entries were written for, the user's own entry not counting.
            EXPECT_EQ(HookSettingsEditor::installedFor(*newest), AgentVersion(2, 1, 337));
            EXPECT_EQ(HookSettingsEditor::installedFor(*result),
                      knowsInterrupt ? std::optional(AgentVersion(2, 1, 337)) : std::nullopt);
            const JSONValue* groups = result->member("hooks")->member("Interrupt");
            const bool userHadOne = before == usersOwn;
            // The Interrupt member survives when either an own group or the user's group is left
            // in it.
            ASSERT_EQ(groups != nullptr, knowsInterrupt || userHadOne);
            if (!groups) continue;
            // The user's own entry stays whatever the agent; ours only for an agent that knows it.
            EXPECT_EQ(groups->elements()->size(), (userHadOne ? 1u : 0u) + (knowsInterrupt ? 1u : 0u));
        }
    }
}

// An event the engine tells apart but the agent is never told to send would simply never
// arrive: nothing else fails, the state it drives is just never reached.
TEST(HookSettingsEditorTest, AFreshInstallRegistersEveryEventTheEngineTellsApart) {
    // Installing for version 999.0.0 registers every version-gated event as well.
    const auto newest = HookSettingsEditor::install(parsed("{}"), helper, {}, AgentVersion(999, 0, 0));
    ASSERT_TRUE(newest.hasValue());
    const JSONValue installedTree = *newest;
    const JSONValue* events = installedTree.member("hooks");
    ASSERT_TRUE(events && events->isObject());
    std::vector<std::string> registered;
    for (const auto& event : *events->members()) registered.push_back(event.key);

    // Every kind before `other`, counted from the enumeration itself, so a kind left out of
    // `namedHookEventKinds` is caught here too.
    std::vector<std::string> told;
    // Counting up to `other` assumes the kinds are numbered from zero without gaps, with `other`
    // after every named kind.
    for (int index = 0; index < static_cast<int>(HookEventKind::other); ++index) {
        const auto kind = static_cast<HookEventKind>(index);
        const std::string name(agentNameOf(kind));
        SCOPED_TRACE("kind #" + std::to_string(index) + " " + name);
        // Each kind must have an agent name that hookEventKindNamed maps back to it, and must be
        // registered exactly once.
        ASSERT_FALSE(name.empty()) << "a kind the engine tells apart has the agent's name";
        EXPECT_EQ(hookEventKindNamed(name), kind) << "listed in namedHookEventKinds";
        told.push_back(name);
        EXPECT_EQ(std::count(registered.begin(), registered.end(), name), 1)
            << "the installer's list registers each event the engine tells apart once";
    }
    // Equal sizes mean namedHookEventKinds lists no kind beyond those counted from the
    // enumeration.
    EXPECT_EQ(told.size(), namedHookEventKinds.size());
    // And nothing else: the helper would run for an event that only refreshes its session.
    for (const std::string& name : registered) {
        // Every installed event must map to a named kind, so none falls through to `other`.
        EXPECT_NE(hookEventKindNamed(name), HookEventKind::other) << name << " is installed but not told apart";
    }
}

}  // namespace
}  // namespace quorvel
