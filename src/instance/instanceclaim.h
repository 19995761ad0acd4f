#pragma once

#include "instance/instancesocket.h"
#include "platform/descriptors.h"

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

// What a later start asks of the instance that already runs for its notes directory.
enum class InstanceRequest { Reopen, Restore };

// What came of claiming a notes directory.
struct InstanceClaim final {
    enum class Outcome {
        Primary, // this process owns the directory; keep lock held for the whole run
        HandedOver, // the running instance took the request; exit 0
        Unguarded, // the directory cannot be locked at all; run anyway
        Failed, // another instance holds the lock and does not answer; exit 1
    };
    Outcome outcome = Outcome::Failed;
    // For Primary: the held lock, and where InstanceServer listens (empty when no place is safe).
    std::unique_ptr<QLockFile> lock;
    QString socketPath;
    // One line for standard error; empty when there is nothing to say.
    std::string message;
};

// The directories the instance socket may lie in, besides the notes directory.
struct SocketPlaces final {
    QString runtimeDirectory; // XDG_RUNTIME_DIR; empty when unset
    QString temporaryRoot = QStringLiteral("/tmp"); // holds the fallback pemblet-<uid>
};

[[nodiscard]] SocketPlaces socketPlacesFromEnvironment();

// pemblet-<16 hex digits>, from the notes directory's device and inode and the user id, so that
// every notes directory of every user has its own socket, whatever path leads to it.
[[nodiscard]] QString instanceSocketName(const QString &notesDirectory);

// Where the socket for a notes directory may be, best first: the runtime directory when it is
// ours with mode 0700, the notes directory when it is ours and only we can write to it, and
// <temporaryRoot>/pemblet-<uid> when it is our own directory (not a link) with mode 0700, made so
// when createMissing and it is absent. Only paths that fit in a Unix socket address are given.
[[nodiscard]] QStringList instanceSocketPaths(
    const QString &notesDirectory, const SocketPlaces &places, bool createMissing);

// How long a later start waits: to reach a listener (the lock is tried again meanwhile, as its
// holder may quit), then for the answer, which a holder still launching gives only once its
// saved notes are open, and for the lock of a holder that is quitting.
struct ClaimPatience final {
    std::chrono::milliseconds reach = std::chrono::seconds(5);
    std::chrono::milliseconds answer = instanceAnswerPatience;
    // For a holder that says it is quitting, from then on.
    std::chrono::milliseconds quitting = quitPatience + std::chrono::seconds(3);
};

// Runs before the application object exists, without an event loop: takes the lock file
// pemblet.lock in the existing notes directory or, when a live process holds it, hands request
// over to that process through its socket.
[[nodiscard]] InstanceClaim claimInstance(const QString &notesDirectory, InstanceRequest request,
    const SocketPlaces &places = socketPlacesFromEnvironment(), ClaimPatience patience = {});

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
        QPointer<QLocalSocket> socket;
        bool reopen = false;
    };

    void acceptOne();
    void serve(QLocalSocket *socket);
    // `lineTimer`, the socket's own, ends a connection whose line does not come in time.
    void readRequest(QLocalSocket *socket, QTimer *lineTimer);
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
    SpareDescriptor spare_;
};
