#include "storage/atomicfile.h"

#include "storage/directorytrust.h"
#include "storage/filecalls.h"
#include "storage/pathtext.h"
#include "storage/plaintext.h"
#include "storage/savenames.h"
#include "storage/versiondigest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <tuple>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that keeps being swapped in as fast as this can take it aside.
constexpr int mostAttempts = 16;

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

// What lies at `name` in `directory` on the way to the file: no link (the file's place), the
// user's link, with the directory (held) and the name it leads to, or a link not followed, and why.
struct LinkStep {
    enum class Kind { NoLink, Followed, NotFollowed };
    Kind kind = Kind::NoLink;
    std::shared_ptr<HeldDirectory> directory;
    std::string name;
    std::string text; // the link's
    std::string why;
};

LinkStep stepFrom(const std::shared_ptr<HeldDirectory> &directory, const std::string &name)
{
    struct stat info = {};
    if (::fstatat(directory->fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISLNK(info.st_mode))
        return {};
    const auto notFollowed = [](std::string why) {
        return LinkStep{LinkStep::Kind::NotFollowed, nullptr, {}, {}, std::move(why)};
    };
    const std::string here = joinedPath(directory->path(), name);
    std::optional<std::string> text = linkText(directory->fd(), name);
    if (!trustedOwner(info.st_uid, ::geteuid()))
        return notFollowed(filledText(
            plainText("AtomicFile", "the link %1 belongs to %2"), {here, userName(info.st_uid)}));
    if (!text)
        return notFollowed(filledText(plainText("AtomicFile", "the link %1 cannot be read (%2)"),
            {here, std::strerror(errno)}));
    const std::size_t slash = text->rfind('/');
    std::string base = slash == std::string::npos ? *text : text->substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
        return notFollowed(
            filledText(plainText("AtomicFile", "the link %1 leads to a directory"), {here}));
    std::shared_ptr<HeldDirectory> next = directory;
    if (slash != std::string::npos) {
        const std::string part = text->substr(0, slash + 1);
        next = std::make_shared<HeldDirectory>(
            part.starts_with('/') ? part : joinedPath(directory->path(), part));
        const HeldDirectory::Finding found = next->hold(HeldDirectory::Make::Nothing);
        if (!found.held)
            return notFollowed(
                filledText(plainText("AtomicFile", "the link %1 leads into %2, where %3"),
                    {here, next->path(), found.refusal.empty() ? found.reason : found.refusal}));
    }
    return {LinkStep::Kind::Followed, std::move(next), std::move(base), std::move(*text), {}};
}

// The names in a held directory; nothing when it cannot be listed.
std::optional<std::vector<std::string>> entriesOf(const HeldDirectory &directory)
{
    UniqueFd listing = directory.openForListing();
    DIR *entries = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
    if (!entries)
        return std::nullopt;
    listing.release();
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(entries))
        names.emplace_back(entry->d_name);
    ::closedir(entries);
    return names;
}

// The hash of what is at `name` in `directory`, regular, the user's and within `largest`, in
// `digest`: nothing when it is missing. False when it is something else or cannot be read.
bool digestAt(int directory, const std::string &name, std::int64_t largest,
    std::optional<std::string> &digest)
{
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
    digest = digestReading(fd.get(), largest, nullptr);
    return digest.has_value();
}

