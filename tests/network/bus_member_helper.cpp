// A small program that is one member of a message bus, for the tests that
// need the members in processes of their own (killed, stopped, or simply
// apart from the server's). It writes what happens to it on its output, one
// line each:
//   "joined" or "refused"           the answer to its join
//   "list <addresses> <nicks>"      its two lists whenever they change
//                                   (each joined by ",", "-" when empty)
//   "close"                         the server's stop asked for the close
//   "dropped"                       (silent mode) the server closed on it
//   "flooded <n>"                   (flood mode) all its lines came back
//   "serving <port>"                (serve mode) the server listens
//   "members <n>"                   (serve mode) how many have joined
//   "memory <VmRSS> <VmHWM>"        (serve mode) its size now and its peak, KiB
//   "stopped <ms>"                  (serve mode) how long the stop took
// Commands on its input: "leave" disconnects; in serve mode "members",
// "memory", "reset-peak" (the peak starts afresh) and "stop" ask for the
// lines above; the end of the input disconnects (or stops) and ends the
// program.
//
//   qv_bus_member_helper <port> <nick> <address>   join 127.0.0.1:<port>
//   qv_bus_member_helper <port> --silent           connect and say nothing
//   qv_bus_member_helper <port> --flood <nick> <address> <lines>
//       join, send that many lines of 1000 bytes, at most 256 ahead of
//       those that came back, and read everything the server sends back
//   qv_bus_member_helper 0 --serve
//       serve the bus as "Server" at 127.0.0.1 on a port of the system's
//       choice, so that the server's own size can be told apart

#include "network/messagebus.h"
#include "network/sessionlog.h"
#include "tests/frame/procstatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString joined(const QStringList& items) { return items.isEmpty() ? QStringLiteral("-") : items.join(QLatin1Char(',')); }

// Calls `onLine` for every line of the input and `onEnd` at its end.
void readInput(QObject* owner, std::function<void(const QByteArray&)> onLine, std::function<void()> onEnd)
{
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, owner);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [=] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            notifier->setEnabled(false);
            onEnd();
            return;
        }
        pending->append(buffer, n);
        qsizetype at;
        while ((at = pending->indexOf('\n')) >= 0) {
            onLine(pending->left(at).trimmed());
            pending->remove(0, at + 1);
        }
    });
}

int silent(QCoreApplication& app, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return 2;
    say(QStringLiteral("connected"));
    QObject::connect(&socket, &QTcpSocket::disconnected, &app, [] { say(QStringLiteral("dropped")); });
    readInput(&app, [](const QByteArray&) {}, [&app] { app.quit(); });
    return app.exec();
}

int flood(QCoreApplication& app, quint16 port, const QByteArray& nick, const QByteArray& address, int total)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return 2;
    socket.write(nick + ':' + address + "\r\n");
    const QByteArray echo = nick + " : ";
    const QByteArray padding(1000 - 8, 'x');
    int sent = 0;
    int received = 0;
    bool joined = false;
    // Keeps at most 256 lines on their way, as a talker that waits for its
    // own lines to come back: the server takes all it is given and never
    // waits on anyone, so a talker that outran its own reading would be
    // dropped as one that does not read.
    const auto send = [&] {
        while (joined && sent < total && sent - received < 256) {
            socket.write(QByteArray::number(sent).rightJustified(6, '0') + padding + "\r\n");
            ++sent;
        }
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, &app, [&] {
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine();
            if (!joined && line.startsWith("OK")) {
                joined = true;
                say(QStringLiteral("joined"));
            } else if (line.startsWith(echo) && ++received == total) {
                say(QStringLiteral("flooded %1").arg(received));
            }
        }
        send();
    });
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &app, send);
    QObject::connect(&socket, &QTcpSocket::disconnected, &app, [] { say(QStringLiteral("dropped")); });
    readInput(&app, [](const QByteArray&) {}, [&app] { app.quit(); });
    return app.exec();
}

int serve(QCoreApplication& app)
{
    TSessionLog log;
    TClientServer bus(log, [] {});
    bus.SetNickName(QStringLiteral("Server"));
    bus.SetAddress(QStringLiteral("127.0.0.1"));
    if (!bus.StartServer(0))
        return 2;
    say(QStringLiteral("serving %1").arg(bus.ServerPort()));
    readInput(&app, [&bus](const QByteArray& command) {
        if (command == "members") {
            say(QStringLiteral("members %1").arg(bus.Presence().LanAddresses().size() - 1));
        } else if (command == "memory") {
            say(QStringLiteral("memory %1 %2").arg(statusKiB("VmRSS")).arg(statusKiB("VmHWM")));
        } else if (command == "reset-peak") {
            resetPeakResident();
        } else if (command == "stop") {
            QElapsedTimer stopping;
            stopping.start();
            bus.StopServer();
            say(QStringLiteral("stopped %1").arg(stopping.elapsed()));
        }
    }, [&app] { app.quit(); });
    return app.exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[2]) == "--serve")
        return serve(app);
    if (argc == 3 && QByteArray(argv[2]) == "--silent")
        return silent(app, quint16(QByteArray(argv[1]).toUInt()));
    if (argc == 6 && QByteArray(argv[2]) == "--flood")
        return flood(app, quint16(QByteArray(argv[1]).toUInt()), argv[3], argv[4], QByteArray(argv[5]).toInt());
    if (argc != 4)
        return 2;
    const int port = QByteArray(argv[1]).toInt();
    TSessionLog log;
    // Like the main window: the stop notice arrives on the bus thread and the
    // close (which disconnects the member) runs on the main thread.
    TClientServer* busRef = nullptr;
    TClientServer bus(log, [&app, &busRef] {
        QMetaObject::invokeMethod(&app, [&busRef] {
            say(QStringLiteral("close"));
            busRef->DisconnectClient();
        }, Qt::QueuedConnection);
    });
    busRef = &bus;
    bus.SetNickName(QString::fromUtf8(argv[2]));
    bus.SetAddress(QString::fromUtf8(argv[3]));
    bool accepted = false;
    try {
        accepted = bus.ConnectClient(QStringLiteral("127.0.0.1"), port);
    } catch (const std::exception&) {
    }
    if (!accepted) {
        say(QStringLiteral("refused"));
        return 1;
    }
    say(QStringLiteral("joined"));

    // The lists change on the bus thread; looking at them often is enough
    // to tell each settled state.
    QString last;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        QStringList nicks;
        QStringList addresses;
        bus.Presence().Snapshot(&nicks, &addresses);
        const QString now = QStringLiteral("list ") + joined(addresses) + QLatin1Char(' ') + joined(nicks);
        if (now != last) {
            last = now;
            say(now);
        }
    });
    watch.start(5);
    readInput(&app, [&bus](const QByteArray& command) {
        if (command == "leave")
            bus.DisconnectClient();
    }, [&app] { app.quit(); });
    const int code = app.exec();
    bus.DisconnectClient();
    return code;
}
