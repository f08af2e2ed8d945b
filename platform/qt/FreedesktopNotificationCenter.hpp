#pragma once
// Banners through the desktop's notification service (org.freedesktop.Notifications on the
// session bus). The service counts as allowing banners when it answers. Calls are
// asynchronous; completions run on the thread of the Qt event loop. The notification settings
// are the desktop's own program for them (see NotificationSettingsTool), started detached.
//
// What the service can do is asked once it is known who serves (at start), and again whenever
// another process takes the name over; a banner never waits for that answer. Outside text is
// never read as markup: until the service now serving has said it shows plain text, a body
// goes escaped to whoever serves (a service that shows plain text then shows the entities);
// plain only to that one service, by its own name on the bus, so a service that took over in
// between, and might read markup, never gets it (it gets the banner again, escaped, should
// the first be gone). The numbers a service gave its banners die with it: a banner is taken
// back only from the very service that showed it.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/NotificationCenter.hpp"

namespace quorvel {

class FreedesktopNotificationCenter final : public NotificationCenter {
public:
    /// Where the notification settings program is looked for.
    struct SettingsLookup {
        /// XDG_CURRENT_DESKTOP.
        std::string currentDesktop;
        /// The folders to search; empty for those of PATH.
        QStringList folders;

        /// The running session's desktop and PATH.
        static SettingsLookup fromEnvironment();
    };

    /// Who the banners are from, as the desktop ties them to the app's launcher entry.
    struct Sender {
        /// The name the service shows ("Quorvel").
        QString appName;
        /// The themed icon's name; empty for none.
        QString iconName;
        /// The launcher entry's name without ".desktop" (the "desktop-entry" hint, by which
        /// a desktop lists the app in its notification settings); empty for none.
        QString desktopEntry;
    };

    /// Posts as `sender` on `connection`, and starts watching who serves. Needs a Qt
    /// application object.
    explicit FreedesktopNotificationCenter(Sender sender, QDBusConnection connection = QDBusConnection::sessionBus(),
                                           SettingsLookup settingsLookup = SettingsLookup::fromEnvironment());
    ~FreedesktopNotificationCenter() override;

    void requestAuthorization(AuthorizationCompletion completion) override;
    void bannersAllowed(AllowedCompletion completion) override;
    /// Notify is written to the bus before the call returns (Qt's own thread for the bus is
    /// waited for, a few microseconds); the completion gives the service's own name and number.
    void add(const Banner& banner, AddCompletion completion) override;
    /// CloseNotification with the number the service gave the banner, to that service.
    void remove(const std::string& identifier) override;
    /// CloseNotification once it is known who serves, only when it is `shown.server`.
    void withdraw(const Shown& shown) override;
    /// Starts the first installed program of the desktop's tools; only a program that is there
    /// is started. Otherwise asks the service for its name (GetServerInformation).
    void openSettings(OpenSettingsCompletion completion) override;

    /// `text` with "&", "<" and ">" written as entities, for a service that reads markup.
    static QString markupEscaped(const QString& text);
    /// The "urgency" hint for a level: low (0) or normal (1). Never critical: services keep a
    /// critical notification until the user closes it, and every banner can go stale.
    static unsigned char urgency(Banner::InterruptionLevel level);

    /// Whether the service serving now reads markup in a body; absent until it has said.
    std::optional<bool> serviceReadsMarkup() const { return markup_; }

private:
    void watchOwner();
    /// Another process serves now (empty: none).
    void setOwner(const QString& owner);
    /// Sends Notify: plain to `plainTo`, the service by its own name, or escaped to whoever
    /// serves.
    void notify(const Banner& banner, const std::optional<QString>& plainTo, AddCompletion completion);
    /// Returns once the messages sent so far are written to the bus.
    void handOver();

    Sender sender_;
    QDBusConnection connection_;
    SettingsLookup settingsLookup_;
    /// The service's own name now: empty while none serves, absent until known.
    std::optional<QString> owner_;
    /// The owner came from a change seen on the bus, newer than the answer asked at start.
    bool ownerChangeSeen_ = false;
    /// Whether `owner_` reads markup; absent until it has said.
    std::optional<bool> markup_;
    /// Banners to take back once it is known who serves.
    std::vector<Shown> withdrawalsWaiting_;
    /// The banners shown, by their identifiers; until taken back or their service is gone.
    std::map<std::string, Shown> shown_;
    /// Banners taken back before the service answered their Notify.
    std::set<std::string> removedWhilePending_;
    /// Banners added whose Notify awaits its answer.
    std::set<std::string> pending_;
    // Owns the pending calls: once it is gone no completion runs.
    std::unique_ptr<QObject> calls_;
};

}  // namespace quorvel
