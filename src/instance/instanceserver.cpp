#include "instance/instanceserver.h"

#include "instance/instanceconnection.h"
#include "instance/instancesocket.h"
#include "storage/translatedtext.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr qint64 maxLineLength = 64;
constexpr int lineTimeoutMs = 2000;
constexpr int acceptRetryMs = 200;
// At most this many connections are served at once; the ones beyond are closed as they come, so
// that a flood of them cannot take the descriptors that saving and the X connection need.
constexpr int servedAtOnce = 8;
// Nor is one kept while fewer descriptors than this are left under the process's limit.
constexpr int descriptorsKeptFree = 6;

// Whether a connection on descriptor fd, the lowest one free a moment ago, leaves fewer than
// descriptorsKeptFree under the limit.
bool leavesTooFewDescriptors(int fd)
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    return rlim_t(fd) + descriptorsKeptFree >= limit.rlim_cur;
}

} // namespace

InstanceServer::InstanceServer(QString socketPath, QObject *parent)
    : QObject(parent), socketPath_(std::move(socketPath)), acceptPause_(new QTimer(this))
{
    acceptPause_->setSingleShot(true);
    acceptPause_->setInterval(acceptRetryMs);
    connect(acceptPause_, &QTimer::timeout, this, [this] {
        if (acceptNotifier_)
            acceptNotifier_->setEnabled(true);
    });
}

InstanceServer::~InstanceServer()
{
    close();
}

void InstanceServer::close()
{
    if (listener_ < 0)
        return;
    delete acceptNotifier_;
    acceptNotifier_ = nullptr;
    ::close(std::exchange(listener_, -1));
    // Removes the socket file, and only while it is the one this server made.
    struct stat info = {};
    const QByteArray path = QFile::encodeName(socketPath_);
    if (::lstat(path.constData(), &info) == 0 && info.st_dev == socketDevice_
        && info.st_ino == socketInode_)
        ::unlink(path.constData());
}

bool InstanceServer::listen()
{
    if (socketPath_.isEmpty()) {
        error_ = translatedText("InstanceServer", "no place for the socket");
        return false;
    }
    const QByteArray path = QFile::encodeName(socketPath_);
    sockaddr_un address = {};
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        error_ = translatedText("InstanceServer", "the path is too long for a socket");
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const auto failed = [this](const char *what, int fd) {
        error_ = QStringLiteral("%1: %2").arg(
            QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    };
    // Whatever is in the socket's place but a directory goes: a socket an earlier run left, or
    // anything else put there. The place lies in a directory only this user can change, and this
    // process holds the lock, so nothing there is another live instance's. A directory makes
    // bind() fail below.
    struct stat existing = {};
    if (::lstat(path.constData(), &existing) == 0 && !S_ISDIR(existing.st_mode))
        ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return failed("socket", fd);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return failed("bind", fd);
    // Owner only before anyone can connect: until listen(), a connection is refused.
    struct stat bound = {};
    if (::chmod(path.constData(), S_IRWXU) != 0 || ::lstat(path.constData(), &bound) != 0
        || ::listen(fd, SOMAXCONN) != 0) {
        const int reason = errno;
        ::unlink(path.constData());
        errno = reason;
        return failed("listen", fd);
    }
    listener_ = fd;
    socketDevice_ = bound.st_dev;
    socketInode_ = bound.st_ino;
    // Qt's QLocalServer closes itself and removes its socket when one accept() fails, as it does
    // when the descriptors run out; this one waits in that case and goes on.
    acceptNotifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, &InstanceServer::acceptOne);
    return true;
}

QString InstanceServer::errorString() const
{
    return error_;
}

void InstanceServer::acceptOne()
{
    const auto accept = [this] {
        int fd = -1;
        do
            fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
        return fd;
    };
    const int fd = accept();
    if (fd < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // No descriptor or memory to spare (EMFILE, ENFILE, ENOBUFS, ENOMEM): the connection
        // waits in the queue, and the listener stays readable, so look again in a moment instead
        // of at once. The start behind it is served once descriptors are free again, or tells
        // its user that this instance does not answer.
        acceptNotifier_->setEnabled(false);
        acceptPause_->start();
        return;
    }
    if (served_ >= servedAtOnce || leavesTooFewDescriptors(fd)) {
        ::close(fd);
        return;
    }
    // The socket file's mode keeps other users out already; the kernel's word on the peer still
    // holds when that mode was changed.
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    serve(new InstanceConnection(fd, maxLineLength, this));
}

void InstanceServer::deliverRequests()
{
    delivering_ = true;
    const std::vector<Request> waiting = std::exchange(waiting_, {});
    for (const Request &request : waiting)
        carryOut(request);
}

void InstanceServer::serve(InstanceConnection *connection)
{
    ++served_;
    connect(connection, &QObject::destroyed, this, [this] { --served_; });
    // A client that never ends its line would otherwise keep its connection for ever.
    auto *lineTimer = new QTimer(connection);
    lineTimer->setSingleShot(true);
    connect(lineTimer, &QTimer::timeout, connection, &InstanceConnection::drop);
    lineTimer->start(lineTimeoutMs);
    connect(connection, &InstanceConnection::lineRead, this,
        [this, connection, lineTimer](const QByteArray &line) {
            delete lineTimer;
            takeRequest(connection, line);
        });
}

void InstanceServer::takeRequest(InstanceConnection *connection, const QByteArray &line)
{
    const auto asked = std::string_view(line.constData(), std::size_t(line.size()));
    if (asked != reopenRequestLine && asked != restoreRequestLine) {
        connection->drop();
        return;
    }
    // While the program launches, a reopen would open a note before the saved ones are restored,
    // and its save would replace them; the start that asked waits for its answer meanwhile.
    const Request request{connection, asked == reopenRequestLine};
    if (delivering_)
        carryOut(request);
    else
        waiting_.push_back(request);
}

void InstanceServer::carryOut(const Request &request)
{
    InstanceConnection *connection = request.connection;
    if (!connection)
        return;
    // A start waits for the answer with its end open. One that has hung up gave up waiting (this
    // instance was stopped or busy) and has told its user so; carrying out its request now would
    // open a note nobody expects any more.
    if (connection->abandoned()) {
        connection->drop();
        return;
    }
    // On its way out this one carries out nothing; the start that asked waits for it to end.
    if (quitting_ && quitting_()) {
        connection->answer(quittingLine);
        return;
    }
    if (request.reopen)
        emit reopenRequested();
    // Sent after the request was carried out, so that the new start ends only once it has been.
    connection->answer(handedOverLine);
}
