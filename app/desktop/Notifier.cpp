/*
 * Turns alerts into desktop banners and keeps track of the needs-you banners so they can be taken
 * back. `post` gets the banner from `banner`, takes back the session's earlier needs-you banner,
 * and records the new one by its fresh identifier before the center is asked to add it; the
 * center's answer later fills in the `Shown` handle and fires `keptChanged_`. `withdrawStale`
 * drops the banners whose sessions moved on. `kept` and `adopt` carry the handles across runs, and
 * `takeBack` picks identifier or handle to close each one.
 */
#include "app/desktop/Notifier.hpp"

#include <utility>

#include "kit/engine/Quorvel.hpp"
#include "platform/SecureRandom.hpp"

namespace quorvel {

Notifier::Notifier(std::unique_ptr<NotificationCenter> center)
    : center_(std::move(center)), logger_(Quorvel::macBundleID, "Notifier") {}

std::optional<NotificationCenter::Banner> Notifier::banner(const Alert& alert) {
    using Level = NotificationCenter::Banner::InterruptionLevel;
    Level level = Level::active;
    switch (alert.kind) {
        case Alert::Kind::done:
        case Alert::Kind::crashed: level = Level::active; break;
        case Alert::Kind::needsYou: level = Level::timeSensitive; break;
        case Alert::Kind::broke:
        // These two kinds return before any banner is built, so `post` neither shows nor remembers
        // anything for them.
        case Alert::Kind::longRun: return std::nullopt;
    }
    // The identifier is new for every banner; `post` compares it in the center's answer to tell
    // whether the session's remembered banner is still this one.
    return NotificationCenter::Banner{
        .identifier = random::makeUuidString(),
        .title = alert.headline.oneLine(),
        .body = alert.detail.value_or(""),
        .threadIdentifier = alert.sessionID,
        .interruptionLevel = level,
    };
}

void Notifier::requestPermission(std::function<void()> then) {
    center_->requestAuthorization([this, then = std::move(then)](Expected<bool, DesktopError> granted) {
        if (granted) {
            logger_.info(std::string("Notification permission granted: ") + (*granted ? "true" : "false"));
        } else {
            logger_.error("Notification permission request failed: " + granted.error().message);
        }
        // Runs whether the request succeeded, was refused, or failed.
        if (then) then();
    });
}

void Notifier::checkBannersAllowed(std::function<void(bool)> completion) {
    center_->bannersAllowed(std::move(completion));
}

void Notifier::post(const Alert& alert) {
    const std::optional<NotificationCenter::Banner> content = banner(alert);
    if (!content) return;
    // Whatever the new alert's kind, the session's earlier needs-you banner is closed first, so a
    // session has at most one needs-you banner on screen.
    if (const auto earlier = needsYouShown_.find(alert.sessionID); earlier != needsYouShown_.end()) {
        takeBack(earlier->second);
        needsYouShown_.erase(earlier);
    }
    const bool needsYou = alert.kind == Alert::Kind::needsYou;
    // Recorded before the asynchronous add, with no handle yet, so a `withdrawStale` or a later
    // post that comes before the answer can still close it by identifier.
    if (needsYou) needsYouShown_[alert.sessionID] = NeedsYou{content->identifier, std::nullopt};
    center_->add(*content, [this, needsYou, session = alert.sessionID,
                            identifier = content->identifier](Expected<NotificationCenter::Shown, DesktopError> added) {
        if (!added) {
            logger_.error("Couldn't post banner: " + added.error().message);
            return;
        }
        if (!needsYou) return;
        // Unless taken back meanwhile, which the center sees to.
        const auto shown = needsYouShown_.find(session);
        // Example: needs-you A is posted, then needs-you B for the same session before A's answer;
        // the entry now holds B's identifier, so A's answer is dropped here.
        if (shown == needsYouShown_.end() || shown->second.identifier != identifier) return;
        shown->second.shown = *added;
        if (keptChanged_) keptChanged_();
    });
}

void Notifier::withdrawStale(const std::unordered_map<std::string, Session>& sessions) {
    // An entry stays only while its session is present and still in the needs-you state; any other
    // entry is taken back and erased.
    std::erase_if(needsYouShown_, [&](const auto& entry) {
        const auto session = sessions.find(entry.first);
        if (session != sessions.end() && session->second.state.kind() == SessionState::Kind::needsYou) return false;
        takeBack(entry.second);
        return true;
    });
}

Notifier::KeptBanners Notifier::kept() const {
    KeptBanners banners;
    for (const auto& [session, banner] : needsYouShown_) {
        // Entries the center has not answered for yet carry no handle and are left out.
        if (banner.shown) banners.emplace(session, *banner.shown);
    }
    return banners;
}

void Notifier::adopt(const KeptBanners& banners) {
    // `try_emplace` leaves a session's entry from this run untouched; adopted entries get an empty
    // identifier, which makes `takeBack` close them by handle.
    for (const auto& [session, shown] : banners) needsYouShown_.try_emplace(session, NeedsYou{{}, shown});
}

void Notifier::takeBack(const NeedsYou& banner) {
    // An identifier wins even when a handle is also known; an entry with neither is skipped.
    if (!banner.identifier.empty()) {
        center_->remove(banner.identifier);
    } else if (banner.shown) {
        center_->withdraw(*banner.shown);
    }
}

void Notifier::openNotificationSettings(std::function<void(std::optional<std::string> line)> shown) {
    center_->openSettings(
        [this, shown = std::move(shown)](Expected<std::string, NotificationCenter::SettingsUnavailable> opened) {
            if (opened) {
                logger_.info("Opened the desktop's notification settings: " + *opened);
                shown(std::nullopt);
                return;
            }
            logger_.error("Couldn't open the desktop's notification settings: " + opened.error().reason);
            // With the server name "X" the line reads "...notification service (X)."; with none,
            // it says no service is running.
            shown(managedByServiceLine(opened.error().serverName));
        });
}

std::string Notifier::managedByServiceLine(const std::optional<std::string>& serverName) {
    if (!serverName) return "Banners are managed by the desktop's notification service, and none is running.";
    return "Banners are managed by the desktop's notification service (" + *serverName + ").";
}

}  // namespace quorvel
