/*
 * Tests Notifier, which turns alerts into desktop banners and hands them to a NotificationCenter,
 * here a fake that records every call. Notifier::banner maps an alert to a banner, or to none,
 * according to its kind. post sends the banner through add, and add's completion reports it as
 * shown. A needs-you banner is remembered per session, so it can be taken back in three ways: by
 * withdrawStale, by a later banner of the same session, or, for a question adopted from an earlier
 * run, through withdraw with its shown record. Permission and settings requests log their outcome
 * and call the caller back.
 */
#include "app/desktop/Notifier.hpp"

#include <gtest/gtest.h>

#include "tests/support/DesktopServiceLog.hpp"

namespace quorvel {
namespace {

using Banner = NotificationCenter::Banner;
using Level = Banner::InterruptionLevel;
using testing::DesktopServiceLog;

// The fake records added banners, removed identifiers and withdrawn records, and answers each
// request from its public fields, so a test sets a field before the call it should affect.
class FakeNotificationCenter final : public NotificationCenter {
public:
    std::vector<Banner> added;
    std::vector<std::string> removed;
    std::vector<Shown> withdrawn;
    // When set, every add fails with this message instead of reporting a shown banner.
    std::optional<std::string> addFailure;
    /// Answers to `add` held back until `answer` (a service slow to answer).
    bool holdAnswers = false;
    // Each held completion keeps its banner's number, so answer() can report which banner was
    // shown.
    std::vector<std::pair<std::uint32_t, AddCompletion>> held;
    Expected<bool, DesktopError> authorization = true;
    bool allowed = true;
    int settingsOpened = 0;
    Expected<std::string, SettingsUnavailable> settingsAnswer = std::string("gnome-control-center notifications");

    void requestAuthorization(AuthorizationCompletion completion) override { completion(authorization); }
    void bannersAllowed(AllowedCompletion completion) override { completion(allowed); }
    void add(const Banner& banner, AddCompletion completion) override {
        added.push_back(banner);
        // The number is the banner's position in added, counting from 1, and it becomes the shown
        // record's id: the first banner is reported as {":1.7", 1}.
        const auto number = static_cast<std::uint32_t>(added.size());
        if (addFailure) {
            completion(unexpected(DesktopError{*addFailure}));
        } else if (holdAnswers) {
            held.emplace_back(number, std::move(completion));
        } else {
            completion(Shown{":1.7", number});
        }
    }
    void answer() {
        // std::exchange empties held before the completions run, so anything they add goes into a
        // fresh vector, not the one being walked.
        for (auto& [number, completion] : std::exchange(held, {})) completion(Shown{":1.7", number});
    }
    void remove(const std::string& identifier) override { removed.push_back(identifier); }
    void withdraw(const Shown& shown) override { withdrawn.push_back(shown); }
    void openSettings(OpenSettingsCompletion completion) override {
        ++settingsOpened;
        completion(settingsAnswer);
    }
};

// Builds an alert with a two-part headline and a detail; a case can override the session and the
// detail.
Alert alert(Alert::Kind kind, std::string session = "s1", std::optional<std::string> detail = "site \u00B7 4m") {
    Alert made;
    made.kind = kind;
    made.sessionID = std::move(session);
    made.headline = {"DONE.", "GO LOOK."};
    made.detail = std::move(detail);
    made.project = "site";
    return made;
}

TEST(NotifierTest, BannersCarryTheHeadlineDetailSessionAndLevelOfTheirKind) {
    // The level each kind should get; nullopt means the kind gets no banner at all.
    const std::vector<std::pair<Alert::Kind, std::optional<Level>>> cases = {
        {Alert::Kind::done, Level::active},    {Alert::Kind::needsYou, Level::timeSensitive},
        {Alert::Kind::crashed, Level::active}, {Alert::Kind::broke, std::nullopt},
        {Alert::Kind::longRun, std::nullopt},
    };
    for (const auto& [kind, level] : cases) {
        const auto banner = Notifier::banner(alert(kind));
        // Presence is checked first, so the dereferences below only run for kinds that get a
        // banner.
        ASSERT_EQ(banner.has_value(), level.has_value()) << rawValue(kind);
        if (!banner) continue;
        // The headline's two parts are joined with a single space.
        EXPECT_EQ(banner->title, "DONE. GO LOOK.");
        EXPECT_EQ(banner->body, "site \u00B7 4m");
        EXPECT_EQ(banner->threadIdentifier, "s1");
        EXPECT_EQ(banner->interruptionLevel, *level) << rawValue(kind);
    }
    // A missing detail gives an empty body, not a missing banner.
    EXPECT_EQ(Notifier::banner(alert(Alert::Kind::done, "s1", std::nullopt))->body, "");
}

TEST(NotifierTest, EachBannerHasANewIdentifierAndBannersOfASessionShareTheirThread) {
    const auto first = Notifier::banner(alert(Alert::Kind::done));
    const auto second = Notifier::banner(alert(Alert::Kind::needsYou));
    // The thread follows the session id, so two alerts of s1 share it.
    EXPECT_EQ(first->threadIdentifier, second->threadIdentifier);
    EXPECT_NE(first->identifier, second->identifier);
    // 36 characters is the length of a UUID in its hyphenated text form.
    EXPECT_EQ(first->identifier.size(), 36u);
}

class NotifierServiceTest : public ::testing::Test {
protected:
    // Notifier takes ownership of the fake, and the raw pointer lets the tests drive and inspect
    // the fake afterwards.
    NotifierServiceTest() {
        auto owned = std::make_unique<FakeNotificationCenter>();
        center = owned.get();
        notifier = std::make_unique<Notifier>(std::move(owned));
    }

