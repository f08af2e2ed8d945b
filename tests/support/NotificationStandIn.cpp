// A stand-in for the desktop's notification service, as a program of its own on the session
// bus it is started on (a private one: a test's or a bench's): it answers as a notification
// server does and appends one line for each notification to the file its argument names,
// "<CLOCK_MONOTONIC nanoseconds> #<its number> <summary>\t<body>", and one for each it is asked
// to close, "<nanoseconds> close #<number>", flushed at once, so another process can count
// banners, see which were taken back, and time them against its own monotonic clock. The file is made once it owns
// the name (so its presence says the service is there); ends at SIGTERM or SIGINT.
//   notification_stand_in <file>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

class StandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit StandIn(std::FILE* out) : out_(out) {}
    void setOutput(std::FILE* out) { out_ = out; }

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("persistence")}; }

    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
                const QVariantMap&, int) {
        QString flatBody = body;
        flatBody.replace(QLatin1Char('\n'), QLatin1Char(' '));
        ++count_;
        if (!out_) return count_;
        std::fprintf(out_, "%lld #%u %s\t%s\n", now(), count_, summary.toUtf8().constData(),
                     flatBody.toUtf8().constData());
        std::fflush(out_);
        return count_;
    }

    void CloseNotification(uint id) {
        if (!out_) return;
        std::fprintf(out_, "%lld close #%u\n", now(), id);
        std::fflush(out_);
    }

    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Quorvel stand-in");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("stand-in");
    }

private:
    static long long now() {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }

    std::FILE* out_;
    uint count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: notification_stand_in <file>\n");
        return 2;
    }
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    QCoreApplication application(argc, argv);
    const int signalFd = ::signalfd(-1, &ending, SFD_CLOEXEC);
    QSocketNotifier onSignal(signalFd, QSocketNotifier::Read);
    QObject::connect(&onSignal, &QSocketNotifier::activated, &application, [] { QCoreApplication::quit(); });

    std::FILE* out = nullptr;
    StandIn standIn(nullptr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &standIn,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "notification_stand_in: couldn't own org.freedesktop.Notifications\n");
        return 1;
    }
    out = std::fopen(argv[1], "a");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    standIn.setOutput(out);
    const int status = QCoreApplication::exec();
    std::fclose(out);
    return status;
}

#include "NotificationStandIn.moc"
