#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

#include <sys/types.h>

class InstanceConnection;
class QSocketNotifier;
class QTimer;

// The primary instance's end of the socket: every later start of the same user hands over one
// request line; a reopen becomes reopenRequested(). Removes its socket file when destroyed.
class InstanceServer final : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QString socketPath, QObject *parent = nullptr);
    ~InstanceServer() override;

    // Removes a socket file left at the path by an earlier run, then listens. Call it only while
    // holding the lock, or a live instance would lose its socket. Requests are read from then on
    // but carried out only once deliverRequests() was called.
    bool listen();
    [[nodiscard]] QString errorString() const;

    // Carries out the requests that came while the program was launching, in order, and every
    // later one as it comes.
    void deliverRequests();

    // Asked before each request: while it says yes (the program is on its way out), the start
    // that asked hears so (`quittingLine`), and waits to start on its own instead of ending with
    // nothing done.
    void setQuitting(std::function<bool()> quitting) { quitting_ = std::move(quitting); }

    // Stops listening and removes the socket file, as the destructor does.
    void close();

signals:
    void reopenRequested();

private:
    struct Request {
        QPointer<InstanceConnection> connection;
        bool reopen = false;
    };

    void acceptOne();
    void serve(InstanceConnection *connection);
    void takeRequest(InstanceConnection *connection, const QByteArray &line);
    void carryOut(const Request &request);

    QString socketPath_;
    QString error_;
    std::function<bool()> quitting_;
    int listener_ = -1;
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    QSocketNotifier *acceptNotifier_ = nullptr;
    QTimer *acceptPause_ = nullptr;
    bool delivering_ = false;
    std::vector<Request> waiting_;
    // Connections being served now.
    int served_ = 0;
};
