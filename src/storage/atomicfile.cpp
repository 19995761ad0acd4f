#include "storage/atomicfile.h"

#include "storage/directorytrust.h"
#include "storage/pathtext.h"

// Inlined whole, so that the program links no library of it.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view writingWord = ".pemblet-writing-";
constexpr std::string_view writtenWord = ".pemblet-written-";
constexpr std::size_t tailLength = 12;
constexpr std::size_t tagLength = 16;
constexpr std::string_view tailLetters
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// What was read or written here lately, which a sync tool lagging behind may put back.
constexpr std::size_t ownRemembered = 16;
// A file that keeps being swapped in as fast as this can take it aside.
constexpr int mostAttempts = 16;

// The file system has no such rename (FUSE, NFS, old kernels).
bool renameRefused(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// The file system has no hard links (FAT), or none for this kind of entry (a directory).
bool linkRefused(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

// Errors that tell what is in the file's place cannot be read as it is: not allowed, or not a
// file to read. Any other (no free descriptor or memory, an I/O error, a network share that timed
// out, went stale or lost its server) comes from the moment: the file may be perfectly good.
bool saysSomethingAboutTheFile(int error)
{
    return error == EACCES || error == EPERM || error == ELOOP || error == EISDIR || error == ENXIO
        || error == ENODEV || error == EFBIG || error == EOVERFLOW;
}

std::string randomTail()
{
    unsigned char random[tailLength];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        std::random_device device;
        for (unsigned char &byte : random)
            byte = static_cast<unsigned char>(device());
    }
    std::string tail;
    for (const unsigned char byte : random)
        tail += tailLetters[byte % tailLetters.size()];
    return tail;
}

bool isTail(std::string_view text)
{
    return text.size() == tailLength && std::all_of(text.begin(), text.end(), [](char c) {
        return tailLetters.find(c) != std::string_view::npos;
    });
}

std::optional<std::string> linkText(int directory, const std::string &name)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(directory, name.c_str(), target, sizeof target);
    if (length < 0)
        return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

// Writes all of bytes to fd; false with errno set when that fails.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        bytes.remove_prefix(std::size_t(done));
    }
    return true;
}

// The hash that tells versions apart: XXH3's 128 bits, which no two different versions share
// but by design, and which a save computes at memory speed (a cryptographic hash took ten times
// the save's own time in 50 MB). Only a version made to collide could pass for another, and what
// that would lose is its maker's own version.
std::string digestOf(const XXH128_hash_t &hash)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    return {reinterpret_cast<const char *>(canonical.digest), sizeof canonical.digest};
}

std::string digestOf(std::string_view bytes)
{
    return digestOf(XXH3_128bits(bytes.data(), bytes.size()));
}

// The incremental form, for reading a file in pieces.
class Hasher final {
public:
    Hasher() : state_(XXH3_createState()) { XXH3_128bits_reset(state_); }
    ~Hasher() { XXH3_freeState(state_); }
    Hasher(const Hasher &) = delete;
    Hasher &operator=(const Hasher &) = delete;
    void add(const char *bytes, std::size_t size) { XXH3_128bits_update(state_, bytes, size); }
    [[nodiscard]] std::string digest() const { return digestOf(XXH3_128bits_digest(state_)); }

private:
    XXH3_state_t *state_;
};

// Reads fd to its end, at most largest bytes, into bytes when given: the hash of what it held, or
// nothing with errno set (EFBIG: more than largest, a sparse or growing file).
std::optional<std::string> digestReading(int fd, std::int64_t largest, std::string *bytes)
{
    Hasher hash;
    std::int64_t total = 0;
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        total += count;
        if (total > largest) {
            errno = EFBIG;
            return std::nullopt;
        }
        hash.add(chunk, std::size_t(count));
        // Grown as the bytes come, never reserved from the size: a sparse file holds less.
        if (bytes)
            bytes->append(chunk, std::size_t(count));
    }
    return hash.digest();
}

std::string tagOfDigest(const std::optional<std::string> &digest)
{
    static const std::string none(tagLength, '0');
    if (!digest)
        return none;
    static constexpr std::string_view hex = "0123456789abcdef";
    std::string tag;
    for (std::size_t i = 0; i < tagLength / 2 && i < digest->size(); ++i) {
        const auto byte = static_cast<unsigned char>((*digest)[i]);
        tag += hex[byte >> 4];
        tag += hex[byte & 15];
    }
    return tag;
}

