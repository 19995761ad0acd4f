#include "instance/instanceconnection.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

InstanceConnection::InstanceConnection(int fd, qsizetype longestLine, QObject *parent)
    : QObject(parent),
      fd_(fd),
      longestLine_(longestLine),
      notifier_(new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this))
{
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceConnection::readSome);
}

InstanceConnection::~InstanceConnection()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

bool InstanceConnection::abandoned() const
{
    if (fd_ < 0)
        return true;
    pollfd hangUp = {fd_, POLLRDHUP, 0};
    return ::poll(&hangUp, 1, 0) > 0 && (hangUp.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void InstanceConnection::answer(std::string_view line)
{
    // A few bytes into an empty socket buffer go at once; a start that hung up meanwhile misses
    // them, and MSG_NOSIGNAL keeps that from ending this process.
    if (fd_ >= 0)
        static_cast<void>(::send(fd_, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
    drop();
}

void InstanceConnection::drop()
{
    notifier_->setEnabled(false);
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    deleteLater();
}

void InstanceConnection::readSome()
{
    char buffer[256];
    const qsizetype room = longestLine_ - received_.size();
    ssize_t got = -1;
    do
        got = ::recv(fd_, buffer, std::size_t(std::min(room, qsizetype(sizeof buffer))), 0);
    while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (got <= 0) {
        // Hung up, or failed, before a whole line.
        drop();
        return;
    }
    received_.append(buffer, qsizetype(got));
    const qsizetype end = received_.indexOf('\n');
    if (end >= 0) {
        notifier_->setEnabled(false);
        emit lineRead(received_.left(end + 1));
        return;
    }
    // Reading stops at this size, so garbage cannot fill the memory.
    if (received_.size() >= longestLine_)
        drop();
}
