// Gives one banner through the desktop's notification service of the session bus it is started
// on, then kills itself with SIGKILL the moment the call returns: the banner must reach the
// service all the same.
//   banner_then_kill
#include <QCoreApplication>

#include <csignal>

#include "platform/qt/FreedesktopNotificationCenter.hpp"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    quorvel::FreedesktopNotificationCenter center({QStringLiteral("Quorvel"), {}, {}});
    center.add(
        {"banner", "KILLED RIGHT AFTER.", "", "s1", quorvel::NotificationCenter::Banner::InterruptionLevel::active},
        [](quorvel::Expected<quorvel::NotificationCenter::Shown, quorvel::DesktopError>) {});
    std::raise(SIGKILL);
    return 1;
}