// What follows the word of a whole save's name: the tail and the two tags, which it gives.
bool isWrittenEnd(std::string_view text, std::string_view &was, std::string_view &becomes)
{
    const auto isTag = [](std::string_view tag) {
        return tag.size() == tagLength && std::all_of(tag.begin(), tag.end(), [](char c) {
            return std::string_view("0123456789abcdef").find(c) != std::string_view::npos;
        });
    };
    if (text.size() != tailLength + 2 * (tagLength + 1) || !isTail(text.substr(0, tailLength))
        || text[tailLength] != '-' || text[tailLength + tagLength + 1] != '-')
        return false;
    was = text.substr(tailLength + 1, tagLength);
    becomes = text.substr(tailLength + tagLength + 2, tagLength);
    return isTag(was) && isTag(becomes);
}

std::string whatItIs(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something that is not a file";
}

// Runs `undo` when it goes, unless dismissed.
template <typename Undo> class OnExit final {
public:
    explicit OnExit(Undo undo) : undo_(std::move(undo)) { }
    ~OnExit()
    {
        if (armed_)
            undo_();
    }
    OnExit(const OnExit &) = delete;
    OnExit &operator=(const OnExit &) = delete;
    void dismiss() { armed_ = false; }

private:
    Undo undo_;
    bool armed_ = true;
};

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

AtomicFile::AtomicFile(std::shared_ptr<HeldDirectory> directory, std::string name,
    std::int64_t largest, Stamp stamp, StepHook hook)
    : directory_(std::move(directory)),
      name_(std::move(name)),
      largest_(largest),
      stamp_(std::move(stamp)),
      hook_(std::move(hook)),
      targetDirectory_(directory_),
      targetName_(name_)
{ }

std::string AtomicFile::writingName(const std::string &name, std::string_view tail)
{
    return '.' + name + std::string(writingWord) + std::string(tail);
}

std::string AtomicFile::writtenName(
    const std::string &name, std::string_view tail, std::string_view was, std::string_view becomes)
{
    return '.' + name + std::string(writtenWord) + std::string(tail) + '-' + std::string(was) + '-'
        + std::string(becomes);
}

std::string AtomicFile::tagOf(std::string_view bytes)
{
    return tagOfDigest(digestOf(bytes));
}

AtomicFile::Place AtomicFile::target() const
{
    return {targetDirectory_, targetName_};
}

void AtomicFile::remember(std::optional<std::string> digest)
{
    if (digest)
        rememberOwn(*digest);
    known_ = std::move(digest);
}

void AtomicFile::rememberOwn(const std::string &digest)
{
    if (std::find(own_.begin(), own_.end(), digest) != own_.end())
        return;
    own_.push_back(digest);
    if (own_.size() > ownRemembered)
        own_.pop_front();
}

