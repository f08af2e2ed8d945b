/*
 * Shows and takes back desktop banners through the session bus's notification service, with every
 * call asynchronous. The constructor starts tracking which unique name owns the service;
 * `setOwner` then forgets whether markup is read, drops banners recorded for any other owner, asks
 * the new owner's capabilities and sends withdrawals queued while the owner was unknown. `add`
 * marks a banner pending and `notify` sends it: as plain text straight to an owner known not to
 * read markup, otherwise escaped to the well-known name. The reply's sender and number go into
 * `shown_`, which `remove` uses to close the banner; a `remove` while the banner is pending is
 * held until that reply. All replies arrive on the thread of `calls_`, which owns every watcher,
 * so destroying the center ends their callbacks.
 */
#include "platform/qt/FreedesktopNotificationCenter.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <utility>
#include <vector>

#include "platform/desktop/NotificationSettingsTool.hpp"

namespace quorvel {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// To whoever serves, or to one service by its own name.
QDBusMessage methodCall(const QString& method, const QString& to = service) {
    // `to` is the well-known name by default, or one owner's unique name, so the call reaches that
    // process even when the name has changed hands.
    return QDBusMessage::createMethodCall(to, path, interface, method);
}

DesktopError noBus(const QDBusConnection& connection) {
    const QString reason = connection.lastError().message();
    return DesktopError{reason.isEmpty() ? std::string("No D-Bus session bus")
                                         : "No D-Bus session bus: " + reason.toStdString()};
}

// Falls back to the error's name when the bus gave no message text.
DesktopError errorOf(const QDBusError& error) {
    const QString text = error.message().isEmpty() ? error.name() : error.message();
    return DesktopError{text.toStdString()};
}

// Calls `method` and hands the finished call to `finished`, on `owner`'s thread.
template <typename Finished>
void callAsync(QDBusConnection& connection, QObject* owner, const QDBusMessage& message, Finished finished) {
    // The watcher is a child of `owner`, so one whose call never finishes is still deleted with
    // it; `deleteLater` only takes effect after the callback has used it.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(message), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [watcher, finished = std::move(finished)]() mutable {
                         watcher->deleteLater();
                         finished(*watcher);
                     });
}

}  // namespace

FreedesktopNotificationCenter::SettingsLookup FreedesktopNotificationCenter::SettingsLookup::fromEnvironment() {
    // No folders, so `openSettings` searches PATH for the settings programs.
    return SettingsLookup{qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString(), {}};
}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(Sender sender, QDBusConnection connection,
                                                             SettingsLookup settingsLookup)
    : sender_(std::move(sender)),
      connection_(std::move(connection)),
      settingsLookup_(std::move(settingsLookup)),
      calls_(std::make_unique<QObject>()) {
    watchOwner();
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() = default;

void FreedesktopNotificationCenter::watchOwner() {
    // Without a bus `owner_` stays unknown for good; `withdraw` returns early in that case anyway.
    if (!connection_.isConnected()) return;
    // Watched before the owner is asked: a change after the answer is seen as a change.
    auto* watcher =
        new QDBusServiceWatcher(service, connection_, QDBusServiceWatcher::WatchForOwnerChange, calls_.get());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, calls_.get(),
                     [this](const QString&, const QString&, const QString& newOwner) {
                         // A signal is newer than any GetNameOwner answer, so once one is seen
                         // that answer is ignored.
                         ownerChangeSeen_ = true;
                         setOwner(newOwner);
                     });
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << service;
    callAsync(connection_, calls_.get(), ask, [this](QDBusPendingCallWatcher& call) {
        if (ownerChangeSeen_) return;
        const QDBusPendingReply<QString> owner = call;
        // An error means the name has no owner: the empty string records "known to have none",
        // unlike an unset `owner_`, which means "not yet known".
        setOwner(owner.isError() ? QString() : owner.value());
    });
}

void FreedesktopNotificationCenter::setOwner(const QString& owner) {
    // The same owner again changes nothing: the recorded banners and capabilities still hold.
    if (owner_ == owner) return;
    owner_ = owner;
    // Unknown until GetCapabilities answers; meanwhile `add` sends escaped text to the well-known
    // name.
    markup_.reset();
    // Another service's numbers name other banners, or none.
    const std::string name = owner.toStdString();
    // An empty owner matches no recorded server, so every recorded banner is dropped.
    std::erase_if(shown_, [&](const auto& entry) { return entry.second.server != name; });
    if (!owner.isEmpty()) {
        callAsync(connection_, calls_.get(), methodCall(QStringLiteral("GetCapabilities"), owner),
                  [this, owner](QDBusPendingCallWatcher& call) {
                      // An answer from an owner that has since been replaced is ignored.
                      if (owner_ != owner) return;
                      const QDBusPendingReply<QStringList> capabilities = call;
                      // A service that won't say is taken to read markup.
                      markup_ = capabilities.isError() || capabilities.value().contains(QStringLiteral("body-markup"));
                  });
    }
    // Moved out and cleared first, so the list is empty afterwards; with `owner_` now set,
    // `withdraw` sends or drops each entry rather than queuing it again.
    std::vector<Shown> waiting = std::move(withdrawalsWaiting_);
    withdrawalsWaiting_.clear();
    for (const Shown& shown : waiting) withdraw(shown);
}