    DesktopServiceLog log;
    FakeNotificationCenter* center = nullptr;
    std::unique_ptr<Notifier> notifier;
};

TEST_F(NotifierServiceTest, PostsOnlyTheKindsThatGetABanner) {
    // Broke and long-run alerts get no banner, so nothing reaches the center; the crash alert
    // below does.
    notifier->post(alert(Alert::Kind::broke));
    notifier->post(alert(Alert::Kind::longRun));
    EXPECT_TRUE(center->added.empty());

    notifier->post(alert(Alert::Kind::crashed));
    ASSERT_EQ(center->added.size(), 1u);
    EXPECT_EQ(center->added[0].title, "DONE. GO LOOK.");
    // A post that succeeds logs nothing.
    EXPECT_TRUE(log.lines("Notifier").empty());
}

TEST_F(NotifierServiceTest, OnlyANeedsYouBannerIsTakenBackOnceItsSessionNoLongerWaits) {
    // Builds a session with nothing but a state, for the session maps passed to withdrawStale.
    const auto session = [](SessionState state) {
        Session made;
        made.state = std::move(state);
        return made;
    };
    notifier->post(alert(Alert::Kind::needsYou, "s1"));
    notifier->post(alert(Alert::Kind::needsYou, "s2"));
    notifier->post(alert(Alert::Kind::done, "s3"));
    notifier->post(alert(Alert::Kind::crashed, "s4"));
    ASSERT_EQ(center->added.size(), 4u);

    // s1 still waits; s2's session is gone; the done and crashed ones stay though theirs moved on.
    notifier->withdrawStale(
        {{"s1", session(SessionState::needsYou("again"))}, {"s3", session(SessionState::running(quorvel::Run{}))}});
    // added[1] is s2's question, removed by its identifier because its session is gone. The s3 and
    // s4 banners stay because they are not questions.
    EXPECT_EQ(center->removed, std::vector<std::string>{center->added[1].identifier});
    // The user answered s1 and the agent runs on.
    notifier->withdrawStale({{"s1", session(SessionState::running(quorvel::Run{}))}});
    // Removals are appended as they happen, so s1's question follows s2's once s1 stops waiting.
    EXPECT_EQ(center->removed, (std::vector<std::string>{center->added[1].identifier, center->added[0].identifier}));
    // Each only once.
    notifier->withdrawStale({});
    // A question that was taken back is forgotten, so an empty map removes nothing more.
    EXPECT_EQ(center->removed.size(), 2u);
}

TEST_F(NotifierServiceTest, ALaterBannerOfASessionTakesBackItsQuestionButNothingElse) {
    notifier->post(alert(Alert::Kind::needsYou));
    notifier->post(alert(Alert::Kind::needsYou));
    notifier->post(alert(Alert::Kind::crashed));
    notifier->post(alert(Alert::Kind::done));
    ASSERT_EQ(center->added.size(), 4u);
    // The second question takes back the first, and the crash banner takes back the second. The
    // crash and done banners themselves are never removed.
    EXPECT_EQ(center->removed, (std::vector<std::string>{center->added[0].identifier, center->added[1].identifier}));
}

TEST_F(NotifierServiceTest, AQuestionIsKeptOnceTheServiceAnswersAndALaterRunTakesItBack) {
    const auto session = [](SessionState state) {
        Session made;
        made.state = std::move(state);
        return made;
    };
    int changes = 0;
    notifier->onKeptChanged([&] { ++changes; });
    // Completions are held back, so no banner counts as shown until answer() runs.
    center->holdAnswers = true;
    notifier->post(alert(Alert::Kind::needsYou, "s1"));
    notifier->post(alert(Alert::Kind::needsYou, "s2"));
    notifier->post(alert(Alert::Kind::done, "s3"));
    notifier->post(alert(Alert::Kind::needsYou, "s4"));
    // Taken back before the service answered: nothing to keep.
    notifier->withdrawStale(
        {{"s1", session(SessionState::needsYou("?"))}, {"s2", session(SessionState::needsYou("?"))}});
    // s4 is missing from the map, so its question is taken back while still unanswered. Nothing is
    // kept yet, because no answer has arrived.
    EXPECT_TRUE(notifier->kept().empty());
    center->answer();
    // Only s1 and s2 are kept: s4's question was already taken back, and s3's banner is not a
    // question. There are two changes, one per kept question.
    const Notifier::KeptBanners kept{{"s1", {":1.7", 1}}, {"s2", {":1.7", 2}}};
    EXPECT_EQ(notifier->kept(), kept);
    EXPECT_EQ(changes, 2);

    // The next run: the user answered s2 meanwhile; s1 still waits, until a new question
    // replaces it; a question of this run is not replaced by a kept one.
    auto owned = std::make_unique<FakeNotificationCenter>();
    FakeNotificationCenter& later = *owned;
    // A second Notifier over a new center plays the next run and starts from the first run's kept
    // records.
    Notifier again(std::move(owned));
    again.post(alert(Alert::Kind::needsYou, "s5"));
    // s5 already has a question from this run, which wins over the adopted record for s5.
    again.adopt({{"s1", {":1.7", 1}}, {"s2", {":1.7", 2}}, {"s5", {":1.3", 9}}});
    again.withdrawStale({{"s1", session(SessionState::needsYou("?"))},
                         {"s2", session(SessionState::running(quorvel::Run{}))},
                         {"s5", session(SessionState::needsYou("?"))}});
    // s2's session is running, so only its adopted record is taken back, through withdraw; s1
    // still waits.
    EXPECT_EQ(later.withdrawn, (std::vector<NotificationCenter::Shown>{{":1.7", 2}}));
    again.post(alert(Alert::Kind::needsYou, "s1"));
    // A new question for s1 withdraws the record adopted for it.
    EXPECT_EQ(later.withdrawn, (std::vector<NotificationCenter::Shown>{{":1.7", 2}, {":1.7", 1}}));
    // Adopted banners are taken back here only through withdraw, never through remove.
    EXPECT_TRUE(later.removed.empty());
    // The new center numbers its own banners: s5's question came first ({":1.7", 1}) and s1's
    // second ({":1.7", 2}), and these replace the adopted values.
    EXPECT_EQ(again.kept(), (Notifier::KeptBanners{{"s1", {":1.7", 2}}, {"s5", {":1.7", 1}}}));
}

TEST_F(NotifierServiceTest, ABannerThatCantBeShownIsLogged) {
    // Every add fails, so post must log the center's message as an error.
    center->addFailure = "The name org.freedesktop.Notifications was not provided by any .service files";
    notifier->post(alert(Alert::Kind::done));
    EXPECT_EQ(log.lines("Notifier"),
              (std::vector<std::string>{"error Couldn't post banner: The name org.freedesktop.Notifications was "
                                        "not provided by any .service files"}));
}

TEST_F(NotifierServiceTest, PermissionAnswersAndFailuresAreLoggedAndTheCallerGoesOn) {
    int continued = 0;
    // Three calls pass a continuation and one passes none. Each continuation runs whether
    // permission is granted, refused or fails.
    notifier->requestPermission([&] { ++continued; });
    center->authorization = false;
    notifier->requestPermission([&] { ++continued; });
    center->authorization = unexpected(DesktopError{"No D-Bus session bus"});
    notifier->requestPermission([&] { ++continued; });
    // Without a continuation the request is still made and logged, which gives the fourth line.
    notifier->requestPermission();

    EXPECT_EQ(continued, 3);
    EXPECT_EQ(log.lines("Notifier"), (std::vector<std::string>{
                                         "info Notification permission granted: true",
                                         "info Notification permission granted: false",
                                         "error Notification permission request failed: No D-Bus session bus",
                                         "error Notification permission request failed: No D-Bus session bus",
                                     }));
}

TEST_F(NotifierServiceTest, NotificationSettingsOpenOrTheLineSaysWhoManagesTheBanners) {
    struct Case {
        const char* name;
        Expected<std::string, NotificationCenter::SettingsUnavailable> answer;
        std::optional<std::string> line;
        std::string logged;
    };
    // When no settings tool starts, the line names the notification service that answered, or says
    // none is running.
    const Case cases[] = {
        {"a tool started", std::string("cinnamon-settings notifications"), std::nullopt,
         "info Opened the desktop's notification settings: cinnamon-settings notifications"},
        {"no tool, a service answers",
         unexpected(NotificationCenter::SettingsUnavailable{"no notification settings program is known for the desktop "
                                                            "sway",
                                                            "mako"}),
         "Banners are managed by the desktop's notification service (mako).",
         "error Couldn't open the desktop's notification settings: no notification settings program is known for the "
         "desktop sway"},
        {"no tool, no service",
         unexpected(
             NotificationCenter::SettingsUnavailable{"couldn't start /usr/bin/gnome-control-center", std::nullopt}),
         "Banners are managed by the desktop's notification service, and none is running.",
         "error Couldn't open the desktop's notification settings: couldn't start /usr/bin/gnome-control-center"},
    };
    for (const Case& c : cases) {
        // A fresh log for each case keeps earlier cases' lines out of the comparison.
        DesktopServiceLog caseLog;
        center->settingsAnswer = c.answer;
        // The outer optional shows whether the callback ran at all. The inner one is the line it
        // received, nullopt when the settings opened.
        std::optional<std::optional<std::string>> shown;
        notifier->openNotificationSettings([&](std::optional<std::string> line) { shown = std::move(line); });
        // The fake answers at once, so the callback must already have run when
        // openNotificationSettings returns.
        ASSERT_TRUE(shown.has_value()) << c.name;
        EXPECT_EQ(*shown, c.line) << c.name;
        EXPECT_EQ(caseLog.lines("Notifier"), std::vector<std::string>{c.logged}) << c.name;
    }
}

}  // namespace
}  // namespace quorvel
