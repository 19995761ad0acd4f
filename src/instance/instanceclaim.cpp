#include "instance/instanceclaim.h"

#include "instance/instancelock.h"
#include "instance/instancesocket.h"
#include "instance/socketplaces.h"
#include "storage/translatedtext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>
#include <limits>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds retryPause{100};
constexpr milliseconds graceAfterHangUp{1000};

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
    std::unique_ptr<InstanceLock> lock, const QString &notesDirectory, const SocketPlaces &places)
{
    InstanceClaim claim;
    claim.outcome = InstanceClaim::Outcome::Primary;
    claim.lock = std::move(lock);
    const QStringList paths = instanceSocketPaths(notesDirectory, places, true);
    if (paths.isEmpty()) {
        claim.message = translatedText("InstanceClaim",
            "pemblet: warning: no private directory for the socket of "
            "%1; a second start cannot hand over to this one")
                            .arg(notesDirectory)
                            .toStdString();
    } else {
        claim.socketPath = paths.first();
    }
    return claim;
}

// How long a start may wait for the holder of the lock at lockPath to listen: the rest of
// `reach` since it took the lock, as it may still be launching. A holder that has held the lock
// longer and is not found listening will not be by waiting.
Clock::duration launchTimeLeft(const QString &lockPath, milliseconds reach)
{
    const QDateTime taken = QFileInfo(lockPath).lastModified();
    if (!taken.isValid())
        return reach;
    const qint64 held = taken.msecsTo(QDateTime::currentDateTime());
    return milliseconds(
        std::clamp<qint64>(reach.count() - std::max<qint64>(held, 0), 0, reach.count()));
}

// What a start found at one place the holder's socket may be.
struct Finding {
    QString path;
    HandOver result;
};

// How the holder of a lock failed a start, from what was found where its socket may be: the most
// telling finding, or every place looked at when there was no socket at all.
QString whatWasFound(const std::vector<Finding> &findings, const SocketPlaces &places)
{
    if (findings.empty())
        return translatedText(
            "InstanceClaim", "cannot be reached: there is no private directory for its socket");
    const auto rank = [](HandOver result) {
        switch (result) {
        case HandOver::Quitting:
            return 6;
        case HandOver::Unanswered:
            return 5;
        case HandOver::HungUp:
            return 4;
        case HandOver::Unreachable:
            return 3;
        case HandOver::Refused:
            return 2;
        case HandOver::Absent:
        case HandOver::Answered:
            break;
        }
        return 1;
    };
    const Finding &best = *std::max_element(findings.begin(), findings.end(),
        [&rank](const Finding &a, const Finding &b) { return rank(a.result) < rank(b.result); });
    switch (best.result) {
    case HandOver::Quitting:
        return translatedText("InstanceClaim", "is quitting");
    case HandOver::Unanswered:
        return translatedText("InstanceClaim", "does not answer on %1").arg(best.path);
    case HandOver::HungUp:
        return translatedText("InstanceClaim", "closed %1 without answering").arg(best.path);
    case HandOver::Unreachable:
        return translatedText("InstanceClaim",
            "cannot be reached on %1 (its queue is full, or another user "
            "listens there)")
            .arg(best.path);
    case HandOver::Refused:
        return translatedText("InstanceClaim", "does not listen on %1").arg(best.path);
    case HandOver::Absent:
    case HandOver::Answered:
        break;
    }
    QStringList paths;
    for (const Finding &finding : findings)
        paths.append(finding.path);
    QString said = translatedText("InstanceClaim", "has no socket at %1")
                       .arg(paths.join(translatedText("InstanceClaim", " or ")));
    if (places.runtimeDirectory.isEmpty())
        said += translatedText(
            "InstanceClaim", " (this start has no XDG_RUNTIME_DIR; that process may have one)");
    return said;
}

// Whether no process has this number any more.
bool isGone(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && ::kill(pid_t(pid), 0) != 0
        && errno == ESRCH;
}