void FreedesktopNotificationCenter::handOver() {
    // Qt writes to the bus from a thread of its own, in the order messages were sent: once
    // that thread has run what was queued after them, they are written (libdbus writes at once
    // while the socket takes it), and a death of this process no longer loses them.
    QObject* onBusThread = connection_.interface();
    // Skipped without an interface object, or on the bus thread itself, where a blocking queued
    // call to its own thread would deadlock.
    if (!onBusThread || onBusThread->thread() == QThread::currentThread()) return;
    QMetaObject::invokeMethod(
        onBusThread, [] {}, Qt::BlockingQueuedConnection);
}

// Escapes only &, < and >, for a service that reads body markup: "a<b & c" becomes "a&lt;b &amp;
// c".
QString FreedesktopNotificationCenter::markupEscaped(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        if (character == u'&') {
            escaped += QStringLiteral("&amp;");
        } else if (character == u'<') {
            escaped += QStringLiteral("&lt;");
        } else if (character == u'>') {
            escaped += QStringLiteral("&gt;");
        } else {
            escaped += character;
        }
    }
    return escaped;
}

// Byte urgency of the notification protocol: 0 low, 1 normal; time-sensitive banners stay normal
// and never reach 2 (critical).
unsigned char FreedesktopNotificationCenter::urgency(Banner::InterruptionLevel level) {
    switch (level) {
        case Banner::InterruptionLevel::passive: return 0;
        case Banner::InterruptionLevel::active:
        case Banner::InterruptionLevel::timeSensitive: return 1;
    }
    // For a value outside the enum.
    return 1;
}

void FreedesktopNotificationCenter::requestAuthorization(AuthorizationCompletion completion) {
    // The desktop asks nobody's permission for banners: an answering service is the grant.
    if (!connection_.isConnected()) {
        completion(unexpected(noBus(connection_)));
        return;
    }
    callAsync(connection_, calls_.get(), methodCall(QStringLiteral("GetServerInformation")),
              [completion = std::move(completion)](QDBusPendingCallWatcher& call) {
                  if (call.isError()) {
                      completion(unexpected(errorOf(call.error())));
                  } else {
                      completion(true);
                  }
              });
}

void FreedesktopNotificationCenter::bannersAllowed(AllowedCompletion completion) {
    // Never an error: no bus or a failed call both mean false.
    if (!connection_.isConnected()) {
        completion(false);
        return;
    }
    callAsync(connection_, calls_.get(), methodCall(QStringLiteral("GetServerInformation")),
              [completion = std::move(completion)](QDBusPendingCallWatcher& call) { completion(!call.isError()); });
}

void FreedesktopNotificationCenter::add(const Banner& banner, AddCompletion completion) {
    if (!connection_.isConnected()) {
        completion(unexpected(noBus(connection_)));
        return;
    }
    // Marks the banner pending before sending, so a `remove` before the reply is held rather than
    // lost.
    pending_.insert(banner.identifier);
    std::optional<QString> plainTo;
    // Plain text only when the owner is known, not empty and has said it doesn't read markup.
    if (markup_ == false && owner_ && !owner_->isEmpty()) plainTo = *owner_;
    notify(banner, plainTo, std::move(completion));
}