// Of the whole saves `written` of the file `name`, the newest made to replace what the file
// holds (digest `current`) that still holds the bytes it was to become; empty when none is.
std::string newestReplacing(int directory, const std::string &name,
    const std::vector<std::string> &written, const std::optional<std::string> &current,
    std::int64_t largest)
{
    std::string newest;
    timespec newestTime = {};
    for (const std::string &entry : written) {
        const SaveTags tags = writtenTags(entry, name).value_or(SaveTags());
        std::optional<std::string> bytes;
        struct stat info = {};
        if (tags.was != tagOfDigest(current) || !digestAt(directory, entry, largest, bytes)
            || !bytes || tagOfDigest(bytes) != tags.becomes
            || ::fstatat(directory, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (newest.empty()
            || std::tie(info.st_mtim.tv_sec, info.st_mtim.tv_nsec)
                > std::tie(newestTime.tv_sec, newestTime.tv_nsec)) {
            newest = entry;
            newestTime = info.st_mtim;
        }
    }
    return newest;
}

} // namespace

AtomicFile::AtomicFile(std::shared_ptr<HeldDirectory> directory, std::string name,
    std::int64_t largest, Stamp stamp, StepHook hook)
    : directory_(std::move(directory)),
      name_(std::move(name)),
      largest_(largest),
      hook_(std::move(hook)),
      swapped_(largest, std::move(stamp)),
      targetDirectory_(directory_),
      targetName_(name_)
{ }

std::string AtomicFile::writingName(const std::string &name, std::string_view tail)
{
    return ::writingName(name, tail);
}

std::string AtomicFile::writtenName(
    const std::string &name, std::string_view tail, std::string_view was, std::string_view becomes)
{
    return ::writtenName(name, tail, was, becomes);
}

std::string AtomicFile::tagOf(std::string_view bytes)
{
    return tagOfDigest(digestOf(bytes));
}

FilePlace AtomicFile::target() const
{
    return {targetDirectory_, targetName_};
}

void AtomicFile::followNoLink()
{
    hops_.clear();
    notFollowed_.clear();
    targetDirectory_ = directory_;
    targetName_ = name_;
}

void AtomicFile::resolve()
{
    resolved_ = true;
    followNoLink();
    std::shared_ptr<HeldDirectory> directory = directory_;
    std::string name = name_;
    for (int hop = 0; hop <= 40; ++hop) {
        LinkStep step = stepFrom(directory, name);
        if (step.kind == LinkStep::Kind::NoLink) {
            targetDirectory_ = directory;
            targetName_ = name;
            return;
        }
        if (step.kind == LinkStep::Kind::NotFollowed) {
            notFollowed_ = std::move(step.why);
            break;
        }
        hops_.push_back({directory, name, std::move(step.text)});
        directory = std::move(step.directory);
        name = std::move(step.name);
    }
    if (notFollowed_.empty())
        notFollowed_ = filledText(plainText("AtomicFile", "too many links lead from %1"),
            {joinedPath(directory_->path(), name_)});
    hops_.clear();
}

std::string AtomicFile::changeOnTheWay() const
{
    const uid_t me = ::geteuid();
    for (const Hop &hop : hops_) {
        const std::string here = joinedPath(hop.directory->path(), hop.name);
        if (hop.directory->removed())
            return filledText(plainText("AtomicFile", "%1 was removed"), {hop.directory->path()});
        if (const std::string why = hop.directory->refusal(); !why.empty())
            return hop.directory->path() + ": " + why;
        struct stat info = {};
        if (::fstatat(hop.directory->fd(), hop.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISLNK(info.st_mode) || !trustedOwner(info.st_uid, me))
            return filledText(plainText("AtomicFile", "%1 is no longer the link it was"), {here});
        const std::optional<std::string> text = linkText(hop.directory->fd(), hop.name);
        if (text != hop.target)
            return filledText(
                plainText("AtomicFile", "%1 now leads to %2"), {here, text.value_or("?")});
    }
    if (hops_.empty())
        return {};
    if (targetDirectory_->removed())
        return filledText(plainText("AtomicFile", "%1 was removed"), {targetDirectory_->path()});
    if (const std::string why = targetDirectory_->refusal(); !why.empty())
        return targetDirectory_->path() + ": " + why;
    struct stat info = {};
    if (::fstatat(targetDirectory_->fd(), targetName_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(info.st_mode))
        return filledText(plainText("AtomicFile", "%1 is now a link to %2"),
            {joinedPath(targetDirectory_->path(), targetName_),
                linkText(targetDirectory_->fd(), targetName_).value_or("?")});
    return {};
}

AtomicFile::Contents AtomicFile::readPlace(
    std::optional<std::string> &digest, std::optional<Entry> &entry)
{
    using Status = Contents::Status;
    const auto failure = [](int error) {
        return Contents{saysSomethingAboutTheFile(error) ? Status::Unreadable : Status::Unavailable,
            {}, std::strerror(error)};
    };
    resolve();
    if (!notFollowed_.empty())
        return {Status::Unreadable, {}, notFollowed_};
    const FilePlace at = target();
    const int directory = at.directory->fd();
    const UniqueFd place(::openat(directory, at.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!place.valid() && errno == ENOENT)
        return {Status::Missing, {}, {}};
    if (!place.valid())
        return failure(errno);
    struct stat info = {};
    if (::fstat(place.get(), &info) != 0)
        return failure(errno);
    // Anything but a regular file (a directory, a pipe, a device) cannot hold the file, and is
    // never opened for reading: a pipe would wait for a writer, a device may act on an open.
    if (S_ISLNK(info.st_mode))
        return {Status::Unreadable, {}, plainText("AtomicFile", "a link that is not followed")};
    if (!S_ISREG(info.st_mode))
        return {Status::Unreadable, {}, plainText("AtomicFile", "not a regular file")};
    const std::int64_t largestMegabytes = largest_ / (std::int64_t(1024) * 1024);
    const std::string tooLarge
        = filledText(plainText("AtomicFile", "larger than the %1 MB it may be"),
            {numberText(double(largestMegabytes))});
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
        return {
            Status::Unavailable, {}, plainText("AtomicFile", "it was replaced while it was read")};
    std::string bytes;
    digest = digestReading(fd.get(), largest_, &bytes, opened.st_size);
    if (!digest && errno == EFBIG)
        return {Status::Unreadable, {}, tooLarge};
    if (!digest)
        return failure(errno);
    entry = Entry{info.st_dev, info.st_ino, info.st_size,
        std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
    return {Status::Read, std::move(bytes), {}};
}

AtomicFile::Contents AtomicFile::read()
{
    std::optional<std::string> digest;
    std::optional<Entry> entry;
    Contents contents = readPlace(digest, entry);
    if (contents.status == Contents::Status::Missing || digest) {
        swapped_.remember(std::move(digest));
        knownEntry_ = entry;
    }
    return contents;
}

std::optional<AtomicFile::Entry> AtomicFile::entryInPlace() const
{
    const FilePlace at = target();
    struct stat info = {};
    if (::fstatat(at.directory->fd(), at.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return Entry{info.st_dev, info.st_ino, info.st_size,
        std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

std::optional<AtomicFile::Contents> AtomicFile::otherVersion()
{
    resolve();
    if (!notFollowed_.empty())
        return std::nullopt;
    const std::optional<Entry> inPlace = entryInPlace();
    if (!inPlace || inPlace == knownEntry_)
        return std::nullopt;
    std::optional<std::string> digest;
    std::optional<Entry> entry;
    Contents contents = readPlace(digest, entry);
    if (contents.status != Contents::Status::Read || !digest)
        return std::nullopt;
    if (swapped_.knows(*digest)) {
        // This program's own bytes, under another entry (a copy put back, a touch).
        knownEntry_ = entry;
        return std::nullopt;
    }
    return contents;
}

std::string AtomicFile::checkTheWay()
{
    if (!resolved_)
        resolve();
    std::string change = notFollowed_.empty() ? changeOnTheWay() : notFollowed_;
    if (!change.empty())
        followNoLink();
    return change;
}

AtomicFile::Replaced AtomicFile::replace(std::string_view bytes, const GoOn &goOn)
{
    Replaced result;
    // What could not be read back is not written: a start would set it aside.
    if (std::int64_t(bytes.size()) > largest_) {
        result.tooLarge = true;
        result.reason = "larger than the " + std::to_string(largest_) + " bytes a read takes";
        return result;
    }
    if (!resolved_)
        resolve();
    // The user's link is followed only as long as every hop of it is as it was.
    const std::optional<std::string> usersLink
        = hops_.empty() ? std::nullopt : std::optional(hops_.front().target);
    const std::string change = checkTheWay();

    result.keptLater = swapped_.settleLeftBehind();
    const FilePlace at = target();
    const std::string tail = randomTail();
    const std::string digest = digestOf(bytes);
    const std::string was = tagOfDigest(swapped_.known());
    const std::string becomes = tagOfDigest(digest);
    const std::string written = writtenName(at.name, tail, was, becomes);
    if (const int error = writeWhole(at, writingName(at.name, tail), written, bytes)) {
        result.reason = std::strerror(error);
        return result;
    }
    OnExit removeWritten([&] { swapped_.removeOrLeave(at, written); });
    if (hook_)
        hook_(Step::Synced);
    if (goOn && !goOn()) {
        result.abandoned = true;
        return result;
    }
    const std::optional<Placed> placed = putInPlace(at, written, was, becomes, result);
    if (!placed)
        return result;
    // What the exchange swapped out is under the temporary name now: it must not be removed unread.
    if (!placed->writtenLeft)
        removeWritten.dismiss();
    swapped_.rememberOwn(digest);
    if (hook_)
        hook_(Step::Swapped);
    if (placed->swapped)
        result.kept = swapped_.look(at, *placed->swapped);
    swapped_.remember(digest);
    // A version renamed into place right after the swap is taken for this one until the next
    // save, whose swap finds it.
    knownEntry_ = entryInPlace();
    if (result.kept && result.kept->kind == Kept::Kind::Link && !change.empty()
        && result.kept->detail == usersLink) {
        // The user's own link, which a change further on makes no longer taken.
        result.kept->kind = Kept::Kind::ChangedLink;
        result.kept->detail = change;
    }
    result.ok = true;
    return result;
}

int AtomicFile::writeWhole(const FilePlace &at, const std::string &writing,
    const std::string &written, std::string_view bytes)
{
    const int directory = at.directory->fd();
    const UniqueFd fd(::openat(directory, writing.c_str(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!fd.valid())
        return errno;
    OnExit removeWriting([&] { swapped_.removeOrLeave(at, writing); });
    // Made private; this gives the owner back what a strict umask took. A file system without
    // modes (FAT) refuses it, and the file stays as it was made.
    (void)::fchmod(fd.get(), S_IRUSR | S_IWUSR);
    if (!writeAll(fd.get(), bytes) || ::fdatasync(fd.get()) != 0)
        return errno;
    // Whole and synced: from here on the start keeps it rather than removing it.
    if (::renameat(directory, writing.c_str(), directory, written.c_str()) != 0)
        return errno;
    removeWriting.dismiss();
    return 0;
}

std::optional<AtomicFile::Placed> AtomicFile::putInPlace(const FilePlace &at,
    const std::string &written, std::string_view was, std::string_view becomes, Replaced &result)
{
    const int directory = at.directory->fd();
    const auto failed = [&result](int error) {
        result.reason = std::strerror(error);
        return std::nullopt;
    };
    for (int attempt = 0; attempt < mostAttempts; ++attempt) {
        if (!exchangeRefused_) {
            if (::renameat2(directory, written.c_str(), directory, at.name.c_str(), RENAME_EXCHANGE)
                == 0)
                return Placed{written, false};
            if (errno == ENOENT) {
                if (::renameat2(
                        directory, written.c_str(), directory, at.name.c_str(), RENAME_NOREPLACE)
                    == 0)
                    return Placed{};
                if (errno == EEXIST)
                    continue;
            }
            if (!renameRefused(errno))
                return failed(errno);
            exchangeRefused_ = true;
        }
        result.fellBack = true;
        int error = 0;
        if (std::optional<Placed> placed = putInPlaceByRename(at, written, was, becomes, error))
            return placed;
        if (error != 0)
            return failed(error);
    }
    result.reason = plainText("AtomicFile", "it was replaced again and again while it was saved");
    return std::nullopt;
}

std::optional<AtomicFile::Placed> AtomicFile::putInPlaceByRename(const FilePlace &at,
    const std::string &written, std::string_view was, std::string_view becomes, int &error)
{
    const int directory = at.directory->fd();
    const char *file = at.name.c_str();
    const auto failed = [&error](int why) {
        error = why;
        return std::nullopt;
    };
    // The old version is taken aside by a hard link just before the rename replaces it, so that
    // only a file renamed into its place within that moment would be lost; where there are no
    // hard links, it is renamed aside.
    const std::string aside = writtenName(at.name, randomTail(), was, becomes);
    if (::linkat(directory, file, directory, aside.c_str(), 0) == 0) {
        if (::renameat(directory, written.c_str(), directory, file) != 0) {
            const int why = errno;
            swapped_.removeOrLeave(at, aside);
            return failed(why);
        }
        return Placed{aside};
    }
    if (errno == ENOENT) {
        // Nothing in the file's place: the new version goes there unless one comes meanwhile.
        if (::linkat(directory, written.c_str(), directory, file, 0) == 0)
            return Placed{};
        if (errno == EEXIST)
            return std::nullopt;
        if (!linkRefused(errno))
            return failed(errno);
        if (::renameat(directory, written.c_str(), directory, file) != 0)
            return failed(errno);
        return Placed{std::nullopt, false};
    }
    if (!linkRefused(errno))
        return failed(errno);
    if (::renameat(directory, file, directory, aside.c_str()) != 0) {
        if (errno != ENOENT)
            return failed(errno);
        // Nothing in the file's place.
        if (::renameat(directory, written.c_str(), directory, file) != 0)
            return failed(errno);
        return Placed{};
    }
    if (::renameat(directory, written.c_str(), directory, file) != 0) {
        const int why = errno;
        ::renameat(directory, aside.c_str(), directory, file);
        return failed(why);
    }
    return Placed{aside};
}

std::string AtomicFile::setAside(std::string_view kind, std::string &reason)
{
    const FilePlace at{directory_, name_};
    struct stat info = {};
    if (::fstatat(at.directory->fd(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    std::string path = swapped_.keepBeside(at, name_, kind, reason);
    if (!path.empty()) {
        // What follows is a plain file in the directory.
        resolved_ = true;
        followNoLink();
        swapped_.remember(std::nullopt);
    }
    return path;
}

bool AtomicFile::finishCutShortSave()
{
    if (!resolved_)
        resolve();
    if (!notFollowed_.empty())
        return false;
    const FilePlace at = target();
    const int directory = at.directory->fd();
    bool finished = false;
    // Each save cut short so takes the place of the version it was made to replace.
    for (int round = 0; round < mostAttempts; ++round) {
        const std::optional<std::vector<std::string>> entries = entriesOf(*at.directory);
        if (!entries)
            break;
        std::vector<std::string> written;
        std::copy_if(entries->begin(), entries->end(), std::back_inserter(written),
            [&](const std::string &entry) { return writtenTags(entry, at.name).has_value(); });
        std::optional<std::string> current;
        if (written.empty() || !digestAt(directory, at.name, largest_, current))
            break;
        const std::string newest = newestReplacing(directory, at.name, written, current, largest_);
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
    std::vector<FilePlace> places{{directory_, name_}};
    if (targetDirectory_ != directory_ || targetName_ != name_)
        places.push_back(target());
    const uid_t me = ::geteuid();
    for (const FilePlace &at : places) {
        const std::optional<std::vector<std::string>> entries = entriesOf(*at.directory);
        if (!entries)
            continue;
        std::vector<std::string> writing;
        std::vector<std::string> written;
        for (const std::string &entry : *entries) {
            if (isWritingName(entry, at.name))
                writing.push_back(entry);
            else if (writtenTags(entry, at.name))
                written.push_back(entry);
        }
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
            const SaveTags tags = writtenTags(name, at.name).value_or(SaveTags());
            if (std::optional<Kept> kept = swapped_.look(at, name, tags.was, tags.becomes))
                found.kept.push_back(std::move(*kept));
            else
                ++found.removed;
        }
    }
    return found;
}