// A start that may run without the lock: it cannot be made in any place.
InstanceClaim unguarded(const InstanceLock &lock, const QString &notesDirectory)
{
    InstanceClaim claim;
    claim.outcome = InstanceClaim::Outcome::Unguarded;
    const QStringList paths = lock.paths();
    const QString why = paths.isEmpty()
        ? translatedText("InstanceClaim",
            "there is no private directory for it: neither XDG_RUNTIME_DIR nor "
            "%1/pemblet-%2 is a directory of this user's alone")
              .arg(QString::fromLatin1(sharedTemporaryRoot), QString::number(::geteuid()))
        : translatedText("InstanceClaim", "cannot make %1: %2")
              .arg(paths.join(translatedText("InstanceClaim", " or ")),
                  QString::fromLocal8Bit(std::strerror(lock.failure())));
    claim.message = translatedText("InstanceClaim",
        "pemblet: warning: cannot lock the notes in %1 (%2); nothing "
        "keeps a second Pemblet from using them")
                        .arg(notesDirectory, why)
                        .toStdString();
    return claim;
}

// What a start that waits for the holder of the lock knows so far.
struct Wait {
    Clock::time_point started = Clock::now();
    Clock::time_point deadline;
    bool graceTaken = false;
    bool quittingHeard = false;
    // The holder as the first look at the lock found it.
    std::optional<LockHolder> firstHolder;
    bool looked = false;
    // What the last offer found at each place.
    std::vector<Finding> findings;
    bool hungUp = false;
};

// Offers the request at every place the holder's socket may be: true when the holder took it.
// Whatever else was found sets how much longer the start waits.
bool offerRequest(const QString &notesDirectory, const SocketPlaces &places, std::string_view line,
    const ClaimPatience &patience, Wait &wait)
{
    wait.findings.clear();
    wait.hungUp = false;
    for (const QString &path : instanceSocketPaths(notesDirectory, places, false)) {
        const HandOver result
            = handOverRequest(QFile::encodeName(path).toStdString(), line, patience.answer);
        if (result == HandOver::Answered)
            return true;
        wait.findings.push_back({path, result});
        wait.hungUp = wait.hungUp || result == HandOver::HungUp;
        // A holder on its way out frees its lock once its last save is written, or gives up on
        // it within its own patience.
        if (result == HandOver::Quitting && !wait.quittingHeard) {
            wait.quittingHeard = true;
            wait.deadline = std::max(wait.deadline, Clock::now() + patience.quitting);
        }
        // A listener found gets the whole patience: it may be busy a moment.
        if (result != HandOver::Absent && result != HandOver::Refused && !wait.graceTaken)
            wait.deadline = std::max(wait.deadline, wait.started + patience.reach);
    }
    return false;
}

// Whether the start waits on once its deadline may have passed.
bool waitsOn(Wait &wait)
{
    if (Clock::now() < wait.deadline)
        return true;
    // A holder that hung up on a request is quitting and frees its lock a moment after its
    // socket; the wait for its answer may have outlasted the deadline.
    if (!wait.hungUp || wait.graceTaken)
        return false;
    wait.graceTaken = true;
    wait.deadline = Clock::now() + graceAfterHangUp;
    return true;
}