void AtomicFile::resolve()
{
    resolved_ = true;
    hops_.clear();
    notFollowed_.clear();
    targetDirectory_ = directory_;
    targetName_ = name_;
    std::shared_ptr<HeldDirectory> directory = directory_;
    std::string name = name_;
    for (int hop = 0; hop <= 40; ++hop) {
        struct stat info = {};
        if (::fstatat(directory->fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISLNK(info.st_mode)) {
            targetDirectory_ = directory;
            targetName_ = name;
            return;
        }
        const std::string here = joinedPath(directory->path(), name);
        const std::optional<std::string> text = linkText(directory->fd(), name);
        if (!trustedOwner(info.st_uid, ::geteuid())) {
            notFollowed_ = "the link " + here + " belongs to " + userName(info.st_uid);
            break;
        }
        if (!text) {
            notFollowed_ = "the link " + here + " cannot be read (" + std::strerror(errno) + ')';
            break;
        }
        const std::size_t slash = text->rfind('/');
        const std::string base = slash == std::string::npos ? *text : text->substr(slash + 1);
        if (base.empty() || base == "." || base == "..") {
            notFollowed_ = "the link " + here + " leads to a directory";
            break;
        }
        std::shared_ptr<HeldDirectory> next = directory;
        if (slash != std::string::npos) {
            const std::string part = text->substr(0, slash + 1);
            next = std::make_shared<HeldDirectory>(
                part.starts_with('/') ? part : joinedPath(directory->path(), part));
            const HeldDirectory::Finding found = next->hold(HeldDirectory::Make::Nothing);
            if (!found.held) {
                notFollowed_ = "the link " + here + " leads into " + next->path() + ", where "
                    + (found.refusal.empty() ? found.reason : found.refusal);
                break;
            }
        }
        hops_.push_back({directory, name, *text});
        directory = std::move(next);
        name = base;
    }
    if (notFollowed_.empty())
        notFollowed_ = "too many links lead from " + joinedPath(directory_->path(), name_);
    hops_.clear();
}

std::string AtomicFile::changeOnTheWay() const
{
    const uid_t me = ::geteuid();
    for (const Hop &hop : hops_) {
        const std::string here = joinedPath(hop.directory->path(), hop.name);
        if (hop.directory->removed())
            return hop.directory->path() + " was removed";
        if (const std::string why = hop.directory->refusal(); !why.empty())
            return hop.directory->path() + ": " + why;
        struct stat info = {};
        if (::fstatat(hop.directory->fd(), hop.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISLNK(info.st_mode) || !trustedOwner(info.st_uid, me))
            return here + " is no longer the link it was";
        const std::optional<std::string> text = linkText(hop.directory->fd(), hop.name);
        if (text != hop.target)
            return here + " now leads to " + text.value_or("?");
    }
    if (hops_.empty())
        return {};
    if (targetDirectory_->removed())
        return targetDirectory_->path() + " was removed";
    if (const std::string why = targetDirectory_->refusal(); !why.empty())
        return targetDirectory_->path() + ": " + why;
    struct stat info = {};
    if (::fstatat(targetDirectory_->fd(), targetName_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(info.st_mode))
        return joinedPath(targetDirectory_->path(), targetName_) + " is now a link to "
            + linkText(targetDirectory_->fd(), targetName_).value_or("?");
    return {};
}

AtomicFile::Contents AtomicFile::read()
{
    using Status = Contents::Status;
    const auto failure = [](int error) {
        return Contents{saysSomethingAboutTheFile(error) ? Status::Unreadable : Status::Unavailable,
            {}, std::strerror(error)};
    };
    resolve();
    if (!notFollowed_.empty())
        return {Status::Unreadable, {}, notFollowed_};
    const Place at = target();
    const int directory = at.directory->fd();
    const UniqueFd place(::openat(directory, at.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!place.valid() && errno == ENOENT) {
        remember(std::nullopt);
        return {Status::Missing, {}, {}};
    }
    if (!place.valid())
        return failure(errno);
    struct stat info = {};
    if (::fstat(place.get(), &info) != 0)
        return failure(errno);
    // Anything but a regular file (a directory, a pipe, a device) cannot hold the file, and is
    // never opened for reading: a pipe would wait for a writer, a device may act on an open.
    if (S_ISLNK(info.st_mode))
        return {Status::Unreadable, {}, "a link that is not followed"};
    if (!S_ISREG(info.st_mode))
        return {Status::Unreadable, {}, "not a regular file"};
    const std::string tooLarge = "larger than the "
        + std::to_string(largest_ / (std::int64_t(1024) * 1024)) + " MB it may be";
    if (info.st_size > largest_)
        return {Status::Unreadable, {}, tooLarge};
    const UniqueFd fd(::openat(
        directory, at.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return failure(errno);
    struct stat opened = {};
    if (::fstat(fd.get(), &opened) != 0)
        return failure(errno);
    if (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)
        return {Status::Unavailable, {}, "it was replaced while it was read"};
    std::string bytes;
    std::optional<std::string> digest = digestReading(fd.get(), largest_, &bytes);
    if (!digest && errno == EFBIG)
        return {Status::Unreadable, {}, tooLarge};
    if (!digest)
        return failure(errno);
    remember(std::move(digest));
    return {Status::Read, std::move(bytes), {}};
}

AtomicFile::Replaced AtomicFile::replace(std::string_view bytes)
{
    Replaced result;
    const auto failure = [&result](int error) {
        result.reason = std::strerror(error);
        return result;
    };
    // What could not be read back is not written: a start would set it aside.
    if (std::int64_t(bytes.size()) > largest_) {
        result.tooLarge = true;
        result.reason = "larger than the " + std::to_string(largest_) + " bytes a read takes";
        return result;
    }
    if (!resolved_)
        resolve();
    // The user's link is followed only as long as every hop of it is as it was.
    std::string change = notFollowed_;
    if (change.empty())
        change = changeOnTheWay();
    const std::optional<std::string> usersLink
        = hops_.empty() ? std::nullopt : std::optional(hops_.front().target);
    if (!change.empty()) {
        hops_.clear();
        notFollowed_.clear();
        targetDirectory_ = directory_;
        targetName_ = name_;
    }

    result.keptLater = settleLeftBehind();
    const Place at = target();
    const int directory = at.directory->fd();
    const std::string tail = randomTail();
    const std::string digest = digestOf(bytes);
    const std::string was = tagOfDigest(known_);
    const std::string becomes = tagOfDigest(digest);
    const std::string writing = writingName(at.name, tail);
    const std::string written = writtenName(at.name, tail, was, becomes);
    {
        const UniqueFd fd(::openat(directory, writing.c_str(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!fd.valid())
            return failure(errno);
        OnExit removeWriting([&] { removeOrLeave(at, writing); });
        // Made private; this gives the owner back what a strict umask took. A file system
        // without modes (FAT) refuses it, and the file stays as it was made.
        (void)::fchmod(fd.get(), S_IRUSR | S_IWUSR);
        if (!writeAll(fd.get(), bytes) || ::fdatasync(fd.get()) != 0)
            return failure(errno);
        // Whole and synced: from here on the start keeps it rather than removing it.
        if (::renameat(directory, writing.c_str(), directory, written.c_str()) != 0)
            return failure(errno);
        removeWriting.dismiss();
    }
    OnExit removeWritten([&] { removeOrLeave(at, written); });
    if (hook_)
        hook_(Step::Synced);

    // The old version's name once it is out of the file's place; none when there was none.
    std::optional<std::string> swapped;
    bool placed = false;
    for (int attempt = 0; attempt < mostAttempts && !placed; ++attempt) {
        if (!exchangeRefused_) {
            if (::renameat2(directory, written.c_str(), directory, at.name.c_str(), RENAME_EXCHANGE)
                == 0) {
                swapped = written;
                placed = true;
                break;
            }
            if (errno == ENOENT) {
                if (::renameat2(
                        directory, written.c_str(), directory, at.name.c_str(), RENAME_NOREPLACE)
                    == 0) {
                    placed = true;
                    break;
                }
                if (errno == EEXIST)
                    continue;
            }
            if (!renameRefused(errno))
                return failure(errno);
            exchangeRefused_ = true;
        }
        // Without the exchange: the old version is taken aside by a hard link just before the
        // rename replaces it, so that only a file renamed into its place within that moment
        // would be lost; where there are no hard links, it is renamed aside.
        result.fellBack = true;
        const std::string aside = writtenName(at.name, randomTail(), was, becomes);
        if (::linkat(directory, at.name.c_str(), directory, aside.c_str(), 0) == 0) {
            if (::renameat(directory, written.c_str(), directory, at.name.c_str()) != 0) {
                const int error = errno;
                removeOrLeave(at, aside);
                return failure(error);
            }
            swapped = aside;
            placed = true;
        } else if (errno == ENOENT) {
            if (::linkat(directory, written.c_str(), directory, at.name.c_str(), 0) == 0) {
                placed = true;
            } else if (errno == EEXIST) {
                continue;
            } else if (linkRefused(errno)) {
                if (::renameat(directory, written.c_str(), directory, at.name.c_str()) != 0)
                    return failure(errno);
                removeWritten.dismiss();
                placed = true;
            } else {
                return failure(errno);
            }
        } else if (linkRefused(errno)) {
            if (::renameat(directory, at.name.c_str(), directory, aside.c_str()) != 0) {
                if (errno != ENOENT)
                    return failure(errno);
                // Nothing in the file's place.
                if (::renameat(directory, written.c_str(), directory, at.name.c_str()) != 0)
                    return failure(errno);
                placed = true;
                break;
            }
            if (::renameat(directory, written.c_str(), directory, at.name.c_str()) != 0) {
                const int error = errno;
                ::renameat(directory, aside.c_str(), directory, at.name.c_str());
                return failure(error);
            }
            swapped = aside;
            placed = true;
        } else {
            return failure(errno);
        }
    }
    if (!placed) {
        result.reason = "it was replaced again and again while it was saved";
        return result;
    }
    // What the exchange swapped out is under the temporary name now: it must not be removed unread.
    if (swapped == written)
        removeWritten.dismiss();
    rememberOwn(digest);
    if (hook_)
        hook_(Step::Swapped);
    if (swapped)
        result.kept = look(at, *swapped);
    remember(digest);
    if (result.kept && result.kept->kind == Kept::Kind::Link && !change.empty()
        && result.kept->detail == usersLink) {
        // The user's own link, which a change further on makes no longer taken.
        result.kept->kind = Kept::Kind::ChangedLink;
        result.kept->detail = change;
    }
    result.ok = true;
    return result;
}

std::optional<AtomicFile::Kept> AtomicFile::look(
    const Place &at, const std::string &swapped, std::string_view was, std::string_view becomes)
{
    const int directory = at.directory->fd();
    // A fault of the moment says nothing of whose it is: it stays under its temporary name, whose
    // tags the next look (or the next start) compares with.
    const auto later = [&]() -> std::optional<Kept> {
        toLookAt_.push_back({at, swapped});
        return std::nullopt;
    };
    Kept kept;
    const UniqueFd place(::openat(directory, swapped.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info = {};
    std::optional<std::string> digest;
    if (!place.valid() && errno == ENOENT)
        return std::nullopt;
    if (!place.valid() || ::fstat(place.get(), &info) != 0)
        return later();
    if (S_ISLNK(info.st_mode)) {
        kept.kind = Kept::Kind::Link;
        kept.detail = linkText(directory, swapped).value_or(std::string());
    } else if (!S_ISREG(info.st_mode)) {
        kept.kind = Kept::Kind::NotAFile;
        kept.detail = whatItIs(info.st_mode);
    } else if (info.st_size > largest_) {
        kept.kind = Kept::Kind::TooLarge;
        makePrivate(place.get());
    } else {
        const UniqueFd fd(::openat(
            directory, swapped.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened = {};
        if (!fd.valid() && saysSomethingAboutTheFile(errno)) {
            kept.kind = Kept::Kind::Unread;
        } else if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || opened.st_dev != info.st_dev
            || opened.st_ino != info.st_ino) {
            return later();
        } else if (digest = digestReading(fd.get(), largest_, nullptr); !digest) {
            if (errno != EFBIG)
                return later();
            kept.kind = Kept::Kind::TooLarge;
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

bool AtomicFile::keptBeside(const Place &at, std::int64_t size, const std::string &digest)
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

void AtomicFile::removeOrLeave(const Place &at, const std::string &name)
{
    if (::unlinkat(at.directory->fd(), name.c_str(), 0) != 0 && errno != ENOENT)
        toRemove_.push_back({at, name});
}

std::vector<AtomicFile::Kept> AtomicFile::settleLeftBehind()
{
    for (const LeftBehind &left : std::exchange(toRemove_, {}))
        removeOrLeave(left.at, left.name);
    std::vector<Kept> kept;
    for (const LeftBehind &left : std::exchange(toLookAt_, {})) {
        // The tags of a whole save's name, when it is one; what it holds is compared with them.
        std::string_view was;
        std::string_view becomes;
        const std::string start = '.' + left.at.name + std::string(writtenWord);
        if (left.name.starts_with(start))
            isWrittenEnd(std::string_view(left.name).substr(start.size()), was, becomes);
        if (std::optional<Kept> found = look(left.at, left.name, was, becomes))
            kept.push_back(std::move(*found));
    }
    return kept;
}

std::string AtomicFile::keepBeside(
    const Place &at, const std::string &from, std::string_view kind, std::string &reason) const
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
    reason = "every name beside it is taken";
    return {};
}

std::string AtomicFile::setAside(std::string_view kind, std::string &reason)
{
    const Place at{directory_, name_};
    struct stat info = {};
    if (::fstatat(at.directory->fd(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    std::string path = keepBeside(at, name_, kind, reason);
    if (!path.empty()) {
        // What follows is a plain file in the directory.
        resolved_ = true;
        hops_.clear();
        notFollowed_.clear();
        targetDirectory_ = directory_;
        targetName_ = name_;
        remember(std::nullopt);
    }
    return path;
}

bool AtomicFile::finishCutShortSave()
{
    if (!resolved_)
        resolve();
    if (!notFollowed_.empty())
        return false;
    const Place at = target();
    const int directory = at.directory->fd();
    const std::string writtenStart = '.' + at.name + std::string(writtenWord);
    // The hash of what is at name, regular and within the limit: nothing when it is missing.
    const auto digestAt = [&](const std::string &name, std::optional<std::string> &digest) {
        const UniqueFd fd(::openat(
            directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info = {};
        if (!fd.valid() && errno == ENOENT) {
            digest.reset();
            return true;
        }
        if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid())
            return false;
        digest = digestReading(fd.get(), largest_, nullptr);
        return digest.has_value();
    };
    bool finished = false;
    // Each save cut short so takes the place of the version it was made to replace.
    for (int round = 0; round < mostAttempts; ++round) {
        std::vector<std::string> written;
        UniqueFd listing = at.directory->openForListing();
        DIR *entries = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
        if (!entries)
            break;
        listing.release();
        std::string_view was;
        std::string_view becomes;
        while (const dirent *entry = ::readdir(entries)) {
            const std::string_view name(entry->d_name);
            if (name.starts_with(writtenStart)
                && isWrittenEnd(name.substr(writtenStart.size()), was, becomes))
                written.emplace_back(name);
        }
        ::closedir(entries);
        std::optional<std::string> current;
        if (written.empty() || !digestAt(at.name, current))
            break;
        std::string newest;
        timespec newestTime = {};
        for (const std::string &name : written) {
            isWrittenEnd(std::string_view(name).substr(writtenStart.size()), was, becomes);
            std::optional<std::string> bytes;
            struct stat info = {};
            // Whole new bytes (the tag they were to become) made to replace what is there.
            if (was != tagOfDigest(current) || !digestAt(name, bytes) || !bytes
                || tagOfDigest(bytes) != becomes
                || ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (newest.empty() || info.st_mtim.tv_sec > newestTime.tv_sec
                || (info.st_mtim.tv_sec == newestTime.tv_sec
                    && info.st_mtim.tv_nsec > newestTime.tv_nsec)) {
                newest = name;
                newestTime = info.st_mtim;
            }
        }
        if (newest.empty())
            break;
        // The version it replaces, this program's own, comes out under its name, for
        // clearLeftovers() to remove.
        const unsigned flags = current ? RENAME_EXCHANGE : RENAME_NOREPLACE;
        if (::renameat2(directory, newest.c_str(), directory, at.name.c_str(), flags) != 0
            && (!renameRefused(errno)
                || ::renameat(directory, newest.c_str(), directory, at.name.c_str()) != 0))
            break;
        finished = true;
    }
    return finished;
}

AtomicFile::Leftovers AtomicFile::clearLeftovers()
{
    Leftovers found;
    if (!resolved_)
        resolve();
    std::vector<Place> places{{directory_, name_}};
    if (targetDirectory_ != directory_ || targetName_ != name_)
        places.push_back(target());
    const uid_t me = ::geteuid();
    for (const Place &at : places) {
        UniqueFd listing = at.directory->openForListing();
        DIR *entries = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
        if (!entries)
            continue;
        listing.release();
        std::vector<std::string> writing;
        std::vector<std::string> written;
        const std::string writingStart = writingName(at.name, {});
        const std::string writtenStart = '.' + at.name + std::string(writtenWord);
        std::string_view was;
        std::string_view becomes;
        while (const dirent *entry = ::readdir(entries)) {
            const std::string_view name(entry->d_name);
            if (name.starts_with(writingStart) && isTail(name.substr(writingStart.size())))
                writing.emplace_back(name);
            else if (name.starts_with(writtenStart)
                && isWrittenEnd(name.substr(writtenStart.size()), was, becomes))
                written.emplace_back(name);
        }
        ::closedir(entries);
        const int directory = at.directory->fd();
        for (const std::string &name : writing) {
            struct stat info = {};
            if (::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(info.st_mode) && info.st_uid == me
                && ::unlinkat(directory, name.c_str(), 0) == 0)
                ++found.removed;
        }
        for (const std::string &name : written) {
            // A save cut short had in hand this program's bytes, old or new, or another's.
            isWrittenEnd(std::string_view(name).substr(writtenStart.size()), was, becomes);
            if (std::optional<Kept> kept = look(at, name, was, becomes))
                found.kept.push_back(std::move(*kept));
            else
                ++found.removed;
        }
    }
    return found;
}
