/*
 * Holds off sleep and idle through logind on the system bus: hold calls the login manager's
 * Inhibit in "block" mode and wraps the file descriptor it sends back in a Hold. logind keeps the
 * lock while that descriptor is open, so destroying the Hold releases it. The call blocks the
 * calling thread until logind answers or the timeout passes.
 */
#include "platform/qt/LogindSleepInhibitor.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <utility>

namespace quorvel {
namespace {

// How long hold waits for logind before the call fails.
constexpr int answerTimeoutMilliseconds = 3000;

class InhibitorHold final : public SleepInhibitor::Hold {
public:
    explicit InhibitorHold(int descriptor) : descriptor_(descriptor) {}
    // Closing this copy ends the lock once no other copy of the descriptor is open.
    ~InhibitorHold() override { ::close(descriptor_); }
    InhibitorHold(const InhibitorHold&) = delete;
    InhibitorHold& operator=(const InhibitorHold&) = delete;

private:
    int descriptor_;
};

}  // namespace

LogindSleepInhibitor::LogindSleepInhibitor(QString who, QDBusConnection connection)
    : who_(std::move(who)), connection_(std::move(connection)) {}

Expected<std::unique_ptr<SleepInhibitor::Hold>, DesktopError> LogindSleepInhibitor::hold(std::string_view reason) {
    // A bus that never connected fails at once, with the bus's own error text when it has one.
    if (!connection_.isConnected()) {
        const QString why = connection_.lastError().message();
        return unexpected(DesktopError{why.isEmpty() ? std::string("No D-Bus system bus")
                                                     : "No D-Bus system bus: " + why.toStdString()});
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // Inhibit's arguments in order: what is held off, who holds it, why, and the mode.
    call << QStringLiteral("sleep:idle") << who_
         << QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())) << QStringLiteral("block");
    const QDBusMessage reply = connection_.call(call, QDBus::Block, answerTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Some errors carry only a name, so the name is used when the message is empty.
        const QString why = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return unexpected(DesktopError{why.toStdString()});
    }
    const QList<QVariant> arguments = reply.arguments();
    const QDBusUnixFileDescriptor lock =
        arguments.isEmpty() ? QDBusUnixFileDescriptor() : qvariant_cast<QDBusUnixFileDescriptor>(arguments.first());
    if (!lock.isValid()) return unexpected(DesktopError{"logind sent no inhibitor lock"});
    // A copy of our own, so the lock lasts exactly as long as the hold.
    const int descriptor = ::fcntl(lock.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) return unexpected(DesktopError{"Couldn't keep the inhibitor lock"});
    return std::unique_ptr<SleepInhibitor::Hold>(std::make_unique<InhibitorHold>(descriptor));
}

}  // namespace quorvel
