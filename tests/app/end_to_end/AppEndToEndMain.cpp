// The main of the app's end-to-end programs: a Qt core application for the testbed's bus
// stand-ins, and a throw-away home for whatever the bus starts.
#include "tests/app/end_to_end/AppEndToEndTestbed.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    // Services the bus starts on the app's behalf (the keyring) get a throw-away home and
    // runtime folder too, so nothing of the user's is touched, not even the socket of a
    // keyring the user runs.
    quorvel::testing::TemporaryFolder servicesHome;
    const std::string runtime = servicesHome / "runtime";
    ::mkdir(runtime.c_str(), 0700);
    QMap<QString, QString> variables;
    variables.insert(QStringLiteral("HOME"), QString::fromStdString(servicesHome.path()));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        variables.insert(QString::fromUtf8(name), QString::fromStdString(servicesHome / name));
    }
    variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    qDBusRegisterMetaType<QMap<QString, QString>>();
    update << QVariant::fromValue(variables);
    QDBusConnection::sessionBus().call(update);
    return RUN_ALL_TESTS();
}
