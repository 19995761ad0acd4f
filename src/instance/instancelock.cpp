#include "instance/instancelock.h"

#include <QFileInfo>

#include <cerrno>

InstanceLock::InstanceLock(const QStringList &paths)
{
    for (const QString &path : paths) {
        auto lock = std::make_unique<QLockFile>(path);
        // Held for the whole run, so the lock's age says nothing: with the default of 30 s, Qt
        // would take a live instance's lock for stale, and only the file lock on it, which not
        // every file system keeps, would stop Qt from removing it. Only the PID check decides.
        lock->setStaleLockTime(0);
        locks_.push_back(std::move(lock));
    }
    // Something to name and to ask about when there is no place at all.
    if (locks_.empty())
        locks_.push_back(std::make_unique<QLockFile>(QString()));
}

InstanceLock::~InstanceLock()
{
    unlock();
}

InstanceLock::Result InstanceLock::tryLock()
{
    held_ = 0;
    failure_ = 0;
    bool taken = false;
    for (std::size_t i = 0; i < locks_.size(); ++i) {
        QLockFile &lock = *locks_[i];
        if (lock.fileName().isEmpty())
            continue;
        errno = 0;
        if (lock.isLocked() || lock.tryLock(0)) {
            taken = true;
            continue;
        }
        if (lock.error() == QLockFile::LockFailedError) {
            held_ = i;
            unlock();
            return Result::Held;
        }
        // Not a place to lock in (no permission, a full disk): the others keep the guard.
        if (failure_ == 0)
            failure_ = errno != 0 ? errno : EACCES;
    }
    return taken ? Result::Taken : Result::Unavailable;
}

bool InstanceLock::isLocked() const
{
    for (const auto &lock : locks_) {
        if (lock->isLocked())
            return true;
    }
    return false;
}

QStringList InstanceLock::paths() const
{
    QStringList paths;
    for (const auto &lock : locks_) {
        if (!lock->fileName().isEmpty())
            paths.append(lock->fileName());
    }
    return paths;
}

void InstanceLock::unlock()
{
    for (auto &lock : locks_) {
        if (!lock->isLocked())
            continue;
        if (QFileInfo::exists(lock->fileName())) {
            lock->unlock();
            continue;
        }
        const QString path = lock->fileName();
        static_cast<void>(lock.release());
        lock = std::make_unique<QLockFile>(path);
        lock->setStaleLockTime(0);
    }
}
