#include "app/singleinstance.h"

#include "launcher/instancesocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr qint64 maxLineLength = 64;
constexpr milliseconds retryPause{100};
constexpr milliseconds graceAfterHangUp{1000};
constexpr int lineTimeoutMs = 2000;

std::string_view requestLine(InstanceRequest request)
{
    return request == InstanceRequest::Reopen ? reopenRequestLine : restoreRequestLine;
}

struct LockHolder {
    qint64 pid = 0;
    QString hostname;
    bool operator==(const LockHolder &) const = default;
};

std::optional<LockHolder> lockHolder(const QLockFile &lock)
{
    LockHolder holder;
    QString application;
    if (!lock.getLockInfo(&holder.pid, &holder.hostname, &application))
        return std::nullopt;
    return holder;
}

InstanceClaim primary(
    std::unique_ptr<QLockFile> lock, const QString &notesDirectory, const SocketPlaces &places)
{
    InstanceClaim claim;
    claim.outcome = InstanceClaim::Outcome::Primary;
    claim.lock = std::move(lock);
    const QStringList paths = instanceSocketPaths(notesDirectory, places, true);
    if (paths.isEmpty()) {
        claim.message = QStringLiteral("pemblet: warning: no private directory for the socket of "
                                       "%1; a second start cannot hand over to this one")
                            .arg(notesDirectory)
                            .toStdString();
    } else {
        claim.socketPath = paths.first();
    }
    return claim;
}

} // namespace

SocketPlaces socketPlacesFromEnvironment()
{
    SocketPlaces places;
    places.runtimeDirectory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return places;
}

QString instanceSocketName(const QString &notesDirectory)
{
    const QFileInfo info(notesDirectory);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    return QString::fromStdString(
        instanceSocketFileName(QFile::encodeName(canonical).toStdString(), ::geteuid()));
}

QStringList instanceSocketPaths(
    const QString &notesDirectory, const SocketPlaces &places, bool createMissing)
{
    const auto clean = [](const QString &path) {
        return path.isEmpty() ? std::string()
                              : QFile::encodeName(QDir::cleanPath(path)).toStdString();
    };
    QStringList paths;
    for (const std::string &path :
        instanceSocketCandidates(clean(QFileInfo(notesDirectory).absoluteFilePath()),
            instanceSocketName(notesDirectory).toStdString(), clean(places.runtimeDirectory),
            clean(places.temporaryRoot), createMissing))
        paths.append(QFile::decodeName(QByteArray::fromStdString(path)));
    return paths;
}

InstanceClaim claimInstance(const QString &notesDirectory, InstanceRequest request,
    const SocketPlaces &places, ClaimPatience patience)
{
    const QString lockPath = QDir(notesDirectory).filePath(QStringLiteral("pemblet.lock"));
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Held for the whole run, so the lock's age says nothing: with the default of 30 s, Qt would
    // take a live instance's lock for stale, and only the file lock on it, which not every file
    // system keeps, would stop Qt from removing it. Only the PID check decides.
    lock->setStaleLockTime(0);
    const std::string_view line = requestLine(request);
    Clock::time_point deadline = Clock::now() + patience.reach;
    bool graceTaken = false;
    std::optional<LockHolder> firstHolder;
    bool first = true;
    for (;;) {
        errno = 0;
        if (lock->tryLock(0))
            return primary(std::move(lock), notesDirectory, places);
        if (lock->error() != QLockFile::LockFailedError) {
            const int reason = errno;
            InstanceClaim claim;
            claim.outcome = InstanceClaim::Outcome::Unguarded;
            claim.message = QStringLiteral("pemblet: warning: cannot lock %1 (%2); nothing keeps "
                                           "a second Pemblet from using the same notes")
                                .arg(lockPath,
                                    reason != 0 ? QString::fromLocal8Bit(std::strerror(reason))
                                                : QStringLiteral("permission denied"))
                                .toStdString();
            return claim;
        }
        if (first) {
            firstHolder = lockHolder(*lock);
            first = false;
        }
        bool hungUp = false;
        for (const QString &path : instanceSocketPaths(notesDirectory, places, false)) {
            const HandOver result
                = handOverRequest(QFile::encodeName(path).toStdString(), line, patience.answer);
            if (result == HandOver::Answered) {
                InstanceClaim claim;
                claim.outcome = InstanceClaim::Outcome::HandedOver;
                return claim;
            }
            hungUp = hungUp || result == HandOver::HungUp;
        }
        if (Clock::now() >= deadline) {
            // A holder that hung up on a request is quitting and frees its lock a moment after its
            // socket; the wait for its answer may have outlasted the deadline.
            if (!hungUp || graceTaken)
                break;
            graceTaken = true;
            deadline = Clock::now() + graceAfterHangUp;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(retryPause, deadline - Clock::now()));
    }

    // Qt takes the holder for alive when its PID now belongs to another process of the same name.
    // Only the kernel knows better: removeStaleLockFile() takes the file's own lock before
    // removing it, which fails while the holder lives. Trusted for a holder on this host that
    // stayed the same all along.
    const std::optional<LockHolder> holder = lockHolder(*lock);
    if (holder && holder == firstHolder && holder->hostname == QSysInfo::machineHostName()
        && lock->removeStaleLockFile() && lock->tryLock(0))
        return primary(std::move(lock), notesDirectory, places);

    InstanceClaim claim;
    claim.outcome = InstanceClaim::Outcome::Failed;
    // Each case says what holds the notes and what the user may remove to start again.
    QString said;
    if (QFileInfo(lockPath).isDir()) {
        said = QStringLiteral("pemblet: %1 is a directory, where Pemblet keeps its lock; not "
                              "starting. Remove the directory and start again")
                   .arg(lockPath);
    } else if (!holder) {
        said = QStringLiteral("pemblet: %1 is not a lock that Pemblet can read; not starting, so "
                              "that the notes are not written twice. If no Pemblet uses these "
                              "notes, remove it and start again")
                   .arg(lockPath);
    } else if (holder->hostname != QSysInfo::machineHostName()) {
        said = QStringLiteral("pemblet: Pemblet on the computer \"%1\" (process %2) holds %3; not "
                              "starting, so that the notes are not written twice. If no Pemblet "
                              "runs there any more, remove %3 and start again")
                   .arg(holder->hostname, QString::number(holder->pid), lockPath);
    } else {
        said = QStringLiteral("pemblet: another Pemblet (process %1) holds %2 but does not "
                              "answer; not starting, so that the notes are not written twice. If "
                              "that process is gone, remove %2 and start again")
                   .arg(QString::number(holder->pid), lockPath);
    }
    claim.message = said.toStdString();
    return claim;
}