void FreedesktopNotificationCenter::notify(const Banner& banner, const std::optional<QString>& plainTo,
                                           AddCompletion completion) {
    const QString body = QString::fromStdString(banner.body);
    QVariantMap hints;
    // A QVariant of unsigned char goes on the bus as a byte, the type the protocol expects for
    // urgency.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgency(banner.interruptionLevel)));
    // The app plays its own alert sounds.
    hints.insert(QStringLiteral("suppress-sound"), true);
    if (!sender_.desktopEntry.isEmpty()) hints.insert(QStringLiteral("desktop-entry"), sender_.desktopEntry);
    QDBusMessage message = methodCall(QStringLiteral("Notify"), plainTo.value_or(service));
    // Notify's arguments: app name, 0 to replace no banner, icon, summary, body, no actions,
    // hints, and -1 for the service's own timeout.
    message << sender_.appName << 0u << sender_.iconName << QString::fromStdString(banner.title)
            << (plainTo ? body : markupEscaped(body)) << QStringList() << hints << -1;
    callAsync(connection_, calls_.get(), message,
              [this, banner, plain = plainTo.has_value(),
               completion = std::move(completion)](QDBusPendingCallWatcher& call) mutable {
                  const std::string& identifier = banner.identifier;
                  if (call.isError()) {
                      const QDBusError error = call.error();
                      // The service that shows plain text left before the banner reached it:
                      // whoever serves now gets it, escaped.
                      if (plain && (error.type() == QDBusError::ServiceUnknown ||
                                    error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))) {
                          // Resent to the well-known name; the identifier stays in `pending_`, so
                          // a `remove` during the retry is still held.
                          notify(banner, std::nullopt, std::move(completion));
                          return;
                      }
                      // A failed banner leaves no pending mark and no held removal behind.
                      pending_.erase(identifier);
                      removedWhilePending_.erase(identifier);
                      completion(unexpected(errorOf(call.error())));
                      return;
                  }
                  pending_.erase(identifier);
                  const bool removed = removedWhilePending_.erase(identifier) > 0;
                  const QDBusPendingReply<uint> number = call;
                  // The server is the reply's sender unique name, which `withdraw` later compares
                  // with `owner_`; the number is 0 when the reply can't be read.
                  const Shown shown{call.reply().service().toStdString(), number.isError() ? 0u : number.value()};
                  // Numbers start at 1: without one the banner can't be taken back.
                  if (shown.number != 0) {
                      shown_[identifier] = shown;
                      // A removal held while pending is carried out now: the identifier has left
                      // `pending_`, so `remove` goes on to `withdraw`.
                      if (removed) remove(identifier);
                  }
                  // Completes with the result even when the number is 0 and nothing was recorded.
                  completion(shown);
              });
    handOver();
}

void FreedesktopNotificationCenter::remove(const std::string& identifier) {
    if (pending_.contains(identifier)) {
        removedWhilePending_.insert(identifier);
        return;
    }
    const auto shown = shown_.find(identifier);
    if (shown == shown_.end()) return;
    // Copied before the erase, which invalidates the iterator.
    const Shown taken = shown->second;
    shown_.erase(shown);
    withdraw(taken);
}

void FreedesktopNotificationCenter::withdraw(const Shown& shown) {
    if (!connection_.isConnected() || shown.number == 0) return;
    // Owner not yet known: queued until `setOwner` replays it.
    if (!owner_) {
        withdrawalsWaiting_.push_back(shown);
        return;
    }
    // A service gone since left its banners with it; its numbers may name another's now.
    if (owner_->toStdString() != shown.server) return;
    QDBusMessage message = methodCall(QStringLiteral("CloseNotification"), *owner_);
    message << static_cast<uint>(shown.number);
    // The service may have let the banner go already; either way nothing more is to be done.
    connection_.send(message);
}

void FreedesktopNotificationCenter::openSettings(OpenSettingsCompletion completion) {
    const std::string& desktop = settingsLookup_.currentDesktop;
    // Tools are tried in order; the first that is found and starts completes the call.
    const std::vector<NotificationSettingsTool> tools = NotificationSettingsTool::forDesktop(desktop);
    std::string reason;
    // Set here only when no tool is known; a later start failure replaces it, and when every tool
    // is missing the list of missing ones below supplies it.
    if (tools.empty()) {
        reason = desktop.empty() ? "the desktop doesn't name itself (XDG_CURRENT_DESKTOP is empty)"
                                 : "no notification settings program is known for the desktop " + desktop;
    }
    std::string missing;
    for (const NotificationSettingsTool& tool : tools) {
        const QString program =
            QStandardPaths::findExecutable(QString::fromStdString(tool.program), settingsLookup_.folders);
        if (program.isEmpty()) {
            missing += (missing.empty() ? "" : ", ") + tool.program;
            continue;
        }
        QStringList arguments;
        for (const std::string& argument : tool.arguments) arguments << QString::fromStdString(argument);
        if (QProcess::startDetached(program, arguments)) {
            completion(tool.commandLine());
            return;
        }
        reason = "couldn't start " + program.toStdString();
    }
    // E.g. tools "a" and "b" both not found give "…is installed (a, b)".
    if (reason.empty()) reason = "none of the desktop's notification settings programs is installed (" + missing + ")";

    if (!connection_.isConnected()) {
        completion(unexpected(SettingsUnavailable{reason, std::nullopt}));
        return;
    }
    // Asks the service's name to add to the failure; it stays absent when the call fails or the
    // name is empty.
    callAsync(connection_, calls_.get(), methodCall(QStringLiteral("GetServerInformation")),
              [reason, completion = std::move(completion)](QDBusPendingCallWatcher& call) {
                  const QDBusPendingReply<QString, QString, QString, QString> information = call;
                  std::optional<std::string> name;
                  // The first of GetServerInformation's four strings is the server's name (then
                  // vendor, version, spec version).
                  if (!information.isError() && !information.argumentAt<0>().isEmpty()) {
                      name = information.argumentAt<0>().toStdString();
                  }
                  completion(unexpected(SettingsUnavailable{reason, name}));
              });
}

}  // namespace quorvel
