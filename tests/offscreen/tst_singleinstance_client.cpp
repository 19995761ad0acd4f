// A second process for tst_singleinstance: claims a notes directory as a start of Pemblet does,
// or speaks to an instance socket directly, and prints what came of it on standard output.
//
//   claim DIR reopen|restore [TMPROOT]  claim, print the outcome, exit
//   hold DIR [MS]                       claim; as primary keep the lock MS ms, or until killed
//   serve DIR MS                        claim; as primary listen after MS ms, print each reopen
//   launch DIR AT BUSY [quit]           claim; as primary listen, and AT ms later spend BUSY ms
//                                       launching, then print "launched" and serve, or quit
//   send PATH BYTES                     connect, send BYTES, print the reply until end of file

#include "instanceoutcome.h"

#include "instance/instanceclaim.h"
#include "instance/instanceserver.h"
#include "instance/socketplaces.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Listens and prints "reopen" for every reopen request; prints "listen-failed" when it cannot.
bool listenSayingReopens(InstanceServer &server)
{
    QObject::connect(&server, &InstanceServer::reopenRequested, [] { say("reopen"); });
    if (server.listen())
        return true;
    say("listen-failed");
    return false;
}

InstanceClaim claim(const QString &directory, InstanceRequest request, const QString &temporaryRoot)
{
    SocketPlaces places = socketPlacesFromEnvironment();
    if (!temporaryRoot.isEmpty())
        places.temporaryRoot = temporaryRoot;
    ClaimPatience patience;
    // How long to wait for a holder that says it is quitting, when the test says.
    if (const int quitting = qEnvironmentVariableIntValue("PEMBLET_TEST_QUIT_PATIENCE_MS"))
        patience.quitting = std::chrono::milliseconds(quitting);
    InstanceClaim result = claimInstance(directory, request, places, patience);
    say(outcomeName(result.outcome));
    if (!result.message.empty())
        std::fprintf(stderr, "%s\n", result.message.c_str());
    return result;
}

int send(const QByteArray &path, const QByteArray &bytes)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0
        || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        say("refused");
        return 0;
    }
    if (::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL) < 0)
        std::perror("send");
    QByteArray reply;
    pollfd readable = {fd, POLLIN, 0};
    char buffer[64];
    while (::poll(&readable, 1, 10000) > 0) {
        const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
        if (received <= 0)
            break;
        reply.append(buffer, received);
    }
    ::close(fd);
    std::fwrite(reply.constData(), 1, static_cast<std::size_t>(reply.size()), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const QString mode = args.value(1);

    if (mode == QStringLiteral("claim") && args.size() >= 4) {
        const InstanceRequest request = args[3] == QStringLiteral("restore")
            ? InstanceRequest::Restore
            : InstanceRequest::Reopen;
        claim(args[2], request, args.value(4));
        return 0;
    }
    if (mode == QStringLiteral("hold") && args.size() >= 3) {
        const InstanceClaim held = claim(args[2], InstanceRequest::Reopen, {});
        if (held.outcome != InstanceClaim::Outcome::Primary)
            return 1;
        if (args.size() >= 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(args[3].toInt()));
        else
            for (;;)
                ::pause();
        return 0;
    }
    if (mode == QStringLiteral("serve") && args.size() >= 4) {
        const InstanceClaim held = claim(args[2], InstanceRequest::Reopen, {});
        if (held.outcome != InstanceClaim::Outcome::Primary)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(args[3].toInt()));
        QCoreApplication app(argc, argv);
        InstanceServer server(held.socketPath);
        if (!listenSayingReopens(server))
            return 1;
        server.deliverRequests();
        say("listening");
        return QCoreApplication::exec();
    }
    if (mode == QStringLiteral("launch") && args.size() >= 5) {
        const InstanceClaim held = claim(args[2], InstanceRequest::Reopen, {});
        if (held.outcome != InstanceClaim::Outcome::Primary)
            return 1;
        QCoreApplication app(argc, argv);
        InstanceServer server(held.socketPath);
        if (!listenSayingReopens(server))
            return 1;
        say("listening");
        // Events are served until then, so requests sent meanwhile have been read.
        const bool quit = args.value(5) == QStringLiteral("quit");
        QTimer::singleShot(args[3].toInt(), &server, [&server, busy = args[4].toInt(), quit] {
            std::this_thread::sleep_for(std::chrono::milliseconds(busy));
            say("launched");
            if (quit)
                QCoreApplication::exit(0);
            else
                server.deliverRequests();
        });
        return QCoreApplication::exec();
    }
    if (mode == QStringLiteral("send") && argc >= 4)
        return send(QByteArray(argv[2]), QByteArray(argv[3]));

    std::fprintf(stderr, "usage: %s claim|hold|serve|send ...\n", argv[0]);
    return 2;
}