InstanceServer::InstanceServer(QString socketPath, QObject *parent)
    : QObject(parent), socketPath_(std::move(socketPath)), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection())
            serve(socket);
    });
}

InstanceServer::~InstanceServer()
{
    // Removes the socket file, and only when this server made it.
    server_->close();
}

bool InstanceServer::listen()
{
    if (socketPath_.isEmpty()) {
        error_ = QStringLiteral("no place for the socket");
        return false;
    }
    QLocalServer::removeServer(socketPath_);
    if (!server_->listen(socketPath_)) {
        error_ = server_->errorString();
        return false;
    }
    return true;
}

QString InstanceServer::errorString() const
{
    return error_;
}

void InstanceServer::deliverRequests()
{
    delivering_ = true;
    const std::vector<Request> waiting = std::exchange(waiting_, {});
    for (const Request &request : waiting)
        carryOut(request);
}

void InstanceServer::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The socket file's mode keeps other users out already; the kernel's word on the peer still
    // holds when that mode was changed.
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (::getsockopt(
            static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length)
            != 0
        || peer.uid != ::geteuid()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Reading stops at this size, so garbage cannot fill the memory.
    socket->setReadBufferSize(maxLineLength);
    // A client that never ends its line would otherwise keep its connection for ever.
    auto *lineTimer = new QTimer(socket);
    lineTimer->setSingleShot(true);
    connect(lineTimer, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    lineTimer->start(lineTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, this,
        [this, socket, lineTimer] { readRequest(socket, lineTimer); });
    readRequest(socket, lineTimer);
}

void InstanceServer::readRequest(QLocalSocket *socket, QTimer *lineTimer)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= maxLineLength) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    delete lineTimer;
    const QByteArray line = socket->readLine();
    const auto asked = std::string_view(line.constData(), std::size_t(line.size()));
    if (asked != reopenRequestLine && asked != restoreRequestLine) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // While the program launches, a reopen would open a note before the saved ones are restored,
    // and its save would replace them; the start that asked waits for its answer meanwhile.
    const Request request{socket, asked == reopenRequestLine};
    if (delivering_)
        carryOut(request);
    else
        waiting_.push_back(request);
}

void InstanceServer::carryOut(const Request &request)
{
    QLocalSocket *socket = request.socket;
    if (!socket)
        return;
    // A start waits for the answer with its end open. One that has hung up gave up waiting (this
    // instance was stopped or busy) and has told its user so; carrying out its request now would
    // open a note nobody expects any more.
    pollfd hangUp = {static_cast<int>(socket->socketDescriptor()), POLLRDHUP, 0};
    const bool abandoned = socket->state() != QLocalSocket::ConnectedState || hangUp.fd < 0
        || (::poll(&hangUp, 1, 0) > 0 && (hangUp.revents & (POLLRDHUP | POLLHUP)) != 0);
    if (abandoned || (request.reopen && reopenAccepted_ && !reopenAccepted_())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (request.reopen)
        emit reopenRequested();
    // Sent after the request was carried out, so that the new start ends only once it has been.
    socket->write(handedOverLine.data(), qint64(handedOverLine.size()));
    socket->disconnectFromServer();
}
