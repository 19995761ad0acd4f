#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The lock that keeps one Pemblet per notes directory on this computer: a QLockFile named for the
// directory in each of the places instanceLockPaths gives, never in the notes directory itself,
// which a sync tool may carry to another computer. Held only when every one of them that can be
// taken is; a pemblet.lock that an older version kept in the notes directory is not looked at.
class InstanceLock final {
public:
    explicit InstanceLock(const QStringList &paths);
    // Releases what is held, as unlock() does.
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    enum class Result {
        Taken, // held now, in every place where a lock could be made
        Held, // another process holds one of them (held()); none is held by this one
        Unavailable, // no lock can be made in any place (there is none, or each failed)
    };
    Result tryLock();

    // After Held: the lock file another process holds. After anything else: the first place's,
    // or an empty lock file's name when there is no place.
    [[nodiscard]] QLockFile &held() { return *locks_[held_]; }
    [[nodiscard]] QString heldPath() const { return locks_[held_]->fileName(); }
    // After Unavailable: the errno of the first failure (0 when there was no place to try).
    [[nodiscard]] int failure() const { return failure_; }
    [[nodiscard]] bool isLocked() const;
    [[nodiscard]] QStringList paths() const;
    // Lets every lock go. One whose file is gone (its directory was removed, as at the end of a
    // session) is let go without trying to remove it, which would only warn.
    void unlock();

private:
    std::vector<std::unique_ptr<QLockFile>> locks_;
    std::size_t held_ = 0;
    int failure_ = 0;
};
