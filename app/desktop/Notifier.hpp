#pragma once
// The app's own banners for the alerts that need the user: a run is done, an agent needs
// the user, an agent crashed. Banners carry no sound (the app plays its own). Main thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "kit/engine/Alert.hpp"
#include "kit/engine/Session.hpp"
#include "platform/desktop/NotificationCenter.hpp"
#include "platform/logging/Logger.hpp"

namespace quorvel {

class Notifier {
public:
    /// The needs-you banners shown, by their sessions, as the service knows them: kept with
    /// the sessions so a later run of the app can still take them back.
    using KeptBanners = std::map<std::string, NotificationCenter::Shown>;

    explicit Notifier(std::unique_ptr<NotificationCenter> center);
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    /// The banner for `alert` with a new identifier; absent for the kinds that never get one
    /// (broke, long run).
    static std::optional<NotificationCenter::Banner> banner(const Alert& alert);

    /// Asks for permission to show banners and logs the answer; `then` runs afterwards
    /// either way.
    void requestPermission(std::function<void()> then = {});
    /// Whether banners can appear now.
    void checkBannersAllowed(std::function<void(bool)> completion);
    /// Shows the banner of `alert`, if its kind gets one; a failure is logged, not retried.
    /// Done and crashed banners stay in the desktop's list for the user to clear. A needs-you
    /// banner asks something of the user that stops being true once its session moves on, so
    /// it is remembered until `withdrawStale` takes it back; a later banner of the same
    /// session takes it back too. Once the service has answered, it is among `kept`.
    void post(const Alert& alert);
    /// Takes back every needs-you banner whose session no longer needs the user, or is gone.
    void withdrawStale(const std::unordered_map<std::string, Session>& sessions);

    /// The needs-you banners shown and not taken back, for the sessions' save.
    KeptBanners kept() const;
    /// Banners an earlier run of the app kept: taken back as if posted by this one (a banner
    /// of this run's session stays its own).
    void adopt(const KeptBanners& banners);
    /// Runs when a service's answer adds a banner to `kept` (what a banner taken back leaves
    /// there does no harm: the same service is told to close it again); empty for none.
    void onKeptChanged(std::function<void()> changed) { keptChanged_ = std::move(changed); }
    /// Opens the desktop's notification settings. Where it can't (no known program for this
    /// desktop, none installed, or it won't start), it logs why and `shown` gets the line the
    /// windows show instead; when the program started, `shown` gets none.
    void openNotificationSettings(std::function<void(std::optional<std::string> line)> shown);

    /// The windows' line where the notification settings can't be opened: who manages the
    /// banners, by the name the service gives itself (absent when none answers).
    static std::string managedByServiceLine(const std::optional<std::string>& serverName);

private:
    /// A needs-you banner still shown.
    struct NeedsYou {
        /// The banner's identifier; empty for one an earlier run posted.
        std::string identifier;
        /// As the service knows it; absent until it has answered.
        std::optional<NotificationCenter::Shown> shown;
    };

    /// Takes back `banner`, by its identifier while this run knows it, else as kept.
    void takeBack(const NeedsYou& banner);

    std::unique_ptr<NotificationCenter> center_;
    /// The needs-you banner still shown for each session, by session.
    std::map<std::string, NeedsYou> needsYouShown_;
    std::function<void()> keptChanged_;
    Logger logger_;
};

}  // namespace quorvel
