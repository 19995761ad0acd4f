#include "storage/swappedout.h"

#include "storage/filecalls.h"
#include "storage/pathtext.h"
#include "storage/plaintext.h"
#include "storage/savenames.h"
#include "storage/uniquefd.h"
#include "storage/versiondigest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What was read or written here lately, which a sync tool lagging behind may put back.
constexpr std::size_t ownRemembered = 16;

std::string whatItIs(mode_t mode)
{
    if (S_ISFIFO(mode))
        return plainText("AtomicFile", "a named pipe");
    if (S_ISDIR(mode))
        return plainText("AtomicFile", "a directory");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return plainText("AtomicFile", "a device");
    if (S_ISSOCK(mode))
        return plainText("AtomicFile", "a socket");
    return plainText("AtomicFile", "something that is not a file");
}

// Gives the owner alone access to the file `place` (an O_PATH descriptor) stands for, without
// opening it: it may be a file too large to read, or one that acts on an open.
void makePrivate(int place)
{
    const std::string self = "/proc/self/fd/" + std::to_string(place);
    (void)::chmod(self.c_str(), S_IRUSR | S_IWUSR);
}

// Whether nobody but this process has open the file that fd (read-only) has open, so that
// nobody can write into it any more: only then can a write lease be taken. Where none is to be
// had (leases off, NFS, another user's file), an empty file counts as open elsewhere: it may be
// one that a program truncated and is about to write. Holds the lease when true; `release`
// lets it go.
bool nobodyElseHasItOpen(int fd, const struct stat &info)
{
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
        return true;
    return errno != EAGAIN && info.st_size > 0;
}

void release(int fd)
{
    (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
}

} // namespace

SwappedOut::SwappedOut(std::int64_t largest, Stamp stamp)
    : largest_(largest), stamp_(std::move(stamp))
{ }