// Why a start that could not take the lock held by holder does not start, saying what holds the
// notes and what the user may remove to start again.
QString whyNotStarting(const QString &notesDirectory, const QString &lockPath,
    const std::optional<LockHolder> &holder, const Wait &wait, const SocketPlaces &places)
{
    if (QFileInfo(lockPath).isDir()) {
        return translatedText("InstanceClaim",
            "pemblet: %1 is a directory, where Pemblet keeps its lock; not "
            "starting. Remove the directory and start again")
            .arg(lockPath);
    }
    if (!holder) {
        return translatedText("InstanceClaim",
            "pemblet: %1 is not a lock that Pemblet can read; not starting, so "
            "that the notes are not written twice. If no Pemblet uses these "
            "notes, remove it and start again")
            .arg(lockPath);
    }
    const bool here = holder->hostname == QSysInfo::machineHostName();
    if (wait.quittingHeard && here) {
        return translatedText("InstanceClaim",
            "pemblet: the Pemblet that holds the notes in %1 (process %2) is "
            "quitting and has not finished saving them; try again in a moment")
            .arg(notesDirectory, QString::number(holder->pid));
    }
    if (!here) {
        return translatedText("InstanceClaim",
            "pemblet: Pemblet on the computer \"%1\" (process %2) holds %3; not "
            "starting, so that the notes are not written twice. If no Pemblet "
            "runs there any more, remove %3 and start again")
            .arg(holder->hostname, QString::number(holder->pid), lockPath);
    }
    if (isGone(holder->pid)) {
        // Qt would have taken the lock of a process that is gone, had it been able to remove it.
        const QFileInfo lockInfo(lockPath);
        if (lockInfo.ownerId() != ::geteuid()) {
            return translatedText("InstanceClaim",
                "pemblet: %1 names process %2, which is gone, but it belongs to "
                "%3 and this user cannot take it over; not starting. Remove it "
                "(as %3 if need be) and start again")
                .arg(lockPath, QString::number(holder->pid),
                    lockInfo.owner().isEmpty() ? translatedText("InstanceClaim", "another user")
                                               : lockInfo.owner());
        }
        return translatedText("InstanceClaim",
            "pemblet: %1 names process %2, which is gone, but it cannot be "
            "removed; not starting. Remove it and start again")
            .arg(lockPath, QString::number(holder->pid));
    }
    return translatedText("InstanceClaim",
        "pemblet: the notes in %1 are held by process %2, which %3; not "
        "starting, so that the notes are not written twice. If that process is "
        "gone, remove %4 and start again")
        .arg(notesDirectory, QString::number(holder->pid), whatWasFound(wait.findings, places),
            lockPath);
}

} // namespace

InstanceClaim claimInstance(const QString &notesDirectory, InstanceRequest request,
    const SocketPlaces &places, ClaimPatience patience)
{
    auto lock = std::make_unique<InstanceLock>(instanceLockPaths(notesDirectory, places));
    const std::string_view line = requestLine(request);
    Wait wait;
    wait.deadline = wait.started + patience.reach;
    for (;;) {
        const InstanceLock::Result locked = lock->tryLock();
        if (locked == InstanceLock::Result::Taken) {
            InstanceClaim claim = primary(std::move(lock), notesDirectory, places);
            if (wait.quittingHeard && claim.message.empty())
                claim.message = translatedText("InstanceClaim",
                    "pemblet: the Pemblet that held the notes in %1 "
                    "was quitting; this one started once it had ended")
                                    .arg(notesDirectory)
                                    .toStdString();
            return claim;
        }
        if (locked == InstanceLock::Result::Unavailable)
            return unguarded(*lock, notesDirectory);
        if (!wait.looked) {
            wait.firstHolder = lockHolder(lock->held());
            wait.deadline = wait.started + launchTimeLeft(lock->heldPath(), patience.reach);
            wait.looked = true;
        }
        if (offerRequest(notesDirectory, places, line, patience, wait)) {
            InstanceClaim claim;
            claim.outcome = InstanceClaim::Outcome::HandedOver;
            return claim;
        }
        if (!waitsOn(wait))
            break;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(retryPause, wait.deadline - Clock::now()));
    }

    // Qt takes the holder for alive when its PID now belongs to another process of the same name.
    // Only the kernel knows better: removeStaleLockFile() takes the file's own lock before
    // removing it, which fails while the holder lives. Trusted for a holder on this host that
    // stayed the same all along.
    const std::optional<LockHolder> holder = lockHolder(lock->held());
    if (holder && holder == wait.firstHolder && holder->hostname == QSysInfo::machineHostName()
        && lock->held().removeStaleLockFile() && lock->tryLock() == InstanceLock::Result::Taken)
        return primary(std::move(lock), notesDirectory, places);

    InstanceClaim claim;
    claim.outcome = InstanceClaim::Outcome::Failed;
    claim.message
        = whyNotStarting(notesDirectory, lock->heldPath(), holder, wait, places).toStdString();
    return claim;
}