std::optional<KeptVersion> SwappedOut::look(
    const FilePlace &at, const std::string &swapped, std::string_view was, std::string_view becomes)
{
    const int directory = at.directory->fd();
    // A fault of the moment says nothing of whose it is: it stays under its temporary name, whose
    // tags the next look (or the next start) compares with.
    const auto later = [&]() -> std::optional<KeptVersion> {
        toLookAt_.push_back({at, swapped});
        return std::nullopt;
    };
    KeptVersion kept;
    const UniqueFd place(::openat(directory, swapped.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info = {};
    std::optional<std::string> digest;
    if (!place.valid() && errno == ENOENT)
        return std::nullopt;
    if (!place.valid() || ::fstat(place.get(), &info) != 0)
        return later();
    if (S_ISLNK(info.st_mode)) {
        kept.kind = KeptVersion::Kind::Link;
        kept.detail = linkText(directory, swapped).value_or(std::string());
    } else if (!S_ISREG(info.st_mode)) {
        kept.kind = KeptVersion::Kind::NotAFile;
        kept.detail = whatItIs(info.st_mode);
    } else if (info.st_size > largest_) {
        kept.kind = KeptVersion::Kind::TooLarge;
        makePrivate(place.get());
    } else {
        const UniqueFd fd(::openat(
            directory, swapped.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened = {};
        if (!fd.valid() && saysSomethingAboutTheFile(errno)) {
            kept.kind = KeptVersion::Kind::Unread;
        } else if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || opened.st_dev != info.st_dev
            || opened.st_ino != info.st_ino) {
            return later();
        } else if (digest = digestReading(fd.get(), largest_, nullptr); !digest) {
            if (errno != EFBIG)
                return later();
            kept.kind = KeptVersion::Kind::TooLarge;
        } else if (*digest == known_ || std::find(own_.begin(), own_.end(), *digest) != own_.end()
            || tagOfDigest(digest) == was || tagOfDigest(digest) == becomes) {
            // What this object read or wrote: nothing of anyone else's is lost.
            removeOrLeave(at, swapped);
            return std::nullopt;
        } else if ((kept_.contains(*digest) || keptBeside(at, info.st_size, *digest))
            && nobodyElseHasItOpen(fd.get(), opened)) {
            // A version kept already, which nobody can write into any more: no second copy. One
            // that another program still has open (truncated, say, its new bytes to come) is
            // kept again: its bytes may be written yet.
            removeOrLeave(at, swapped);
            release(fd.get());
            return std::nullopt;
        }
        // Notes are private, whatever mode the other program gave its file.
        (void)::fchmod(fd.get(), S_IRUSR | S_IWUSR);
    }
    std::string reason;
    kept.path = keepBeside(at, swapped, "conflict", reason);
    if (kept.path.empty()) {
        // Left under the temporary name, which the next start looks at again.
        kept.path = joinedPath(at.directory->path(), swapped);
    } else if (digest) {
        kept_.insert(*digest);
        hashedCopies_.insert(kept.path);
    }
    return kept;
}

bool SwappedOut::keptBeside(const FilePlace &at, std::int64_t size, const std::string &digest)
{
    // Only copies of the same size are read, each once in a run: a copy kept in an earlier run
    // is as good as one kept in this.
    UniqueFd listing = at.directory->openForListing();
    DIR *entries = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
    if (!entries)
        return false;
    listing.release();
    const std::string start = at.name + ".conflict-";
    const int directory = at.directory->fd();
    bool found = false;
    while (const dirent *entry = ::readdir(entries)) {
        const std::string name(entry->d_name);
        std::string path = joinedPath(at.directory->path(), name);
        struct stat info = {};
        if (!name.starts_with(start) || hashedCopies_.contains(path)
            || ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode) || info.st_size != size)
            continue;
        const UniqueFd fd(::openat(
            directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        const std::optional<std::string> copy
            = fd.valid() ? digestReading(fd.get(), largest_, nullptr) : std::nullopt;
        if (!copy)
            continue;
        hashedCopies_.insert(std::move(path));
        kept_.insert(*copy);
        found = found || *copy == digest;
    }
    ::closedir(entries);
    return found;
}

void SwappedOut::removeOrLeave(const FilePlace &at, const std::string &name)
{
    if (::unlinkat(at.directory->fd(), name.c_str(), 0) != 0 && errno != ENOENT)
        toRemove_.push_back({at, name});
}

std::vector<KeptVersion> SwappedOut::settleLeftBehind()
{
    for (const LeftBehind &left : std::exchange(toRemove_, {}))
        removeOrLeave(left.at, left.name);
    std::vector<KeptVersion> kept;
    for (const LeftBehind &left : std::exchange(toLookAt_, {})) {
        // The tags of a whole save's name, when it is one; what it holds is compared with them.
        const SaveTags tags = writtenTags(left.name, left.at.name).value_or(SaveTags());
        if (std::optional<KeptVersion> found = look(left.at, left.name, tags.was, tags.becomes))
            kept.push_back(std::move(*found));
    }
    return kept;
}

std::string SwappedOut::keepBeside(
    const FilePlace &at, const std::string &from, std::string_view kind, std::string &reason) const
{
    const int directory = at.directory->fd();
    const std::string base = at.name + '.' + std::string(kind) + '-' + stamp_();
    // None of these replaces a file, so a name taken meanwhile only moves on to the next number.
    for (int n = 1; n <= 10000; ++n) {
        const std::string candidate = n == 1 ? base : base + '-' + std::to_string(n);
        std::string path = joinedPath(at.directory->path(), candidate);
        if (::renameat2(directory, from.c_str(), directory, candidate.c_str(), RENAME_NOREPLACE)
            == 0)
            return path;
        if (errno == EEXIST)
            continue;
        if (!renameRefused(errno)) {
            reason = std::strerror(errno);
            return {};
        }
        if (::linkat(directory, from.c_str(), directory, candidate.c_str(), 0) == 0) {
            ::unlinkat(directory, from.c_str(), 0);
            return path;
        }
        if (errno == EEXIST)
            continue;
        if (!linkRefused(errno)) {
            reason = std::strerror(errno);
            return {};
        }
        struct stat info = {};
        if (::fstatat(directory, candidate.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (::renameat(directory, from.c_str(), directory, candidate.c_str()) == 0)
            return path;
        reason = std::strerror(errno);
        return {};
    }
    reason = plainText("AtomicFile", "every name beside it is taken");
    return {};
}

void SwappedOut::remember(std::optional<std::string> digest)
{
    if (digest)
        rememberOwn(*digest);
    known_ = std::move(digest);
}

bool SwappedOut::knows(const std::string &digest) const
{
    return digest == known_ || std::find(own_.begin(), own_.end(), digest) != own_.end();
}

void SwappedOut::rememberOwn(const std::string &digest)
{
    if (std::find(own_.begin(), own_.end(), digest) != own_.end())
        return;
    own_.push_back(digest);
    if (own_.size() > ownRemembered)
        own_.pop_front();
}
